# Helpers for desktop scenarios (sourced by run-scenario.sh before the scenario).
#
# Variables: TARNVIEW MANUAL WORDPROC ADDIN AEHBUILD PROBE (built programs), BUILD, SRC,
# OUT (screenshots and logs of this scenario), WORK (a scratch folder), HOME and the XDG
# folders (private), DISPLAY.
#
# Input goes through xdotool as real X events (XTEST): the window manager and the
# programs see them as a user's mouse and keyboard. Widgets are found on the screen
# through the programs' widget probe (desktop_probe) by kind, class, object name, text or
# window caption, never by fixed pixels.

_shot_number=0

log() { echo "[$(date +%T)] $*"; }

# A screenshot of the whole screen: OUT/NN-name.png.
shot() {
  _shot_number=$((_shot_number + 1))
  import -window root "$(printf '%s/%02d-%s.png' "$OUT" "$_shot_number" "$1")" 2>/dev/null || true
}

fail() {
  echo "FAIL: $*" >&2
  shot failure
  widgets >"$OUT/widgets-at-failure.txt" 2>&1 || true
  exit 1
}

# Runs "$@" every 0.2 s until it succeeds or `seconds` pass; its output is the last try's.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  while true; do
    if "$@"; then return 0; fi
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.2
  done
}

# Succeeds when the command fails: wait_for 10 not find_widget ...
not() { ! "$@"; }

# Starts a program in the background, its output in OUT/<label>.log; sets LAST_PID.
start_program() {
  local label=$1
  shift
  "$@" >>"$OUT/$label.log" 2>&1 &
  LAST_PID=$!
  log "started $label (pid $LAST_PID): $*"
}

start_tarnview() {
  start_program tarnview "$TARNVIEW" "$@"
  TARNVIEW_PID=$LAST_PID
}

# The word processor with the add-in registered and loaded.
start_wordproc() {
  start_program wordproc "$WORDPROC" --register "$ADDIN" "$@"
  WORDPROC_PID=$LAST_PID
}

# Whether a process still runs.
running() { kill -0 "$1" 2>/dev/null; }

# The widget lines of our running programs (see platform/desktop/widget_probe.h):
# pid kind class objectName text x y width height enabled window, separated by tabs.
widgets() { "$PROBE" "$@" 2>/dev/null; }

# find_widget [-p pid] [-k kind] [-c class] [-n objectName] [-t text] [-T text-regex]
#             [-w window-caption-regex] [-e] [-i index]
# A class matches with or without its namespace ("TMainForm" matches
# "readerapp::TMainForm"). Prints "x y width height" of the first matching widget (-i: the index-th match, from
# 0; -e: enabled ones only) and succeeds, or fails when none is on the screen.
find_widget() {
  local pid="" kind="" class="" name="" text="" textre="" window="" enabled="" index=0 OPTIND=1 opt
  while getopts "p:k:c:n:t:T:w:ei:" opt; do
    case $opt in
      p) pid=$OPTARG ;;
      k) kind=$OPTARG ;;
      c) class=$OPTARG ;;
      n) name=$OPTARG ;;
      t) text=$OPTARG ;;
      T) textre=$OPTARG ;;
      w) window=$OPTARG ;;
      e) enabled=1 ;;
      i) index=$OPTARG ;;
      *) return 2 ;;
    esac
  done
  local args=()
  [ -n "$pid" ] && args=(--pid "$pid")
  widgets "${args[@]}" | awk -F'\t' -v kind="$kind" -v class="$class" -v name="$name" -v text="$text" \
    -v textre="$textre" -v window="$window" -v enabled="$enabled" -v which="$index" '
    (kind == "" || $2 == kind) && (class == "" || $3 == class || substr($3, length($3) - length(class) - 1) == "::" class) && (name == "" || $4 == name) &&
    (text == "" || $5 == text) && (textre == "" || $5 ~ textre) && (window == "" || $11 ~ window) &&
    (enabled == "" || $10 == "1") && $8 > 0 && $9 > 0 {
      if (n++ == which) { print $6, $7, $8, $9; found = 1; exit }
    }
    END { exit found ? 0 : 1 }'
}

# wait_widget seconds find_widget-options...: the widget's rectangle once it shows.
wait_widget() {
  local seconds=$1
  shift
  wait_for "$seconds" find_widget "$@"
}

# The application state line's text of a program: "modal=... popup=... active=... focus=...".
app_state() {
  widgets --pid "$1" | awk -F'\t' '$2 == "state" { print $5; exit }'
}

# Mouse input at screen coordinates.
click_at() { # x y [button]
  move_to "$1" "$2"
  xdotool sleep 0.1 click "${3:-1}"
}
double_click_at() {
  move_to "$1" "$2"
  xdotool sleep 0.1 click --repeat 2 --delay 80 1
}
# The pointer to x y. A move with --sync to where the pointer already is waits some 15 s
# for motion that never comes, so the pointer is moved only when it is elsewhere.
move_to() { # x y
  local at
  at=$(xdotool getmouselocation 2>/dev/null | sed -n 's/^x:\([0-9]*\) y:\([0-9]*\).*/\1 \2/p')
  [ "$at" = "$1 $2" ] || xdotool mousemove --sync "$1" "$2"
}
drag() { # x1 y1 x2 y2
  xdotool mousemove --sync "$1" "$2" sleep 0.1 mousedown 1 sleep 0.1 \
    mousemove --sync $(((${1} + ${3}) / 2)) $(((${2} + ${4}) / 2)) sleep 0.1 \
    mousemove --sync "$3" "$4" sleep 0.1 mouseup 1
}

# click_widget [-b button] find_widget-options...: waits up to 10 s for the widget and
# clicks its middle.
click_widget() {
  local button=1
  if [ "${1:-}" = "-b" ]; then
    button=$2
    shift 2
  fi
  local rect
  rect=$(wait_widget 10 "$@") || fail "no widget on the screen for: $*"
  set -- $rect
  click_at $(($1 + $3 / 2)) $(($2 + $4 / 2)) "$button"
}

# Keys to the window that has the focus, as a keyboard types them ("ctrl+c", "Return").
keys() { xdotool key --delay 60 "$@"; }
type_text() { xdotool type --delay 40 "$1"; }

# The X window id of the first visible window whose title matches a regular expression.
find_window() { xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1 | grep .; }
wait_window() { # regex [seconds]
  wait_for "${2:-15}" find_window "$1"
}
# "x y width height" of an X window.
window_rect() {
  xdotool getwindowgeometry --shell "$1" | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} /^WIDTH=/{w=$2} /^HEIGHT=/{h=$2}
    END { print x, y, w, h }'
}
activate_window() { xdotool windowactivate --sync "$1"; }

# The clipboard as another program reads it: clipboard [target] (default text).
clipboard() { xclip -o -selection clipboard ${1:+-t "$1"} 2>/dev/null; }
clipboard_targets() { xclip -o -selection clipboard -t TARGETS 2>/dev/null; }

expect_contains() { # haystack needle message
  case "$1" in
    *"$2"*) ;;
    *) fail "$3 (expected to find \"$2\" in: ${1:0:300})" ;;
  esac
}

# rect_colours X Y WIDTH HEIGHT: how many colours the screen shows in a rectangle; a
# window that never painted shows one or two.
rect_colours() { import -window root -crop "${3}x${4}+${1}+${2}" -format '%k' info: 2>/dev/null || echo 0; }

# Waits until the add-in's first start on a fresh data set is over: the box that says the
# mail client's contacts will be retrieved (the last of the first-run boxes) showed and went.
wait_first_start() { # [seconds]
  wait_widget "${1:-40}" -k widget -T "retrieve your" >/dev/null || fail "the first start's import box did not show"
  wait_for 10 not find_widget -k widget -T "retrieve your" >/dev/null || fail "the first start's import box stayed"
}
