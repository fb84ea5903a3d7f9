# A new user's first letter, by mouse, on a fresh data set: the "&Cardora" menu dismissed
# with Escape, then its data window, where a company and a contact are added, linked and
# made active; "Make document" lists the starter template and makes a letter for them;
# closing the letter opens the filing window, which files it in the company's history.
# Then the data window again, where a second contact is added, and File › Exit ends the
# word processor while the data window is open. Outcomes are read with sqlite3 and
# python-docx.
start_wordproc
wait_first_start
db=$(find "$XDG_DATA_HOME" -name '*.sqlite' | head -n 1)
[ -n "$db" ] || fail "no database made"
sql() { sqlite3 -cmd '.timeout 3000' "$db" "$1"; }
p=(-p "$WORDPROC_PID")

# Chooses an item of the "&Cardora" menu by mouse.
cardora() {
  click_widget "${p[@]}" -k action -n Cardora
  click_widget "${p[@]}" -k action -t "$1" -w '^$'
}
# Types into the index-th text field of the window whose caption matches.
field() { # caption-regex index text
  click_widget "${p[@]}" -c QLineEdit -w "$1" -i "$2"
  keys ctrl+a
  type_text "$3"
}
# A contact through the contacts list's right-button menu and its dialog.
new_contact() { # first last [salutation]
  click_widget -b 3 "${p[@]}" -n lst_Contacts
  click_widget "${p[@]}" -k action -t "New contact"
  wait_widget 10 "${p[@]}" -k window -c frmEditContact >/dev/null || fail "no contact dialog for $1 $2"
  field Modify 0 "$1"
  field Modify 2 "$2"
  [ -z "${3:-}" ] || field Modify 5 "$3"
  click_widget "${p[@]}" -c QToolButton -t "Save and close" -w Modify
  expect_sql "select count(*) from Contacts where Fullname = '$1 $2'" 1 "the contact $1 $2 typed into its dialog is not in the database"
}
# Waits until a statement gives the expected answer.
sql_is() { [ "$(sql "$1")" = "$2" ]; }
expect_sql() { # statement expected message
  wait_for 10 sql_is "$1" "$2" || fail "$3 (sqlite3: $(sql "$1"))"
}

log "first start over"
# The menu, dismissed with Escape: it leaves nothing blocked.
click_widget "${p[@]}" -k action -n Cardora
wait_widget 10 "${p[@]}" -k action -t Duruduz -w '^$' >/dev/null || fail "the Cardora menu did not open"
keys Escape
wait_for 10 not find_widget "${p[@]}" -k action -t Duruduz -w '^$' >/dev/null || fail "Escape left the Cardora menu open"
expect_contains "$(app_state "$WORDPROC_PID")" "modal=- popup=-" "the dismissed menu left a modal window"

log "menu dismissed"
# The data window: a company and a contact, each through its dialog.
cardora Duruduz
wait_widget 15 "${p[@]}" -k window -c frmData >/dev/null || fail "the data window did not open after the menu was used"
click_widget -b 3 "${p[@]}" -n lst_Companies
click_widget "${p[@]}" -k action -t "New company"
wait_widget 10 "${p[@]}" -k window -c frmEditCompany >/dev/null || fail "no company dialog"
field "New Company Name" 0 "Acme BV"
field "New Company Name|Acme" 1 "Main Street 1"
click_widget "${p[@]}" -c QToolButton -t "Save and close" -w "New Company Name|Acme"
expect_sql "select Bedrijfsnaam || '|' || ZakelijkAdres from Companies" "Acme BV|Main Street 1" \
  "the company typed into its dialog is not in the database"
new_contact Eva Berg "Ms Berg"
# Linked (Enter in the contacts list with the company selected), then made the active pair
# (Enter on the company's contact).
click_widget "${p[@]}" -k item -n lst_Companies -t "Acme BV"
click_widget "${p[@]}" -k item -n lst_Contacts -t "Eva Berg"
keys Return
click_widget "${p[@]}" -k item -n lst_Company_Contacts -t "Eva Berg"
keys Return
wait_window "Acme BV \(Eva Berg\)" 10 >/dev/null || fail "Eva Berg of Acme BV did not become the active pair"
click_widget "${p[@]}" -c QToolButton -t Close -w Personal
wait_for 10 not find_widget "${p[@]}" -k window -c frmData >/dev/null || fail "Close left the data window open"

log "company and contact added"
# A letter from the starter template that a fresh data set has.
cardora "Make document"
wait_widget 10 "${p[@]}" -k window -c frmChooseTemplateInWord >/dev/null ||
  fail "Make document showed no template picker on a fresh data set"
shot template-picker
click_widget "${p[@]}" -k item -n lst_Templates -t "Fax cover"
keys Return
wait_for 15 not find_widget "${p[@]}" -k window -c frmChooseTemplateInWord >/dev/null || fail "the picker stayed"
letter=$(find "$HOME" -iname 'MERGEDOCUMENT1.DOC' | head -n 1)
[ -n "$letter" ] || fail "no letter was saved"
wait_widget 10 "${p[@]}" -c QTextEdit -n Document -e >/dev/null || fail "the letter does not show"
shot letter

log "letter made"
# File › Close: the filing window, a description, "Append to history".
click_widget "${p[@]}" -k action -t File
click_widget "${p[@]}" -k action -t Close
wait_widget 10 "${p[@]}" -k window -c frmHistory >/dev/null || fail "closing the letter opened no filing window"
click_widget "${p[@]}" -n Txt_Description
keys ctrl+a
type_text "First fax to Eva"
shot filing
click_widget "${p[@]}" -c QToolButton -t "Append to history" -w History
wait_for 10 not find_widget "${p[@]}" -k window -c frmHistory >/dev/null || fail "the filing window stayed"
expect_sql "select Description || '|' || Contact_Id || '|' || Company_Id || '|' || Template_Id from DocumentHistory" \
  "First fax to Eva|1|1|2" "the letter's history row is not as filed"
filed=$(sql "select Location from DocumentHistory")
[ -f "$filed" ] || fail "the filed letter is not at its history row's location $filed"
/usr/bin/python3 - "$filed" <<'EOF' || fail "the filed letter is not the merged fax cover"
import re, sys, zipfile
import docx
path = sys.argv[1]
text = "\n".join(p.text for p in docx.Document(path).paragraphs)
assert "Acme BV" in text and "Eva Berg" in text, text
assert "\u00ab" not in text, text
props = zipfile.ZipFile(path).read("docProps/custom.xml").decode()
filed = re.search(r'name="Db Filed".*?<vt:lpwstr>(.*?)</vt:lpwstr>', props, re.S)
assert filed and filed.group(1) == "Yes", props
EOF

log "letter filed"
# The data window again, from the menu that now offers the company's history too: a
# second contact by mouse.
click_widget "${p[@]}" -k action -n Cardora
wait_widget 10 "${p[@]}" -k action -t History -w '^$' >/dev/null || fail "the menu offers no history after filing"
click_widget "${p[@]}" -k action -t Duruduz -w '^$'
wait_widget 15 "${p[@]}" -k window -c frmData >/dev/null || fail "the data window did not open a second time"
new_contact Jan Smit
shot second-contact

log "second contact added"
# File › Exit with the data window open ends the program.
click_widget "${p[@]}" -k action -t File
click_widget "${p[@]}" -k action -t "Exit"
wait_for 15 not running "$WORDPROC_PID" || fail "File › Exit left the word processor running"
