# The reader started on a damaged book at a page: one message box, on top of everything
# (the splash gone) and holding the keyboard, so Enter dismisses it; the window then shows
# an empty book.
# Run by tests/desktop/run-scenario.sh, which gives it a display, a window manager and a
# private home (HOME, XDG folders, ODBCINI) and ends every process it starts.
build=$BUILD
work=$WORK
pids=()

printf 'ORVO but nothing more' >"$work/Damaged.aeh"
"$build/reader/app/tarnview" "$work/Damaged.aeh" /Page=3 >"$OUT/tarnview.log" 2>&1 &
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
