#!/usr/bin/env bash
# The reader started on a damaged book at a page: one message box, on top of everything
# (the splash gone) and holding the keyboard, so Enter dismisses it; the window then shows
# an empty book.
set -euo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
build=${TARN_BUILD_DIR:-}
if [ -z "$build" ]; then
  for candidate in "$PWD" "$root/build/test" "$root"/build/*; do
    if [ -x "$candidate/reader/app/tarnview" ]; then build=$candidate; break; fi
  done
fi
[ -x "$build/reader/app/tarnview" ] || { echo "FAIL: no built reader (set TARN_BUILD_DIR)" >&2; exit 1; }
work=$(mktemp -d)
pids=()
cleanup() {
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -n "${TARN_DESKTOP_SHOTS:-}" ] && import -window root "$TARN_DESKTOP_SHOTS/reader_damaged_book_at_start.png" || true; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  for n in $(seq 90 120); do [ -e /tmp/.X11-unix/X$n ] || break; done
  Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 & pids+=($!)
  export DISPLAY=":$n"
  for _ in $(seq 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
  openbox >/dev/null 2>&1 & pids+=($!)
  sleep 1
fi
mkdir -p "$work/home" "$work/config" "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data XDG_RUNTIME_DIR=$work/runtime
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}

printf 'ORVO but nothing more' >"$work/Damaged.aeh"
"$build/reader/app/tarnview" "$work/Damaged.aeh" /Page=3 >"$work/tarnview.log" 2>&1 &
reader=$!
pids+=($reader)

# Visible windows of the reader whose title matches.
shown() { xdotool search --all --onlyvisible --pid "$reader" --name "$1" 2>/dev/null || true; }

box=
for _ in $(seq 300); do box=$(shown "^Information" | head -1); [ -n "$box" ] && break; sleep 0.1; done
[ -n "$box" ] || fail "no message box for the damaged book"
sleep 0.5
[ "$(xdotool getactivewindow)" = "$box" ] || fail "the message box does not hold the keyboard"
xwininfo -id "$box" | grep -q "Map State: IsViewable" || fail "the message box is not in sight"
# Nothing of the reader that stays on top (the splash) is left above it.
[ -z "$(shown 'About')" ] || fail "the splash is still up"

xdotool key Return
main=
for _ in $(seq 300); do main=$(shown "^Untitled - " | head -1); [ -n "$main" ] && break; sleep 0.1; done
[ -n "$main" ] || fail "the window does not show an empty book after the box"
sleep 1
[ -z "$(shown '^Information')" ] || fail "a second box came for the same error"
echo "PASS"
