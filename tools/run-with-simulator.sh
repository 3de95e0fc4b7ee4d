#!/usr/bin/env bash
# Starts the program against the simulated VELOR-4.1TFT, for work without an
# instrument at hand. Installs what is missing, builds the program and the
# simulator (the copy built with the benchmarks, <build>/bench/sim/
# libusb-0.1.so.4), writes the simulator's configuration and starts the
# program with the simulator first in LD_LIBRARY_PATH. Extra arguments go
# to the program (a project file to open).
#
#   SIM_RECORDS=N      series in the simulated archive (default 12, at most 1024)
#   SIM_CONFIG=FILE    a configuration of your own instead (keys: tests/sim/VelorSim.h)
#   VELOR_BUILD_DIR=D  build folder (default build)
#
# The simulator reads its configuration again at every device search: an
# edit (records=0 for an empty instrument, timeout_at=20 for a link that
# fails) takes effect at the program's next read.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/install-deps.sh
build=${VELOR_BUILD_DIR:-build}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELOR_BENCH=ON >/dev/null
cmake --build "$build" --target VELOR41TFT velor_bench_sim

simdir=$PWD/$build/bench/sim
[ -f "$simdir/libusb-0.1.so.4" ] || { echo "run-with-simulator: $simdir/libusb-0.1.so.4 was not built" >&2; exit 1; }

config=${SIM_CONFIG:-}
if [ -z "$config" ]; then
  config=$PWD/$build/simulated-instrument.conf
  records=${SIM_RECORDS:-12}
  case $records in
    ''|*[!0-9]*) echo "run-with-simulator: SIM_RECORDS must be a number" >&2; exit 1 ;;
  esac
  cat >"$config" <<EOF
# The simulated VELOR-4.1TFT (keys: tests/sim/VelorSim.h)
present=1
version=vlr 4.1TFT
records=$records
EOF
fi
[ -f "$config" ] || { echo "run-with-simulator: $config does not exist" >&2; exit 1; }
config=$(cd "$(dirname "$config")" && pwd)/$(basename "$config")

echo "Simulated instrument: $simdir/libusb-0.1.so.4, configuration $config"
export LD_LIBRARY_PATH=$simdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}
export VELOR_SIM_CONFIG=$config
exec "$build/VELOR41TFT" "$@"
