#!/usr/bin/env bash
# Installs what is missing, builds the tests under AddressSanitizer and
# UndefinedBehaviorSanitizer (leak checks on), builds the benchmarks (optimised, not run),
# and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
jobs=$(nproc)
cmake -S . -B build-tests -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELOR_SANITIZE=ON -DVELOR_TESTS=ON >/dev/null
cmake --build build-tests -j "$jobs"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOR_BENCH=ON >/dev/null
cmake --build build -j "$jobs"
source tools/test-env.sh
cd build-tests
ctest --output-on-failure -j "$jobs" "$@"
