#!/usr/bin/env bash
# The long reliability run: the crash loop with 5,000 rounds per writing
# program, the injected-fault tests over and over, and the random-fault
# loop with many rounds; prints the figures of each.
#
#   scripts/soak.sh [BUILD_DIR]
#
# BUILD_DIR is an existing build of the tree (its bin/ holds the programs
# and the test executables); without it the tree is built in build-soak.
# CATALOGUE_SOAK_ROUNDS (5000), CATALOGUE_SOAK_FAULT_REPEATS (20),
# CATALOGUE_FAULT_ROUNDS (500) and CATALOGUE_TOGETHER_ROUNDS (100, programs
# started together) change the amounts; CATALOGUE_CRASH_SEED
# repeats a run of the randomised tests.
set -euo pipefail
top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

build=${1:-}
if [ -z "$build" ]; then
  build=$top/build-soak
  cmake -S "$top" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCATALOGUE_WERROR=ON >/dev/null
  cmake --build "$build" -j"$(nproc)" --target crash_test fault_test \
    start_together_test
fi
bin=$build/bin
for t in crash_test fault_test start_together_test; do
  [ -x "$bin/$t" ] || { echo "soak: $bin/$t is not built" >&2; exit 2; }
done

export CATALOGUE_SOAK_ROUNDS=${CATALOGUE_SOAK_ROUNDS:-5000}
repeats=${CATALOGUE_SOAK_FAULT_REPEATS:-20}
export CATALOGUE_FAULT_ROUNDS=${CATALOGUE_FAULT_ROUNDS:-500}
log=$(mktemp -d)
trap 'rm -rf "$log"' EXIT
failed=()

# Runs one step, keeps its output, shows its figures; goes on after a
# failure so every figure is printed.
step() {  # name, command...
  local name=$1; shift
  local start=$SECONDS
  echo "== $name"
  if "$@" >"$log/$name.txt" 2>&1; then
    echo "   passed in $((SECONDS - start)) s"
  else
    echo "   FAILED after $((SECONDS - start)) s"
    failed+=("$name")
    grep -E '^\[  FAILED  \]|Failure$' "$log/$name.txt" | grep -v 'listed below' |
      sed -E 's/ \([0-9]+ ms\)$//' | sort | uniq -c | head -20 | sed 's/^/   /'
  fi
  grep -E 'crash loop:|kills left|random write faults:' "$log/$name.txt" |
    sed 's/^/   /' || true
  local injected
  injected=$(grep -c '^fault injected:' "$log/$name.txt" || true)
  [ "$injected" -eq 0 ] || echo "   $injected faults injected (each case: status, exit 99, file checked)"
}

step crash-loop "$bin/crash_test" --gtest_brief=1
step injected-faults "$bin/fault_test" --gtest_brief=1 \
  --gtest_filter='Faults/*' --gtest_repeat="$repeats"
step random-faults "$bin/fault_test" --gtest_brief=1 \
  --gtest_filter='RandomFaults.*'
step started-together env \
  CATALOGUE_TOGETHER_ROUNDS="${CATALOGUE_TOGETHER_ROUNDS:-100}" \
  "$bin/start_together_test" --gtest_brief=1

if [ ${#failed[@]} -gt 0 ]; then
  echo "soak: failed: ${failed[*]}"
  exit 1
fi
echo "soak: all passed"
