# The manual at page 6: a line dragged over with the mouse and Ctrl+C put its text and RTF
# on the clipboard; the right button opens the page menu; a link and the Previous button
# move between pages by mouse.
# Run by tests/desktop/run-scenario.sh, which gives it a display, a window manager and a
# private home (HOME, XDG folders, ODBCINI) and ends every process it starts.
build=$BUILD
work=$WORK
pids=()

"$build/reader/app/tarnview" "$build/reader/app/CarrowAndTessel.aeh" /Page=6 >"$OUT/tarnview.log" 2>&1 &
reader=$!
pids+=($reader)
shown() { xdotool search --all --onlyvisible --pid "$reader" --name "$1" 2>/dev/null || true; }
main=
for _ in $(seq 300); do main=$(shown "^CarrowAndTessel.aeh - " | head -1); [ -n "$main" ] && break; sleep 0.1; done
[ -n "$main" ] || fail "the reader shows no window"
sleep 2  # the splash goes
eval "$(xwininfo -id "$main" | sed -n -e 's/^ *Absolute upper-left X: */X=/p' -e 's/^ *Absolute upper-left Y: */Y=/p')"
xdotool windowactivate "$main"; sleep 0.3
# The page's first line of body text, under the menu, the toolbars and the heading.
line=$((Y + 90))
xdotool mousemove $((X + 4)) $line mousedown 1; sleep 0.2
xdotool mousemove $((X + 120)) $line; sleep 0.1
xdotool mousemove $((X + 600)) $line; sleep 0.2
xdotool mouseup 1; sleep 0.3
xdotool key ctrl+c; sleep 0.5
text=$(xclip -selection clipboard -o 2>/dev/null || true)
[[ "$text" == *"The main data window lists companies"* ]] || fail "the clipboard holds \"$text\""
rtf=$(xclip -selection clipboard -o -t text/rtf 2>/dev/null || true)
[[ "$rtf" == "{\\rtf"*"The main data window lists companies"* ]] || fail "no RTF of the line on the clipboard"

# The right button opens the page's menu (a new window of the reader), Escape closes it.
before=$(xdotool search --all --onlyvisible --pid "$reader" 2>/dev/null | wc -l)
xdotool mousemove $((X + 200)) $((line + 25)) click 3; sleep 0.7
after=$(xdotool search --all --onlyvisible --pid "$reader" 2>/dev/null | wc -l)
[ "$after" -gt "$before" ] || fail "the right button opened no menu"
xdotool key Escape; sleep 0.3

# "Next page" link of the page, then the Previous button, by mouse; Select all and Copy
# tell which page shows.
pagetext() {
  xdotool mousemove $((X + 58)) $((Y + 8)) click 1; sleep 0.5
  xdotool mousemove $((X + 95)) $((Y + 51)) click 1; sleep 0.3
  xdotool key ctrl+c; sleep 0.5
  xclip -selection clipboard -o 2>/dev/null | head -1
}
xdotool mousemove $((X + 205)) $((Y + 166)) click 1; sleep 1.5
[ "$(pagetext)" = "Contents" ] || fail "the Next page link did not lead to the contents"
xdotool mousemove $((X + 23)) $((Y + 32)) click 1; sleep 1.5
[ "$(pagetext)" = "The main data window" ] || fail "the Previous button did not go back"
echo "PASS"
