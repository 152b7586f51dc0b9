#!/usr/bin/env bash
# Passes when SOURCE does not compile and the compiler's first error is on
# the line of SOURCE marked "// does not compile": the refusal is the one
# meant, in any compiler's words.
#   expect_compile_error.sh SOURCE COMPILER FLAGS...
set -uo pipefail
source=$1 compiler=$2
shift 2
line=$(grep -n -F '// does not compile' "$source" | cut -d: -f1)
if [ "$(wc -w <<<"$line")" -ne 1 ]; then
  echo "$source: no single line marked '// does not compile'" >&2
  exit 1
fi
if errors=$("$compiler" -fsyntax-only "$@" "$source" 2>&1); then
  echo "$source compiled; it must not" >&2
  exit 1
fi
first=$(grep -m 1 -E ': (fatal )?error' <<<"$errors")
if [[ "$first" != *"$(basename "$source"):$line:"*": error"* ]]; then
  echo "the first error is not on line $line of $source:" >&2
  echo "$errors" >&2
  exit 1
fi
