#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the main job on the embedded
# defaults.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TARN_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

echo "Tarnview cannot show a book yet: the reader's window is not built."
echo "Duruduz cannot start yet: the add-in and its host are not built."
echo "Run scripts/test.sh to build and run what exists: the tests of the finished parts."
