#!/usr/bin/env bash
# Builds the fuzz targets with clang (libFuzzer, address and undefined-
# behaviour sanitizers; the programs they run are built with the same
# sanitizers) and runs each for a while over a copy of its seed corpus in
# fuzz/corpus, so the corpus in the repository does not grow. Prints a
# table of the time and executions per target; exits non-zero when a
# target found a crash or broke an invariant (the input is kept and named).
#
#   scripts/fuzz.sh [seconds_per_target]     default 12 (about 60 s in all)
#
# Needs no terminal and no standard input; as root it installs the packages
# it needs (clang, libclang-rt-dev and the build's own).
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-12}
case $seconds in
  '' | *[!0-9]*) echo "usage: $0 [seconds_per_target]" >&2; exit 2 ;;
esac

. "$top/scripts/packages.sh"
need_packages cmake make g++ libsqlite3-dev libpq-dev clang libclang-rt-dev

build="$top/build-fuzz"
work="$build/fuzz-run"
targets=(answer_reader_fuzz tunez_fuzz tunezchg_fuzz tunezdel_fuzz tlist_fuzz)

# The whole tree builds warning-free under clang too.
CC=clang CXX=clang++ cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCATALOGUE_FUZZ=ON -DCATALOGUE_SANITIZE=ON -DCATALOGUE_TESTS=OFF \
  -DCATALOGUE_BENCH=OFF -DCATALOGUE_WERROR=ON >/dev/null
cmake --build "$build" -j"$(nproc)" >"$build/fuzz-build.log" 2>&1 || {
  tail -n 40 "$build/fuzz-build.log" >&2
  echo "fuzz build failed (full log: $build/fuzz-build.log)" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work/tmp"
max_len_of() {  # the dialogue seeds cross the programs' 4096-byte read block
  case $1 in
    answer_reader_fuzz | tlist_fuzz) echo 512 ;;
    *) echo 5000 ;;
  esac
}
dict_of() {
  case $1 in
    answer_reader_fuzz) echo "$top/fuzz/answer_reader.dict" ;;
    tlist_fuzz) echo "$top/fuzz/tlist.dict" ;;
    *) echo "$top/fuzz/dialogue.dict" ;;
  esac
}

now() { date +%s.%N; }
failed=0
failures=0
rows=()
for target in "${targets[@]}"; do
  corpus="$work/corpus/$target"
  artifacts="$work/artifacts/$target"
  mkdir -p "$corpus" "$artifacts"
  cp "$top/fuzz/corpus/$target/"* "$corpus/"
  log="$work/$target.log"
  start=$(now)
  set +e
  # Scratch directories of the targets go under $work/tmp.
  TMPDIR="$work/tmp" "$build/bin/$target" -max_total_time="$seconds" \
    -max_len="$(max_len_of "$target")" -timeout=60 -rss_limit_mb=4096 -print_final_stats=1 \
    -dict="$(dict_of "$target")" -artifact_prefix="$artifacts/" \
    "$corpus" </dev/null >"$log" 2>&1
  rc=$?
  set -e
  elapsed=$(awk -v a="$start" -v b="$(now)" 'BEGIN { printf "%.1f", b - a }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs=$(sed -n 's/^#\([0-9]*\)[[:space:]]*DONE.*/\1/p' "$log" | tail -n 1)
  [ -n "$runs" ] || runs='?'
  found=$(find "$artifacts" -type f | sort)
  result=ok
  if [ "$rc" -ne 0 ] || [ -n "$found" ]; then
    result="FAILED (exit $rc)"
    failed=1
    failures=$((failures + 1))
  fi
  rows+=("$(printf '%-20s %8s %11s  %s' "$target" "$elapsed" "$runs" "$result")")
  if [ "$result" != ok ]; then
    {
      echo "== $target: $result; log $log"
      grep -m1 -A25 -E 'INVARIANT BROKEN|ERROR: (libFuzzer|AddressSanitizer|LeakSanitizer)|runtime error' "$log" || tail -n 30 "$log"
      for f in $found; do
        echo "input kept: $f"
        echo "  reproduce: $build/bin/$target $f"
      done
    } >&2
  fi
done
rm -rf "$work/tmp"

printf '%-20s %8s %11s  %s\n' target seconds executions result
for row in "${rows[@]}"; do echo "$row"; done
echo "fuzz: $((${#targets[@]} - failures)) passed, $failures failed"
if [ "$failed" -ne 0 ]; then
  echo "fuzzing found failures (inputs kept under $work/artifacts)" >&2
  exit 1
fi
