#!/usr/bin/env bash
# Installs what is missing, builds the programs and runs the main job on the embedded
# defaults: the stand-in word processor with the Duruduz add-in on its SQLite database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${TARN_RUN_BUILD:-build/release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTARN_TESTS=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

# Tarnview on Duruduz's manual, at its contents page. Without a display it runs offscreen
# for 5 seconds; with one it stays open beside the word processor.
manual="$build/reader/app/CarrowAndTessel.aeh"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Starting Tarnview on the manual offscreen for 5 seconds..."
  QT_QPA_PLATFORM=offscreen timeout 5 "$build/reader/app/tarnview" "$manual" /Page=7 || [ $? -eq 124 ]
else
  echo "Starting Tarnview on the manual..."
  "$build/reader/app/tarnview" "$manual" /Page=7 &
fi

# Duruduz: the word processor registers the add-in library and loads it. On the first
# run the add-in registers its ODBC data source "CarrowTesselAddIn" (a SQLite file in
# $XDG_DATA_HOME/carrow-tessel, or in $DURUDUZ_DATA_DIR when that is set), creates its
# tables, records the user and puts its button on the word processor's menu bar.
args=(--register "$build/addin/library/libduruduz.so")
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display: the word processor runs offscreen and closes after 5 seconds."
  export QT_QPA_PLATFORM=offscreen
  args+=(--quit-after=5000)
fi
echo "Starting the word processor with Duruduz..."
exec "$build/platform/wordproc/wordproc" "${args[@]}"
