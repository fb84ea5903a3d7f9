#!/usr/bin/env bash
# Runs one desktop scenario against the built programs on a display of its own:
#
#   run-scenario.sh ENV_FILE SCENARIO.sh
#
# ENV_FILE (written by CMake) names the built programs. The runner starts Xvfb on a free
# display and the openbox window manager, gives the scenario a private HOME, XDG folders
# and runtime folder, runs it under a hard time-out with lib.sh's helpers, and then ends
# every process it started. The scenario passes when it exits 0. Its screenshots and the
# programs' output are kept under RESULTS/<scenario>/ when it fails (or when
# TARN_DESKTOP_KEEP=1). Exit 77: the X packages are missing, the scenario is skipped.
set -uo pipefail

# A session of our own, so that every process started on the way can be found and ended.
if [ -z "${TARN_DESKTOP_SESSION:-}" ]; then
  TARN_DESKTOP_SESSION=1 exec setsid -w "$0" "$@"
fi

env_file=$1
scenario=$2
name=$(basename "$scenario" .sh)
here=$(cd "$(dirname "$0")" && pwd)
limit=${TARN_DESKTOP_TIMEOUT:-150}

for tool in Xvfb openbox xdotool xclip import xprop; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "desktop scenario $name skipped: $tool is not installed (scripts/install-deps.sh installs it)"
    exit 77
  fi
done

# shellcheck disable=SC1090
source "$env_file"
export TARNVIEW MANUAL WORDPROC ADDIN AEHBUILD PROBE BUILD SRC

work=$(mktemp -d "${TMPDIR:-/tmp}/tarn-desktop-XXXXXX")
OUT="$RESULTS/$name"
rm -rf "$OUT"
mkdir -p "$OUT"
export OUT WORK="$work"

# A private user: nothing of the machine's own settings, data sources or desktop is read
# or written.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$HOME/Documents"
mkdir -m 0700 "$XDG_RUNTIME_DIR"
export ODBCINI="$HOME/.odbc.ini"
export TARN_PRINT_PDF_DIR="$work/printed"
mkdir -p "$TARN_PRINT_PDF_DIR"
unset QT_QPA_PLATFORM DURUDUZ_DATA_DIR TARN_MAILCLIENT_DIR TARN_FAX_SPOOL WAYLAND_DISPLAY SESSION_MANAGER
export TARN_DESKTOP_PROBE=1
# The programs are built with AddressSanitizer: the display libraries keep memory to the
# end, which is not ours to report, and a crash must end the program at once.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export QT_LOGGING_RULES="qt.qpa.*=false"
export NO_AT_BRIDGE=1

cleanup() {
  local status=$?
  trap - EXIT INT TERM
  # Every process of this session, and any that left it but runs for this private user.
  local pids
  pids=$(pgrep -s $$ | grep -vx "$$" || true)
  for proc in /proc/[0-9]*; do
    if grep -qs -z "^XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR\$" "$proc/environ" 2>/dev/null; then
      pids="$pids ${proc#/proc/}"
    fi
  done
  pids=$(echo "$pids" | tr ' ' '\n' | grep -vx "$$" | grep -vx "$BASHPID" | sort -u | tr '\n' ' ')
  if [ -n "${pids// /}" ]; then
    # shellcheck disable=SC2086
    kill -TERM $pids 2>/dev/null
    sleep 0.5
    # shellcheck disable=SC2086
    kill -KILL $pids 2>/dev/null
  fi
  if [ "$status" -eq 0 ] && [ "${TARN_DESKTOP_KEEP:-0}" != "1" ]; then
    rm -rf "$OUT"
  else
    echo "desktop scenario $name: screenshots and logs kept in $OUT"
  fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The display: Xvfb picks a free number itself and writes it to us.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$OUT/xvfb.log" 2>&1 &
for _ in $(seq 1 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "desktop scenario $name: Xvfb did not start:"
  cat "$OUT/xvfb.log"
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
openbox --sm-disable >"$OUT/openbox.log" 2>&1 &
# openbox announces itself on the root window once it manages windows.
for _ in $(seq 1 100); do
  xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
  sleep 0.1
done

echo "desktop scenario $name on display $DISPLAY"
timeout -k 5 "$limit" bash -c 'set -euo pipefail; source "$1"; source "$2"' scenario "$here/lib.sh" "$scenario"
status=$?
if [ "$status" -eq 124 ] || [ "$status" -eq 137 ]; then
  echo "desktop scenario $name: FAILED, no end within ${limit}s"
  DISPLAY=$DISPLAY import -window root "$OUT/timeout.png" 2>/dev/null || true
  exit 1
fi
if [ "$status" -ne 0 ]; then
  echo "desktop scenario $name: FAILED (exit $status)"
  for log in "$OUT"/*.log; do
    [ -s "$log" ] || continue
    echo "--- $(basename "$log") (last lines)"
    tail -n 30 "$log"
  done
  exit 1
fi
echo "desktop scenario $name: passed"
exit 0
