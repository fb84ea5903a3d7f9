/*
 * Lets the user edit a contact or a company in a column of text boxes and copies the result into a
 * shared record object, without writing to the database itself. RecordDialog builds the boxes and
 * handles toolbar, Escape and close box; the two derived dialogs supply loading, the name check
 * and the cancel mark. On load the record is read first, then PrepareNewRecordForm moves it into
 * the boxes. Boxes and record fields are matched purely by index, so label lists, field tables and
 * the fixed indexes in the code must change together.
 */
#include "addin/windows/maindata/record_dialogs.h"

#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolBar>

namespace addin {

namespace {

// PrepareNewRecordForm puts these names into the box of a new record and SaveFields refuses them,
// by exact comparison. Typing the same words in another case is accepted.
constexpr const char* kNewContactName = "New Duruduz Name";
constexpr const char* kNewCompanyName = "New Company Name";

// A box's text into a record setter, and a record getter into a box, by index.
template <class Record>
struct FieldAccess {
    // Pointers to member functions, so one loop can serve both record types.
    QString (Record::*get)() const;
    void (Record::*set)(const QString&);
};

using records::Company;
using records::Duruduz;

// The position in this table is the index in Text1. Entries 0 to 2 feed the composed name, and
// entry 3 is the full name that SaveFields checks.
const std::vector<FieldAccess<Duruduz>>& contactFields() {
    static const std::vector<FieldAccess<Duruduz>> fields = {
        {&Duruduz::strFirstName, &Duruduz::setStrFirstName},
        {&Duruduz::strMiddleName, &Duruduz::setStrMiddleName},
        {&Duruduz::strLastName, &Duruduz::setStrLastName},
        {&Duruduz::StrFullName, &Duruduz::setStrFullName},
        {&Duruduz::strAttentionOf, &Duruduz::setStrAttentionOf},
        {&Duruduz::StrSalutation, &Duruduz::setStrSalutation},
        {&Duruduz::strFunction, &Duruduz::setStrFunction},
        {&Duruduz::strDepartment, &Duruduz::setStrDepartment},
        {&Duruduz::strPhone, &Duruduz::setStrPhone},
        {&Duruduz::strMobile, &Duruduz::setStrMobile},
        {&Duruduz::strFax, &Duruduz::setStrFax},
        {&Duruduz::strEmail, &Duruduz::setStrEmail},
    };
    return fields;
}

// Same index rule as for contacts: entry 0 is the name that SaveFields checks, and entries 2 and 5
// are the ones the constructor limits in length.
const std::vector<FieldAccess<Company>>& companyFields() {
    static const std::vector<FieldAccess<Company>> fields = {
        {&Company::strBedrijfsnaam, &Company::setStrBedrijfsnaam},
        {&Company::strZakelijkAdres, &Company::setStrZakelijkAdres},
        {&Company::strZakelijkPostCode, &Company::setStrZakelijkPostCode},
        {&Company::strZakelijkPlaats, &Company::setStrZakelijkPlaats},
        {&Company::strPostAdres, &Company::setStrPostAdres},
        {&Company::strPostPostCode, &Company::setStrPostPostCode},
        {&Company::strPostPlaats, &Company::setStrPostPlaats},
        {&Company::strTelefoonNummer, &Company::setStrTelefoonNummer},
        {&Company::strFaxNummer, &Company::setStrFaxNummer},
        {&Company::strBtwNummer, &Company::setStrBtwNummer},
        {&Company::strDistrict, &Company::setStrDistrict},
        {&Company::strLand, &Company::setStrLand},
    };
    return fields;
}

// The table sets the number of steps, so there must be at least as many boxes as entries. Setting
// a box fires its textChanged as typing would.
template <class Record>
void fillBoxes(const std::vector<QLineEdit*>& boxes, const Record& record,
               const std::vector<FieldAccess<Record>>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) boxes[i]->setText((record.*fields[i].get)());
}

template <class Record>
void copyBoxes(const std::vector<QLineEdit*>& boxes, Record& record, const std::vector<FieldAccess<Record>>& fields) {
    for (size_t i = 0; i < fields.size(); ++i) (record.*fields[i].set)(boxes[i]->text());
}

// Callers pass either a message number or 0 with their own text. Selecting everything lets the
// next keystroke replace the refused name.
void refuseName(QLineEdit* box, qint16 id, const QString& text) {
    ShowTimedMessage(2000, id, 0, 0, 0, text);
    box->setFocus();
    box->selectAll();
}

}  // namespace

RecordDialog::RecordDialog(const char* name, const char* tag, const std::vector<int>& labelIds, QWidget* parent)
    : AddinForm(parent) {
    setObjectName(name);
    setProperty("Tag", tag);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setGeometry(0, 0, 420, 44);
    int top = 56;
    for (size_t i = 0; i < labelIds.size(); ++i) {
        auto* label = new QLabel(this);
        label->setObjectName("Label1");
        label->setProperty("Index", int(i));
        // The number is padded to three digits: 179 gives LBL_179, and 7 would give LBL_007.
        label->setProperty("Tag", QString("LBL_%1").arg(labelIds[i], 3, 10, QChar('0')));
        label->setGeometry(8, top, 130, 22);
        auto* box = new QLineEdit(this);
        box->setObjectName("Text1");
        box->setProperty("Index", int(i));
        box->setProperty("Tag", "TXT");
        box->setGeometry(144, top, 268, 22);
        label->setBuddy(box);
        Label1.push_back(label);
        Text1.push_back(box);
        // A row takes 24 pixels, 22 for the box and 2 as gap. Twelve rows move top from 56 to 344,
        // which makes the window 356 high.
        top += 360 / 15;
    }
    // Starting at 1 and looking back keeps the loop valid for an empty list too.
    for (size_t i = 1; i < Text1.size(); ++i) setTabOrder(Text1[i - 1], Text1[i]);
    setFixedSize(420, top + 12);
    watchFieldFocus(this);
}

// Does nothing if the toolbar is not there yet, so Form_Load calls it after SetupForm.
void RecordDialog::connectToolbar() {
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([this, action] { ToolbarClick(action->data().toString()); }); });
    }
}

// A refused save returns before Unload and leaves the dialog open with its text. Unknown keys are
// ignored.
void RecordDialog::ToolbarClick(const QString& key) {
    if (key == "SaveAndClose") {
        if (!SaveFields()) return;
    } else if (key == "DontSaveAndClose") {
        SetCancelled();
    } else {
        return;
    }
    Unload();
}

// Escape counts as handled even when escapeAsks declines or the user chooses to go on editing.
bool RecordDialog::Form_KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    if (escapeAsks(event->modifiers())) {
        qint32 style = kStyleDefaultButton2;
        if (AskQuestion(style, 156, 0, 0, 0, {}, false)) {
            SetCancelled();
            Unload();
        }
    }
    return true;
}

// Only the close box comes here (Escape is handled as a key): the edit is dropped.
void RecordDialog::CancelKey() {
    SetCancelled();
    Unload();
}

void RecordDialog::Form_Unload() {
    AnimateClose(this);
}

frmEditContact::frmEditContact(QWidget* parent)
    : RecordDialog("frmEditContact", "EDITCONTACT", {179, 180, 181, 306, 182, 183, 184, 185, 186, 187, 188, 189},
                   parent) {
    // Only the three name parts are watched. Box 3 is written by the handler and not watched, so
    // the handler does not trigger itself.
    for (int i = 0; i < 3; ++i) {
        connect(Text1[size_t(i)], &QLineEdit::textChanged, this, [this, i] { Text1_Change(i); });
    }
}

void frmEditContact::Form_Load() {
    SetupForm(this);
    connectToolbar();
    // The caller normally hands in the record; an own one is made if it did not, because
    // everything below dereferences it.
    if (!objContact) objContact = std::make_shared<Duruduz>();
    if (objContact->blnNewContact()) {
        objContact->Read_Empty_Contact_Into_Object();
        setWindowTitle(LoadResString(472));
    } else {
        objContact->Read_From_Recordset();
        setWindowTitle(LoadResString(472) + ": " + objContact->StrFullName());
    }
    PrepareNewRecordForm(this, objContact->blnNewContact());
}

// Each change to a name part composes the full name anew and overwrites what was typed into box 3
// by hand.
void frmEditContact::Text1_Change(int index) {
    if (index <= 2) {
        Text1[3]->setText(ComposeFullName(Text1[0]->text(), Text1[1]->text(), Text1[2]->text()));
    }
}

// The copy comes after the check, so a refused name leaves the record untouched.
bool frmEditContact::SaveFields() {
    const QString full = Text1[3]->text();
    if (full.trimmed().isEmpty() || full == kNewContactName) {
        refuseName(Text1[3], 0, LoadResString(306) + " ?");
        return false;
    }
    copyBoxes(Text1, *objContact, contactFields());
    return true;
}

// Marks the record only; its fields stay as they were loaded, since the boxes are copied on saving
// alone.
void frmEditContact::SetCancelled() {
    if (objContact) objContact->setBlnEditCancelled(true);
}

frmEditCompany::frmEditCompany(QWidget* parent)
    : RecordDialog("frmEditCompany", "EDITCOMPANY", {192, 193, 194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 305},
                   parent) {
    // The limit of nine characters also holds for text set by code, so it applies when the boxes
    // are filled from the record.
    Text1[2]->setMaxLength(9);
    Text1[5]->setMaxLength(9);
}

// The record must be read or emptied before the title and the boxes are taken from it.
void frmEditCompany::Form_Load() {
    SetupForm(this);
    connectToolbar();
    if (!objCompany) objCompany = std::make_shared<Company>();
    if (objCompany->blnNewCompany()) {
        objCompany->Read_Empty_Company_Into_Object();
    } else {
        objCompany->Read_From_Recordset();
    }
    setWindowTitle(objCompany->strBedrijfsnaam());
    PrepareNewRecordForm(this, objCompany->blnNewCompany());
}

bool frmEditCompany::SaveFields() {
    const QString name = Text1[0]->text();
    if (name.trimmed().isEmpty() || name == kNewCompanyName) {
        refuseName(Text1[0], 140, {});
        return false;
    }
    copyBoxes(Text1, *objCompany, companyFields());
    return true;
}

void frmEditCompany::SetCancelled() {
    if (objCompany) objCompany->setBlnEditCancelled(true);
}

// Chooses by the window's actual class; other windows are left alone. With isNew false the
// dialog's record must already be set, as it is dereferenced here.
void PrepareNewRecordForm(QWidget* window, bool isNew) {
    if (auto* contact = qobject_cast<frmEditContact*>(window)) {
        if (isNew) {
            // Clearing comes first: emptying a name part recomposes box 3 and would wipe out a
            // placeholder set earlier.
            for (QLineEdit* box : contact->Text1) box->clear();
            contact->Text1[3]->setText(kNewContactName);
        } else {
            fillBoxes(contact->Text1, *contact->objContact, contactFields());
            // The name boxes rewrote the full name as they were filled; the stored one stays.
            contact->Text1[3]->setText(contact->objContact->StrFullName());
        }
    } else if (auto* company = qobject_cast<frmEditCompany*>(window)) {
        if (isNew) {
            for (QLineEdit* box : company->Text1) box->clear();
            company->Text1[0]->setText(kNewCompanyName);
        } else {
            fillBoxes(company->Text1, *company->objCompany, companyFields());
        }
    }
}

}  // namespace addin
