#!/usr/bin/env bash
# The tree's own scripts answer --help (and -h) with their usage on
# standard output, nothing on standard error and exit code 0, without
# building, installing or running anything; any other option is refused
# with exit code 2. Each runs in a copy of the scripts alone, so a script
# that went on past its usage would fail there or leave a build folder.
#   script_help_test.sh SOURCE_DIR
set -uo pipefail
source_dir=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -p "$source_dir"/{run,test,benchmark} "$scratch/"
mkdir "$scratch/scripts"
cp -p "$source_dir"/scripts/*.sh "$scratch/scripts/"

failed=0
fail() { echo "$*"; failed=1; }
for script in run test benchmark scripts/package.sh; do
  for option in --help -h; do
    out=$(cd "$scratch" && timeout 10 "./$script" "$option" 2>"$scratch/err" </dev/null)
    rc=$?
    [ "$rc" -eq 0 ] || fail "$script $option: exit code $rc"
    [[ $out == usage:\ $script* ]] || fail "$script $option: no usage on standard output: $out"
    [ ! -s "$scratch/err" ] || fail "$script $option wrote on standard error: $(cat "$scratch/err")"
  done
  (cd "$scratch" && timeout 10 "./$script" --no-such-option >/dev/null 2>"$scratch/err" </dev/null)
  rc=$?
  [ "$rc" -eq 2 ] || fail "$script --no-such-option: exit code $rc, not 2"
  grep -q "^usage: $script" "$scratch/err" || fail "$script --no-such-option: no usage on standard error"
done
left=$(cd "$scratch" && ls -d build* tunez.dat 2>/dev/null)
[ -z "$left" ] || fail "a --help made: $left"
[ "$failed" -eq 0 ] && echo "run, test, benchmark and scripts/package.sh: usage on --help and -h, exit 2 on an unknown option"
exit "$failed"
