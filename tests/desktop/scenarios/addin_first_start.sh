# The word processor with the add-in on a fresh data set (the runner's private home): the
# first-run boxes (new user, splash, the box before the contacts import) come and go, and
# every window that shows on the way is painted. Afterwards the word processor takes
# clicks: the "&Cardora" menu opens by mouse, its "Duruduz" item opens the data window,
# whose list answers the right button, and nothing modal is left behind.
start_wordproc

# Every window of the word processor on the screen must show more than a flat colour
# within two seconds of its first sight (a window that never painted stays black).
declare -A flat_since=()
seen=()
check_windows() {
  local x y w h class key colours
  # (Fields may be empty: awk splits them, not read.) The menu window is invisible (a
  # pixel) by design: its list is what shows.
  while read -r x y w h class key; do
    key="$class $key"
    [[ " ${seen[*]} " == *" ${class##*::} "* ]] || seen+=("${class##*::}")
    colours=$(rect_colours "$x" "$y" "$w" "$h")
    if [ "${colours:-0}" -gt 2 ]; then
      unset "flat_since[$key]"
    elif [ -z "${flat_since[$key]:-}" ]; then
      flat_since[$key]=$SECONDS
    elif [ $((SECONDS - flat_since[$key])) -ge 2 ]; then
      fail "the window $key stays unpainted ($colours colours at ${w}x${h}+${x}+${y})"
    fi
  done < <(widgets --pid "$WORDPROC_PID" | awk -F'\t' '$2 == "window" && $8 > 20 && $9 > 20 { print $6, $7, $8, $9, $3, $5 }' || true)
}

# The word processor's own window is active, with no modal window or pop-up left.
host_free() { app_state "$WORDPROC_PID" | grep -q '^modal=- popup=- active=[^ ]*HostWindow'; }
# A widget (find_widget options) shows more than a flat colour.
painted() {
  local r
  r=$(find_widget "$@") || return 1
  set -- $r
  [ "$(rect_colours "$@")" -gt 2 ]
}

# The first run: watched until the box before the import has shown and gone.
phase=waiting
end=$((SECONDS + 40))
while [ "$phase" != done ]; do
  [ "$SECONDS" -lt "$end" ] || fail "the first start did not end (seen: ${seen[*]})"
  running "$WORDPROC_PID" || fail "the word processor ended during its first start"
  check_windows
  if [ "$phase" = waiting ] && find_widget -p "$WORDPROC_PID" -k widget -T "retrieve your" >/dev/null; then
    phase=import
    shot import-box
  elif [ "$phase" = import ] && ! find_widget -p "$WORDPROC_PID" -k widget -T "retrieve your" >/dev/null; then
    phase=done
  fi
  sleep 0.2
done
log "windows seen during the first start: ${seen[*]}"
[[ " ${seen[*]} " == *" QMessageBox "* ]] || fail "no first-run box showed (seen: ${seen[*]})"
db=$(find "$XDG_DATA_HOME" -name '*.sqlite' | head -n 1)
[ -n "$db" ] || fail "no database was made"
[ "$(sqlite3 "$db" 'select count(*) from User_Definition')" = 1 ] || fail "the new user was not noted"

# Nothing is left blocking the word processor: its window is active, no modal remains.
wait_for 10 host_free || fail "after the first start: $(app_state "$WORDPROC_PID")"
wait_for 5 painted -p "$WORDPROC_PID" -k window -c HostWindow || fail "the word processor's window is not painted"
sleep 1
check_windows
shot after-first-start

# The "&Cardora" menu by mouse: its list drops down, painted.
click_widget -p "$WORDPROC_PID" -k action -n Cardora
wait_widget 10 -p "$WORDPROC_PID" -k action -t Duruduz >/dev/null || fail "the Cardora menu did not open"
expect_contains "$(app_state "$WORDPROC_PID")" "popup=QMenu" "the Cardora menu is not the open pop-up"
painted -p "$WORDPROC_PID" -k window -c QMenu || fail "the Cardora menu shows no items"
shot cardora-menu
click_widget -p "$WORDPROC_PID" -k action -t Duruduz

# The data window: painted, active, and its companies list answers the right button.
wait_widget 15 -p "$WORDPROC_PID" -k window -c frmData >/dev/null || fail "the data window did not open"
wait_for 5 painted -p "$WORDPROC_PID" -k window -c frmData || fail "the data window is not painted"
expect_contains "$(app_state "$WORDPROC_PID")" "active=addin::frmData" "the data window is not the active window"
click_widget -b 3 -p "$WORDPROC_PID" -n lst_Companies
wait_widget 10 -p "$WORDPROC_PID" -k action -t "New company" >/dev/null || fail "the companies list's menu did not open"
shot companies-menu
keys Escape
wait_for 10 not find_widget -p "$WORDPROC_PID" -k action -t "New company" >/dev/null || fail "Escape left the list's menu open"
# The toolbar's Close ends the window and gives the word processor back.
click_widget -p "$WORDPROC_PID" -c QToolButton -t Close -w Personal
wait_for 10 not find_widget -p "$WORDPROC_PID" -k window -c frmData >/dev/null || fail "Close left the data window open"
wait_for 10 host_free || fail "after the data window: $(app_state "$WORDPROC_PID")"
shot data-window-closed
