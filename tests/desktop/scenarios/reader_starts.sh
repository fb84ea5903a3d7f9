# Tarnview starts on the manual at its contents page on a real display: the main window
# comes up with the page painted, the start-up splash goes, no modal window is left, and
# the window closes by its close box.
start_tarnview "$MANUAL" /Page=7
rect=$(wait_widget 20 -p "$TARNVIEW_PID" -k window -c TMainForm) || fail "the main window did not show"
shot main-window
# The splash closes itself after a second.
wait_for 10 not find_widget -p "$TARNVIEW_PID" -k window -c TFabout || fail "the splash stayed"
state=$(app_state "$TARNVIEW_PID")
expect_contains "$state" "modal=-" "a modal window is left after start-up"
# The page shows: the screen under the main window is not one flat colour.
set -- $rect
colours=$(import -window root -crop "${3}x${4}+${1}+${2}" -format '%k' info: 2>/dev/null)
[ "${colours:-0}" -gt 20 ] || fail "the main window shows only $colours colours"
# Alt+F4 through the window manager closes the window, and the program ends.
wid=$(wait_window "CarrowAndTessel.aeh" 10) || fail "no X window with the reader's caption"
activate_window "$wid"
keys alt+F4
# Ending a program built with the sanitizers takes a while on a loaded machine: the message
# tells a window that stayed from a program slow to end.
if ! wait_for 30 not running "$TARNVIEW_PID"; then
  if find_window "CarrowAndTessel.aeh" >/dev/null; then
    fail "the reader's window stayed after Alt+F4"
  fi
  fail "the reader's window closed after Alt+F4 but the program did not end"
fi
shot closed
