# In the word processor with the add-in: a mailing makes "Mailing.doc" in the user's
# documents folder; the data set is backed up and restored from the maintenance window.
# "Mailing.doc" is still there, unchanged, after the restore, and the next letter, made
# and filed by the user, lands in the history of the restored company (its new id).
#
# Set-up: the first start makes the database, its tables and the personal folders, and
# stores company 1 as the active one (its default) and the row of the personal starter
# template "2.doc" ("Fax cover"). The other rows this scenario needs (a company with id 1
# and its contact, a standard mailing of that template with the contact as its member) are
# written with sqlite3 before the second start: making them through the dialogs is not what
# this scenario tests.

# The word processor has no modal window or pop-up open.
idle() { [[ "$(app_state "$WORDPROC_PID")" == "modal=- popup=-"* ]]; }
# The modal window on top has that object name and nothing pops up over it (a timed message
# swallows clicks while it shows).
modal_is() { [[ "$(app_state "$WORDPROC_PID")" == "modal="*":$1 popup=-"* ]]; }
# Answers a message box whose text matches a regular expression with a button.
answer() { # text-regex button
  wait_widget 20 -p "$WORDPROC_PID" -n qt_msgbox_label -T "$1" >/dev/null || fail "no message box \"$1\""
  click_widget -p "$WORDPROC_PID" -c QPushButton -t "$2" -w "$(box_caption)"
}
box_caption() { widgets --pid "$WORDPROC_PID" | awk -F'\t' '$2 == "window" && $3 == "QMessageBox" { print "^" $5 "$"; exit }'; }
# What sqlite3 prints for statements on the data set.
sql() { sqlite3 "$db" "$1"; }
docx_text() { /usr/bin/python3 -c 'import docx, sys; print("\n".join(p.text for p in docx.Document(sys.argv[1]).paragraphs))' "$1"; }

# ---- first start: the data set is made; File › Exit ends it
start_wordproc
wait_widget 30 -p "$WORDPROC_PID" -k window -c HostWindow >/dev/null || fail "the word processor shows no window"
wait_for 30 idle || fail "the first start left a window open: $(app_state "$WORDPROC_PID")"
click_widget -p "$WORDPROC_PID" -k action -t File
click_widget -p "$WORDPROC_PID" -k action -t Exit
wait_for 20 not running "$WORDPROC_PID" || fail "File › Exit did not end the word processor"

db=$(find "$XDG_DATA_HOME" -name '*.sqlite' | head -n 1)
[ -n "$db" ] || fail "no database made by the first start"
user=$(sql "select User_Id from User_Definition")
personal="$XDG_DATA_HOME/carrow-tessel/Personal"
documents="$personal/Documents/$user"
[ -f "$personal/Templates/$user/2.doc" ] || fail "the first start gave no personal starter template"
template=$(sql "select Template_Id from Template_Definition where Template_Name = 'Fax cover'")
[ "$template" = 2 ] || fail "the first start wrote no row for the starter template 2.doc (found \"$template\")"
sql "insert into Companies (Company_Id, Bedrijfsnaam, Contact_Id, User_Id) values (1, 'Harbour Lights Ltd', 1, $user);
     insert into Contacts (Contact_Id, FirstName, LastName, Fullname, Company_Id, User_Id)
       values (1, 'Eva', 'Berg', 'Eva Berg', 1, $user);
     insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (1, 1);
     insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, Standard, User_Id)
       values (1, $template, 'Spring news', 1, $user);
     insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (1, 1);"

# ---- second start: the company is active (the main window's caption names it)
start_wordproc
wait_widget 30 -p "$WORDPROC_PID" -k window -c HostWindow -T "^Harbour Lights Ltd" >/dev/null ||
  fail "the company written before the start is not the active one"
wait_for 20 idle || fail "the start left a window open: $(app_state "$WORDPROC_PID")"

# ---- the mailing: "&Cardora" › "Execute mailing", a double click on the mailing
click_widget -p "$WORDPROC_PID" -k action -n Cardora
click_widget -p "$WORDPROC_PID" -k action -t "Execute mailing"
rect=$(wait_widget 10 -p "$WORDPROC_PID" -k item -n lst_Mailings -t "Spring news") || fail "the picker lists no mailing"
set -- $rect
double_click_at $(($1 + $3 / 2)) $(($2 + $4 / 2))
wait_for 20 test -s "$documents/Mailing.doc" || fail "the mailing made no Mailing.doc in $documents"
wait_for 20 idle || fail "the mailing left a window open"
shot mailing-done
letters=$(docx_text "$documents/Mailing.doc")
expect_contains "$letters" "Company: Harbour Lights Ltd" "Mailing.doc holds no letter for the member's company"
expect_contains "$letters" "Eva Berg" "Mailing.doc holds no letter for the member"
mailing_sum=$(md5sum <"$documents/Mailing.doc")

# ---- the maintenance window: "&Cardora" › "Duruduz", then Options › "Data maintenance"
open_maintenance() {
  click_widget -p "$WORDPROC_PID" -k action -n Cardora
  click_widget -p "$WORDPROC_PID" -k action -t Duruduz
  click_widget -p "$WORDPROC_PID" -c QToolButton -t Options -w " / Personal$"
  click_widget -p "$WORDPROC_PID" -k action -t "Data maintenance"
  wait_widget 10 -p "$WORDPROC_PID" -k window -c frmDataMaintenance >/dev/null || fail "no maintenance window"
  # "No backups present" shows for a second first.
  wait_for 10 modal_is frmDataMaintenance || fail "the maintenance window does not take input"
}
open_maintenance
click_widget -p "$WORDPROC_PID" -c QToolButton -t Backup -w "Data maintenance$"
click_widget -p "$WORDPROC_PID" -k action -t "Start backup" -e
answer "Create backup" Yes
answer "View logfile" No
wait_for 10 modal_is frmDataMaintenance || fail "the backup left a window open"
set_name=$(ls "$personal/Backups/$user")
[ -f "$personal/Backups/$user/$set_name/manifest.txt" ] || fail "no backup set written (found: $set_name)"
old_company=$(sql "select Company_Id from Companies where Bedrijfsnaam = 'Harbour Lights Ltd' and User_Id = $user")
shot backup-done

# ---- the restore of that set
click_widget -p "$WORDPROC_PID" -k item -n lst_Backups -t "$set_name"
click_widget -p "$WORDPROC_PID" -c QToolButton -t Backup -w "Data maintenance$"
click_widget -p "$WORDPROC_PID" -k action -T "^Start restore" -e
answer "Start restore" Yes
# The contacts were written with sqlite3, so the mail client holds no copies of them: the
# restore says so and makes them from the table.
wait_widget 30 -p "$WORDPROC_PID" -n qt_msgbox_label -T "contains no items|View logfile" >/dev/null ||
  fail "the restore did not end"
if find_widget -p "$WORDPROC_PID" -n qt_msgbox_label -T "contains no items" >/dev/null; then
  answer "contains no items" OK
fi
answer "View logfile" No
shot restore-done
click_widget -p "$WORDPROC_PID" -c QToolButton -t Close -w "Data maintenance$"
# The data window closes itself after a restore.
wait_for 10 not find_widget -p "$WORDPROC_PID" -k window -c frmData || fail "the data window stayed after the restore"
wait_for 10 idle || fail "a window is left open after the restore: $(app_state "$WORDPROC_PID")"

[ -f "$documents/Mailing.doc" ] || fail "the restore deleted Mailing.doc from $documents"
[ "$(md5sum <"$documents/Mailing.doc")" = "$mailing_sum" ] || fail "the restore changed Mailing.doc"
new_company=$(sql "select Company_Id from Companies where Bedrijfsnaam = 'Harbour Lights Ltd' and User_Id = $user")
[ -n "$new_company" ] || fail "the restore did not bring the company back"
[ "$new_company" != "$old_company" ] || fail "the restore kept the company's id $old_company (nothing renumbered)"
shot after-restore

# ---- the next letter: "&Cardora" › "Make document", Enter in the picker, File › Close
# and filed with a description and Ctrl+S
click_widget -p "$WORDPROC_PID" -k action -n Cardora
click_widget -p "$WORDPROC_PID" -k action -t "Make document"
wait_widget 10 -p "$WORDPROC_PID" -k item -n lst_Templates -t "Fax cover" >/dev/null || fail "the picker lists no template"
keys Return
wait_widget 20 -p "$WORDPROC_PID" -n Document -T "Company: Harbour Lights Ltd" >/dev/null ||
  fail "no letter for the active company was made"
wait_for 10 idle || fail "making the letter left a window open"
click_widget -p "$WORDPROC_PID" -k action -t File
click_widget -p "$WORDPROC_PID" -k action -t Close
wait_widget 10 -p "$WORDPROC_PID" -n Txt_Description >/dev/null || fail "closing the letter opened no filing window"
shot filing-window
company_label=$(widgets --pid "$WORDPROC_PID" | awk -F'\t' '$4 == "lbl_Company" { print $5; exit }')
[ "$company_label" = "Harbour Lights Ltd" ] ||
  fail "the filing window names the company \"$company_label\", not the restored one"
type_text "Letter after the restore"
keys ctrl+s
wait_for 10 test "$(sql "select count(*) from DocumentHistory where Description = 'Letter after the restore'")" = 1 ||
  fail "the letter was not filed"
filed_company=$(sql "select Company_Id from DocumentHistory where Description = 'Letter after the restore'")
[ "$filed_company" = "$new_company" ] ||
  fail "the letter was filed under company id $filed_company, not the restored company's $new_company"
filed_contact=$(sql "select Contact_Id from DocumentHistory where Description = 'Letter after the restore'")
[ "$filed_contact" = "$(sql "select Contact_Id from Contacts where Fullname = 'Eva Berg' and User_Id = $user")" ] ||
  fail "the letter was filed under contact id $filed_contact, not the restored contact's"
named=$(sql "select c.Bedrijfsnaam from DocumentHistory h join Companies c on c.Company_Id = h.Company_Id
             and c.User_Id = h.User_Id and not c.Deleted where h.Description = 'Letter after the restore'")
[ "$named" = "Harbour Lights Ltd" ] || fail "the history row names the company \"$named\""
filed=$(sql "select Location from DocumentHistory where Description = 'Letter after the restore'")
[ -f "$filed" ] || fail "the filed letter is not at $filed"
expect_contains "$(docx_text "$filed")" "Company: Harbour Lights Ltd" "the filed letter is not the company's"
[ -f "$documents/Mailing.doc" ] || fail "Mailing.doc went after the restore"
shot filed
