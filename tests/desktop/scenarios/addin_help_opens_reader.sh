# F1 in the add-in opens the manual in Tarnview on the window's own page: in the template
# picker the reader is started (the built reader beside the add-in) on page 12, "New
# document from a template"; F1 in the data window then turns the running reader to
# page 6, "The main data window". Nothing reports a missing program, manual or page.
start_wordproc
wait_first_start
p=(-p "$WORDPROC_PID")

# Chooses an item of the "&Cardora" menu by mouse.
cardora() {
  click_widget "${p[@]}" -k action -n Cardora
  click_widget "${p[@]}" -k action -t "$1" -w '^$'
}
# The reader's process: the one of our programs whose main window is the reader's.
reader_pid() { widgets | awk -F'\t' '$2 == "window" && $3 ~ /TMainForm$/ { print $1; exit }' | grep .; }
# The page the reader shows, from its history box ("vexo://<book>|<page>").
reader_page() {
  widgets --pid "$1" | awk -F'\t' '$4 == "HistoryCombo" { print $5; exit }' | sed -n 's/.*|\([0-9]*\)$/\1/p'
}
page_is() { [ "$(reader_page "$1")" = "$2" ]; }
# The first line of the page's text, copied through the reader's Copy › Select all and
# Ctrl+C as a user would.
reader_text() {
  click_widget -p "$1" -k action -t Copy -w "Cardora Manual"
  click_widget -p "$1" -k action -t "Select all"
  keys ctrl+c
  sleep 0.3
  clipboard | head -n 1
}

# A company, so that the menu offers "Make document": made in the data window.
cardora Duruduz
wait_widget 15 "${p[@]}" -k window -c frmData >/dev/null || fail "the data window did not open"
click_widget -b 3 "${p[@]}" -n lst_Companies
click_widget "${p[@]}" -k action -t "New company"
click_widget "${p[@]}" -c QLineEdit -w "New Company Name" -i 0
keys ctrl+a
type_text "Acme BV"
click_widget "${p[@]}" -c QToolButton -t "Save and close" -w "New Company Name|Acme"
click_widget "${p[@]}" -c QToolButton -t Close -w Personal
wait_for 10 not find_widget "${p[@]}" -k window -c frmData >/dev/null || fail "Close left the data window open"

# F1 in the template picker starts the reader on the picker's page.
cardora "Make document"
wait_widget 10 "${p[@]}" -k window -c frmChooseTemplateInWord >/dev/null || fail "no template picker"
picker_active() { app_state "$WORDPROC_PID" | grep -q "active=addin::office::frmChooseTemplateInWord"; }
wait_for 5 picker_active || fail "the picker is not active: $(app_state "$WORDPROC_PID")"
keys F1
wait_for 20 reader_pid >/dev/null || fail "F1 in the template picker started no reader"
reader=$(reader_pid)
[ "$(readlink -f "/proc/$reader/exe")" = "$(readlink -f "$TARNVIEW")" ] || fail "the reader started is not the built tarnview"
wait_for 15 page_is "$reader" 12 || fail "the reader shows page $(reader_page "$reader"), not the picker's page 12"
wait_window "Cardora Manual" 10 >/dev/null || fail "no window captioned with the manual's title"
shot picker-help
[ "$(reader_text "$reader")" = "New document from a template" ] || fail "the reader's page reads \"$(clipboard | head -n 1)\""

# Back in the picker (a click on it), Escape closes it; F1 in the data window turns the
# running reader to page 6.
click_widget "${p[@]}" -k item -n lst_Templates -i 0
keys Escape
wait_for 10 not find_widget "${p[@]}" -k window -c frmChooseTemplateInWord >/dev/null || fail "Escape left the picker open"
cardora Duruduz
wait_widget 15 "${p[@]}" -k window -c frmData >/dev/null || fail "the data window did not open a second time"
click_widget "${p[@]}" -k item -n lst_Companies -t "Acme BV"
keys F1
wait_for 15 page_is "$reader" 6 || fail "F1 in the data window left the reader at page $(reader_page "$reader")"
[ "$(reader_pid)" = "$reader" ] || fail "a second reader was started instead of the running one turning its page"
shot data-window-help
[ "$(reader_text "$reader")" = "The main data window" ] || fail "the reader's page reads \"$(clipboard | head -n 1)\""

# Neither program reported anything missing (the reader writes to the word processor's
# output, its parent's).
if grep -i "missing\|not found\|cannot" "$OUT/wordproc.log"; then
  fail "a program reported something missing"
fi
for pid in "$WORDPROC_PID" "$reader"; do
  not find_widget -p "$pid" -k window -c QMessageBox >/dev/null || fail "a message box is open in process $pid"
done
