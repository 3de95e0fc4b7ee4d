#!/usr/bin/env bash
# tools/stress-tests.sh N: runs the already built test suite N times, each
# run with twice as many parallel jobs as the machine has cores, in the
# environment of tools/run-tests.sh. Every failed test is reported with its
# name and the run; the whole output of run n is kept in
# <build>/stress/run-<n>.log. Exits non-zero when any run failed.
#
# The build folder is build-tests, or VELOR_TEST_BUILD (e.g. build-h17).
# Extra arguments go to ctest (e.g. -L e2e, -E Benchmark).
set -uo pipefail
cd "$(dirname "$0")/.."
if [[ $# -lt 1 || ! "$1" =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: tools/stress-tests.sh N [ctest arguments]" >&2
  exit 2
fi
runs=$1
shift
build=${VELOR_TEST_BUILD:-build-tests}
if [[ ! -f "$build/CTestTestfile.cmake" ]]; then
  echo "stress-tests: no built test suite in $build (build it with tools/run-tests.sh first)" >&2
  exit 2
fi
source tools/test-env.sh
jobs=$((2 * $(nproc)))
logs="$build/stress"
mkdir -p "$logs"

passed=0
for ((run = 1; run <= runs; ++run)); do
  log="$logs/run-$run.log"
  ctest --test-dir "$build" -j "$jobs" --output-on-failure "$@" >"$log" 2>&1
  status=$?
  # ctest's summary: "The following tests FAILED:" then "<tab>N - name (Failed)".
  failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | sed -n 's/^[[:space:]]*[0-9]\+ - \(.*\)$/\1/p')
  if [[ $status -eq 0 ]]; then
    passed=$((passed + 1))
    echo "run $run of $runs: passed"
  else
    echo "run $run of $runs: FAILED (ctest exit $status, output in $log)"
    if [[ -n "$failed" ]]; then
      while IFS= read -r test; do
        echo "  run $run: $test"
      done <<<"$failed"
    else
      tail -n 5 "$log" | sed 's/^/  /'
    fi
  fi
done
echo "$passed of $runs runs passed"
[[ $passed -eq $runs ]]
