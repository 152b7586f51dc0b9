#!/usr/bin/env bash
# Checks manual pages: groff with every warning on, then man as a reader
# sees them at 80 columns. Any warning fails; each is shown with its page.
#   check_pages.sh PAGE...
set -uo pipefail
failed=0
for page in "$@"; do
  warnings=$(groff -t -ww -z -man "$page" 2>&1)
  if command -v man >/dev/null; then
    warnings+=$(MANWIDTH=80 man -l "$page" 2>&1 >/dev/null)
  fi
  if grep -q '@[A-Z_]*@' "$page"; then
    warnings+="a placeholder was not filled in"
  fi
  if [ -n "$warnings" ]; then
    echo "$page:"
    echo "$warnings" | sed 's/^/  /'
    failed=1
  fi
done
[ "$failed" -eq 0 ] && echo "$# pages without a warning"
exit "$failed"
