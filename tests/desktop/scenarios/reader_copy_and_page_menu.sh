# The manual at page 6: a line dragged over with the mouse makes the Copy menu's "Copy"
# available, and both it and Ctrl+C put the line's text and RTF on the clipboard; the
# right button opens the page menu; a link and the Previous button move between pages by
# mouse. The page's lines and links are found through the widget probe.
start_tarnview "$MANUAL" /Page=6
wait_widget 20 -p "$TARNVIEW_PID" -k window -c TMainForm >/dev/null || fail "the reader shows no window"
wait_for 10 not find_widget -p "$TARNVIEW_PID" -k window -c TFabout || fail "the splash stayed"
line="The main data window lists companies"
rect=$(wait_widget 10 -p "$TARNVIEW_PID" -k line -T "^$line") || fail "page 6 does not show its first line"

# The line dragged over from its first character to past its end.
set -- $rect
y=$(($2 + $4 / 2))
drag $(($1 + 2)) "$y" $(($1 + $3 + 40)) "$y"
shot selected
click_widget -p "$TARNVIEW_PID" -k action -t Copy -w "^CarrowAndTessel"
wait_widget 5 -p "$TARNVIEW_PID" -k action -n Copy2 -e >/dev/null || fail "Copy is grey with text selected"
click_widget -p "$TARNVIEW_PID" -k action -n Copy2 -e
check_clipboard() { # how it was copied
  local rtf
  wait_for 5 eval '[[ "$(clipboard)" == *"$line"* ]]' || fail "$1 put \"$(clipboard)\" on the clipboard"
  rtf=$(clipboard text/rtf)
  [[ "$rtf" == "{\\rtf"*"$line"* ]] || fail "$1 put no RTF of the line on the clipboard"
}
check_clipboard "the Copy menu"
# Another owner takes the clipboard; Ctrl+C on the page takes it back.
printf 'not the line' | xclip -selection clipboard
wait_for 5 eval '[ "$(clipboard)" = "not the line" ]' || fail "xclip could not take the clipboard"
keys ctrl+c
check_clipboard "Ctrl+C"

# The right button opens the page's menu; Escape closes it.
rect=$(find_widget -p "$TARNVIEW_PID" -k line -T "^Select a company") || fail "page 6 lost its second line"
set -- $rect
click_at $(($1 + $3 / 2)) $(($2 + $4 / 2)) 3
wait_for 5 eval '[[ "$(app_state "$TARNVIEW_PID")" == *"popup=QMenu:"* ]]' || fail "the right button opened no menu"
wait_widget 5 -p "$TARNVIEW_PID" -k action -t "Select all" >/dev/null || fail "the page menu has no Select all"
shot page-menu
keys Escape
wait_for 5 eval '[[ "$(app_state "$TARNVIEW_PID")" == *"popup=- "* ]]' || fail "Escape left the page menu open"

# The page's "Next page" link leads to the contents, the Previous button back.
click_widget -p "$TARNVIEW_PID" -k link -t "Next page"
wait_widget 10 -p "$TARNVIEW_PID" -k line -t Contents >/dev/null || fail "the Next page link did not lead to the contents"
shot contents
click_widget -p "$TARNVIEW_PID" -n BPrecedente -e
wait_widget 10 -p "$TARNVIEW_PID" -k line -T "^$line" >/dev/null || fail "the Previous button did not go back"
not find_widget -p "$TARNVIEW_PID" -k line -t Contents >/dev/null || fail "the contents still show after Previous"
