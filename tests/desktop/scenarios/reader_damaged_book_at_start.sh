# The reader started on a damaged book at a page: one message box, on top of everything
# (the splash gone) and holding the keyboard, so Enter dismisses it; the window then shows
# an empty book.
printf 'ORVO but nothing more' >"$WORK/Damaged.aeh"
start_tarnview "$WORK/Damaged.aeh" /Page=3

wait_widget 30 -p "$TARNVIEW_PID" -k window -c QMessageBox -t Information >/dev/null ||
  fail "no message box for the damaged book"
text=$(widgets --pid "$TARNVIEW_PID" | awk -F'\t' '$4 == "qt_msgbox_label" { print $5; exit }')
expect_contains "$text" "$WORK/Damaged.aeh" "the message does not name the book"
# Nothing of the reader that stays on top (the splash) is left above it.
not find_widget -p "$TARNVIEW_PID" -k window -c TFabout >/dev/null || fail "the splash is still up"
# The box holds the keyboard: the program's and the window manager's active window.
wait_for 5 eval '[[ "$(app_state "$TARNVIEW_PID")" == *"active=QMessageBox:"* ]]' ||
  fail "the message box is not the active window: $(app_state "$TARNVIEW_PID")"
box=$(wait_window "^Information" 5) || fail "no X window for the message box"
wait_for 5 eval '[ "$(xdotool getactivewindow 2>/dev/null)" = "$box" ]' ||
  fail "the window manager gives the keyboard to another window"
xwininfo -id "$box" | grep -q "Map State: IsViewable" || fail "the message box is not in sight"
shot message-box

keys Return
wait_widget 15 -p "$TARNVIEW_PID" -k window -c TMainForm -T "^Untitled - " >/dev/null ||
  fail "the window does not show an empty book after the box"
# The same error gives no second box.
if wait_for 1 find_widget -p "$TARNVIEW_PID" -k window -c QMessageBox >/dev/null; then
  fail "a second box came for the same error"
fi
[[ "$(app_state "$TARNVIEW_PID")" == "modal=- "* ]] || fail "a modal window is left: $(app_state "$TARNVIEW_PID")"
shot empty-book
