#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it. Extra
# arguments are handed to the program (a project file to open).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
if [ -x tools/install-udev-rule.sh ]; then bash tools/install-udev-rule.sh || true; fi
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOR_BENCH=ON >/dev/null
cmake --build build --target VELOR41TFT
exec build/VELOR41TFT "$@"
