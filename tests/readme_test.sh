#!/usr/bin/env bash
# Runs the shell blocks of one README section, in order, as a user would:
# each ```sh block runs with bash -e in a fresh scratch directory (or, with
# --in-source, in a copy of the source tree), with the built programs first
# on the PATH, no terminal and no standard input. A ```text block right
# after a shell block is the output that block must print, exactly.
# `./test` lines are not run: they are this test's own caller.
#
#   readme_test.sh README SECTION BIN_DIR [--in-source SOURCE_DIR]
#   readme_test.sh README --covered SECTION...
#       fails when a section holding shell blocks is not among SECTION...
set -uo pipefail
readme=$1
shift

# Prints the blocks of section $1 as records: "sh" or "text", a line of
# the block's length, then its lines.
blocks_of() {
  awk -v want="$1" '
    /^## / { in_section = (substr($0, 4) == want); next }
    !in_section { next }
    /^```/ {
      if (kind != "") { print kind; print n; for (i = 1; i <= n; i++) print line[i]; kind = ""; next }
      if ($0 == "```sh") kind = "sh"; else if ($0 == "```text") kind = "text"; else kind = "other"
      n = 0; next
    }
    kind != "" { line[++n] = $0; next }
    /[^ ]/ { print "prose"; print 0 }
  ' "$readme"
}

if [ "${1:-}" = "--covered" ]; then
  shift
  missing=0
  while IFS= read -r section; do
    listed=false
    for s in "$@"; do [ "$s" = "$section" ] && listed=true; done
    if ! $listed; then
      echo "README section \"$section\" has shell blocks that no test runs"
      missing=1
    fi
  done < <(awk '/^## / { s = substr($0, 4) } /^```sh$/ { print s }' "$readme" | uniq)
  exit "$missing"
fi

section=$1
bin=$2
source_dir=""
[ "${3:-}" = "--in-source" ] && source_dir=$4

# With the tests' own server (CATALOGUE_TEST_SERVER), the client library's
# defaults point at it, as the distribution's server would be found.
if [ -n "${CATALOGUE_TEST_SERVER:-}" ] && [ -f "$CATALOGUE_TEST_SERVER/port" ]; then
  export PGHOST=$CATALOGUE_TEST_SERVER PGPORT=$(cat "$CATALOGUE_TEST_SERVER/port") PGUSER=postgres
fi

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
work=$scratch/work
mkdir -p "$work" "$scratch/home"
if [ -n "$source_dir" ]; then
  # The tracked and new files of the tree, without its builds.
  (cd "$source_dir" &&
    git ls-files -z --cached --others --exclude-standard 2>/dev/null |
    tar --null -T - -cf -) | tar -C "$work" -xf - ||
    { echo "could not copy the source tree $source_dir"; exit 1; }
fi

failed=0
ran=0
pending_out=""  # output of the last shell block, until a text block or prose
pending_name=""
check_pending() {  # expected output, or nothing
  [ -n "$pending_name" ] || return 0
  if [ "$#" -gt 0 ] && [ "$pending_out" != "$1" ]; then
    echo "$pending_name printed:"
    printf '%s\n' "$pending_out" | sed 's/^/  | /'
    echo "the README shows:"
    printf '%s\n' "$1" | sed 's/^/  | /'
    failed=1
  fi
  pending_name=""
}

index=0
while IFS= read -r kind && IFS= read -r count; do
  body=""
  for ((i = 0; i < count; i++)); do
    IFS= read -r l
    body+="$l"$'\n'
  done
  case $kind in
    sh)
      check_pending
      index=$((index + 1))
      script=$(printf '%s' "$body" | grep -v -E '^\./test( |$)')
      name="block $index of \"$section\""
      out=$(cd "$work" && HOME="$scratch/home" PATH="$bin:$PATH" \
        setsid -w bash -e -o pipefail -c "$script" </dev/null 2>"$scratch/err")
      rc=$?
      ran=$((ran + 1))
      if [ "$rc" -ne 0 ]; then
        echo "$name failed with exit code $rc:"
        printf '%s\n' "$script" | sed 's/^/  $ /'
        sed 's/^/  ! /' "$scratch/err" | tail -n 30
        failed=1
      fi
      pending_out=$out
      pending_name=$name
      ;;
    text) check_pending "${body%$'\n'}" ;;
    *) check_pending ;;
  esac
done < <(blocks_of "$section")

if [ "$ran" -eq 0 ]; then
  echo "README has no shell block in section \"$section\""
  exit 1
fi
exit "$failed"
