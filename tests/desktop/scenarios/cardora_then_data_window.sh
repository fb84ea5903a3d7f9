# The "&Cardora" menu used once (Escape), then again to open the data window: every
# window still takes clicks and keys. A contact added with the mouse lands in the data
# set's database, and File › Exit ends the word processor while the data window is open.
# Run by tests/desktop/run-scenario.sh, which gives it a display, a window manager and a
# private home (HOME, XDG folders, ODBCINI) and ends every process it starts.
build=$BUILD
work=$WORK
pids=()
"$build/platform/wordproc/wordproc" --register "$build/addin/library/libduruduz.so" >"$OUT/wordproc.log" 2>&1 &
wp=$!
pids+=($wp)

# Waits for a visible window of the word processor whose title matches and that is at
# least MINWIDTH pixels wide; prints its id.
window() {
  local pattern=$1 minWidth=${2:-1} id w
  for _ in $(seq 300); do
    for id in $(xdotool search --all --onlyvisible --pid "$wp" --name "$pattern" 2>/dev/null || true); do
      w=$(xwininfo -id "$id" 2>/dev/null | sed -n 's/^ *Width: //p')
      if [ -n "$w" ] && [ "$w" -ge "$minWidth" ]; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  return 1
}
# X, Y, WIDTH and HEIGHT of a window's inside, on the screen.
geometry() {
  xwininfo -id "$1" | sed -n -e 's/^ *Absolute upper-left X: */X=/p' -e 's/^ *Absolute upper-left Y: */Y=/p' \
    -e 's/^ *Width: */WIDTH=/p' -e 's/^ *Height: */HEIGHT=/p'
}

# The word processor's own window: the wide one under the add-in's caption.
host=$(window "selected" 600) || fail "the word processor shows no window"
sleep 3  # the first start's import runs and goes
db=$(find "$XDG_DATA_HOME" -name '*.sqlite' | head -1)
[ -n "$db" ] || fail "no database made"

# The menu, dismissed with Escape.
xdotool windowactivate "$host"; sleep 0.3; xdotool key alt+c
sleep 1
xdotool key Escape
sleep 0.5
# Chosen again, with the only item of a fresh data set: the data window.
xdotool windowactivate "$host"; sleep 0.3; xdotool key alt+c
sleep 1
xdotool key Down Return
data=$(window " / (Personal|Corporate)") || fail "the data window did not open after the menu was used"
eval "$(geometry "$data")"
# The contacts list is the window's left column: its menu with the mouse.
xdotool mousemove $((X + WIDTH / 6)) $((Y + HEIGHT * 2 / 3)) click 3
sleep 1
xdotool key Down Return
dialog=$(window "Modify") || fail "no contact dialog from the list's menu"
xdotool type --delay 20 "Eva"
xdotool key Tab Tab
xdotool type --delay 20 "Berg"
eval "$(geometry "$dialog")"
# "Save and close", the first toolbar button at the dialog's top left.
xdotool mousemove $((X + 55)) $((Y + 25)) click 1
for _ in $(seq 50); do
  [ "$(sqlite3 "$db" "select count(*) from Contacts where Fullname = 'Eva Berg'")" = 1 ] && break
  sleep 0.1
done
[ "$(sqlite3 "$db" "select count(*) from Contacts where Fullname = 'Eva Berg'")" = 1 ] ||
  fail "the contact typed into the dialog is not in the database"

# File › Exit with the data window open ends the program.
xdotool windowactivate "$host"; sleep 0.3; xdotool key alt+f
sleep 0.5
xdotool key x
for _ in $(seq 300); do kill -0 "$wp" 2>/dev/null || break; sleep 0.1; done
kill -0 "$wp" 2>/dev/null && fail "File › Exit left the word processor running"
echo "PASS: menu, data window, a contact by mouse, Exit"
