#!/usr/bin/env bash
# Checks manual pages: groff with every warning on, then man as a reader
# sees them at 80 columns. Any warning fails; each is shown with its page.
# A program's page names its exit statuses; the file's page names every
# status that the header STATUS_HEADER declares.
#   check_pages.sh STATUS_HEADER PAGE...
set -uo pipefail
status_header=$1
shift
statuses=$(sed -n "s/.*{{'\([0-9]\)', '\([0-9]\)'}}.*/\1\2/p" "$status_header")
[ -n "$statuses" ] || { echo "no status found in $status_header"; exit 1; }
# The source of section $2 of page $1.
section_of() {
  awk -v want=".SH $2" '/^\.SH / { inside = ($0 == want); next } inside' "$1"
}
failed=0
for page in "$@"; do
  warnings=$(groff -t -ww -z -man "$page" 2>&1)
  if command -v man >/dev/null; then
    warnings+=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  fi
  if grep -q '@[A-Z_]*@' "$page"; then
    warnings+="a placeholder was not filled in"
  fi
  case $page in
    *.1)
      exits=$(section_of "$page" "EXIT STATUS")
      for code in 0 1 2 99 130 143; do
        grep -qE "(^|[^0-9])$code([^0-9]|\$)" <<<"$exits" ||
          warnings+="EXIT STATUS does not name $code"$'\n'
      done
      ;;
    *.5)
      table=$(section_of "$page" "FILE STATUSES")
      for code in $statuses; do
        grep -qE "(^|[^0-9])$code([^0-9]|\$)" <<<"$table" ||
          warnings+="FILE STATUSES does not name status $code"$'\n'
      done
      ;;
  esac
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings" | sed 's/^/  /'
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$# pages without a warning"
exit "$failed"
