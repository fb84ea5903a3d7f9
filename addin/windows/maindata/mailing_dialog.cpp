/*
 * Edits one mailing definition and writes it to Mailing_Definition by SQL text built from the
 * controls. Form_Load fills the template list and then the boxes, from defaults for a new mailing
 * or from the stored row for an existing one. Each change of kind runs through showKind, and the
 * save button follows two conditions that updateSaveButton joins: a chosen template and a name not
 * yet refused. A save passes the name check, runs the insert or update, and only then sets the
 * outcome members and hides the window. The callers' input members must be set before Form_Load
 * runs.
 */
#include "addin/windows/maindata/mailing_dialog.h"

#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/ado.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace addin {

namespace {

// Must stay in upper case: the name check upper-cases what was typed before comparing.
constexpr const char* kPlaceholder = "NEW MAILING NAME";

// The connection is shared with the rest of the program and must be set before the first call;
// nothing here opens or closes it.
platform::ado::Connection& db() {
    return *publieken().AdoConnection;
}

QString boolean(bool value) {
    return value ? "True" : "False";
}

// Adds the outer quotes around what SqlQuote returns. Text values go into the statements through
// here, while numbers and booleans go in bare.
QString quoted(const QString& text) {
    return "'" + duruduz::SqlQuote(text) + "'";
}

}  // namespace

frmEditMailing::frmEditMailing(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmEditMailing");
    setProperty("Tag", "EDITMAILING");
    setFixedSize(460, 420);
    picToolbar = new QWidget(this);
    picToolbar->setObjectName("picToolbar");
    picToolbar->setGeometry(0, 0, 460, 44);

    auto label = [this](const char* tag, QRect place) {
        auto* l = new QLabel(this);
        l->setProperty("Tag", tag);
        l->setGeometry(place);
        return l;
    };
    label("LBL_307", {8, 56, 100, 22});
    txt_MailingName = new QLineEdit(this);
    txt_MailingName->setObjectName("txt_MailingName");
    txt_MailingName->setProperty("Tag", "TXT");
    txt_MailingName->setGeometry(112, 56, 340, 22);
    label("LBL_308", {8, 84, 100, 22});
    cbo_Templates = new QComboBox(this);
    cbo_Templates->setObjectName("cbo_Templates");
    cbo_Templates->setProperty("Tag", "LST");
    cbo_Templates->setGeometry(112, 84, 340, 24);

    Frame_Type = new QGroupBox("[ Type mailing ]", this);
    Frame_Type->setObjectName("Frame_Type");
    Frame_Type->setGeometry(8, 116, 444, 56);
    auto* kinds = new QHBoxLayout(Frame_Type);
    opt_standard = new QRadioButton(LoadResString(261), Frame_Type);
    opt_Fax = new QRadioButton("Fax", Frame_Type);
    opt_email = new QRadioButton("Email", Frame_Type);
    opt_Email_Attm = new QRadioButton("Email (attm)", Frame_Type);
    for (QRadioButton* option : {opt_standard, opt_Fax, opt_email, opt_Email_Attm}) {
        kinds->addWidget(option);
        // A change of kind makes two buttons emit toggled, the one losing its check and the one
        // gaining it; acting only on the second runs showKind once.
        connect(option, &QRadioButton::toggled, this, [this](bool on) {
            if (on) guarded([this] { showKind(); });
        });
    }
    lblSubject = label("LBL_248", {8, 180, 100, 22});
    lblSubject->setObjectName("Label2");
    txt_Subject = new QLineEdit(this);
    txt_Subject->setObjectName("txt_Subject");
    txt_Subject->setProperty("Tag", "TXT");
    txt_Subject->setGeometry(112, 180, 340, 22);
    lblBody = label("LBL_249", {8, 208, 100, 22});
    lblBody->setObjectName("Label2");
    txt_Body = new QPlainTextEdit(this);
    txt_Body->setObjectName("txt_Body");
    txt_Body->setProperty("Tag", "TXT");
    txt_Body->setGeometry(112, 208, 340, 200);
    txt_Body->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // This check fires toggled and so showKind, which touches the subject and body controls; it
    // has to come after they are created.
    opt_standard->setChecked(true);

    // textEdited reports typing only, so the setText in Form_Load does not pass here. Any edit
    // lifts an earlier refusal, and the name is checked again at the next save.
    connect(txt_MailingName, &QLineEdit::textEdited, this, [this] {
        nameRefused_ = false;
        updateSaveButton();
    });
    connect(cbo_Templates, &QComboBox::currentIndexChanged, this, [this] { updateSaveButton(); });
    watchFieldFocus(this);
}

// The boxes outlive this part of the window while it is destroyed; their last signals
// must not reach it.
frmEditMailing::~frmEditMailing() {
    for (QObject* control : {static_cast<QObject*>(cbo_Templates), static_cast<QObject*>(txt_MailingName),
                             static_cast<QObject*>(opt_standard), static_cast<QObject*>(opt_Fax),
                             static_cast<QObject*>(opt_email), static_cast<QObject*>(opt_Email_Attm)}) {
        control->disconnect(this);
    }
}

void frmEditMailing::Form_Load() {
    // While this is set, showKind leaves the focus alone. Both ways out of the method reset it.
    blnLoading = true;
    blnNoTemplates = false;
    SetupForm(this);
    // The constructor makes no toolbar, so it is looked up only after SetupForm. Each action
    // carries its key as data.
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([this, action] { ToolbarClick(action->data().toString()); }); });
    }
    txt_Subject->setText(LoadResString(248));
    txt_Body->setPlainText(LoadResString(249));
    // Without a template there is nothing to attach a mailing to. The flag is only noted here;
    // Form_Activate tells the user and hides the window.
    if (!FillTemplateCombo()) {
        blnNoTemplates = true;
        blnLoading = false;
        return;
    }
    txt_MailingName->setText(strMailingName);
    qint32 templateId = 0;
    if (blnNewMailing) {
        // Two blanks replace the default body. If they are left, InsertMailing trims them to
        // nothing and stores "Bodytext".
        txt_Body->setPlainText("  ");
        cbo_Templates->setCurrentIndex(0);
    } else {
        platform::ado::Recordset rows =
            db().execute("Select * from Mailing_Definition where Mailing_Id = " + QString::number(lngMailingId));
        if (!rows.eof()) {
            templateId = rows["Template_Id"].toInt();
            txt_Subject->setText(duruduz::ReadMemoField(rows["EmailSubject"]));
            // The whole body, as typed: line breaks and blanks are the user's.
            txt_Body->setPlainText(duruduz::ReadMemoField(rows["EmailBody"]));
            // The first flag set wins, in the order Email_Attm, Email, Fax; a row with both Email
            // and Fax set opens as e-mail. With none of them set the kind is standard, whatever
            // the Standard column holds.
            if (rows["Email_Attm"].toBool()) {
                opt_Email_Attm->setChecked(true);
            } else if (rows["Email"].toBool()) {
                opt_email->setChecked(true);
            } else if (rows["Fax"].toBool()) {
                opt_Fax->setChecked(true);
            } else {
                opt_standard->setChecked(true);
            }
        }
        rows.close();
        // findData gives -1 when the mailing's template is not in the list, for example because it
        // was marked deleted. The box then shows no choice and saving stays disabled until one is
        // made.
        cbo_Templates->setCurrentIndex(cbo_Templates->findData(templateId));
    }
    showKind();
    // Called outright because currentIndexChanged stays silent when the index set is the one the
    // box already had.
    updateSaveButton();
    blnLoading = false;
}

// Hiding instead of unloading keeps blnNoTemplates readable for the caller. The fax button is only
// greyed outside Windows NT: a stored fax mailing keeps its check.
void frmEditMailing::Form_Activate() {
    if (blnNoTemplates) {
        ShowTimedMessage(2000, 158, 162, 0, 0, {});
        AnimateClose(this);
        Hide();
        return;
    }
    txt_MailingName->setFocus();
    opt_Fax->setEnabled(publieken().IsWindowsNT);
}

// Lists the current user's templates that are not deleted, with Template_Id as item data, which
// the insert and update read back. False means the list came out empty.
bool frmEditMailing::FillTemplateCombo() {
    cbo_Templates->clear();
    platform::ado::Recordset rows =
        db().execute("Select * from Template_Definition Where User_ID = " + QString::number(publieken().CurrentUserId) +
                     " and not deleted order by Template_Name");
    for (; !rows.eof(); rows.moveNext()) {
        cbo_Templates->addItem(rows["Template_Name"].toString(), rows["Template_Id"].toInt());
    }
    rows.close();
    return cbo_Templates->count() > 0;
}

// Plain e-mail shows the subject, e-mail with attachment shows subject and body, the other kinds
// show neither. Hidden boxes keep their text, and it is still written on saving.
void frmEditMailing::showKind() {
    const bool subject = opt_email->isChecked() || opt_Email_Attm->isChecked();
    const bool body = opt_Email_Attm->isChecked();
    txt_Subject->setVisible(subject);
    lblSubject->setVisible(subject);
    txt_Body->setVisible(body);
    lblBody->setVisible(body);
    if (subject && !blnLoading) txt_Subject->setFocus();
}

// Only the first action that is not a separator is switched, so the button for leaving without
// saving stays usable.
void frmEditMailing::setSaveEnabled(bool enabled) {
    if (auto* toolbar = findChild<QToolBar*>("Toolbar1")) {
        const auto actions = toolbar->actions();
        for (QAction* action : actions) {
            if (!action->isSeparator()) {
                action->setEnabled(enabled);  // the first button is the save button
                break;
            }
        }
    }
}

// Saving needs a template: a mailing whose template was deleted shows none chosen.
void frmEditMailing::updateSaveButton() {
    setSaveEnabled(!nameRefused_ && cbo_Templates->currentIndex() >= 0);
}

// Looks among the current user's mailings only. Leaving out oldName lets a mailing keep its own
// name: with "Spring" as both names the query asks for = 'Spring' and <> 'Spring' and finds no
// row. An empty oldName drops that condition.
bool frmEditMailing::MailingNameExists(const QString& name, const QString& oldName) const {
    const QString user = QString::number(publieken().CurrentUserId);
    QString sql = "Select Mailing_Name from Mailing_Definition where Mailing_Name = " + quoted(name.trimmed());
    if (!oldName.isEmpty()) sql += " and Mailing_Name <> " + quoted(oldName.trimmed());
    sql += " and User_Id = " + user;
    platform::ado::Recordset rows = db().execute(sql);
    return !rows.eof();
}

// Message 161 stands for a name already in use, 160 for an empty one or the untouched placeholder.
// For a new mailing " New mailing name" is trimmed and upper-cased, matches the placeholder and is
// refused; an existing mailing is not held to that test.
bool frmEditMailing::ValidateMailingName() {
    const QString name = txt_MailingName->text().trimmed();
    qint16 refusal = 0;
    if (MailingNameExists(name, blnNewMailing ? QString() : strMailingName)) {
        refusal = 161;
    } else if (name.isEmpty() || (blnNewMailing && name.toUpper() == kPlaceholder)) {
        refusal = 160;
    }
    if (refusal == 0) {
        nameRefused_ = false;
        updateSaveButton();
        return true;
    }
    ShowTimedMessage(2000, refusal, 0, 0, 0, {});
    nameRefused_ = true;
    updateSaveButton();
    txt_MailingName->setFocus();
    return false;
}

void frmEditMailing::ToolbarClick(const QString& key) {
    if (key == "SaveAndClose") {
        if (cbo_Templates->currentIndex() < 0 || !ValidateMailingName()) {
            return;  // the dialog stays open with what was typed
        }
        // The outcome members are set after the statement has run, so an exception from the
        // database skips both them and the hiding of the window.
        if (blnNewMailing) {
            InsertMailing();
            blnNewCancelled = false;
        } else {
            UpdateMailing();
            blnChangeCancelled = false;
            strSavedMailingName = txt_MailingName->text().trimmed();
        }
    } else if (key == "DontSaveAndClose") {
        (blnNewMailing ? blnNewCancelled : blnChangeCancelled) = true;
    } else {
        return;
    }
    finish();
}

void frmEditMailing::finish() {
    AnimateClose(this);
    Hide();
}

// A subject or body of blanks only is replaced by a fixed word; other text is stored untrimmed.
// The new row's id and its trimmed name are left in the out members for the caller.
void frmEditMailing::InsertMailing() {
    const QString name = txt_MailingName->text().trimmed();
    const QString subject = txt_Subject->text().trimmed().isEmpty() ? "Subject" : txt_Subject->text();
    const QString body = txt_Body->toPlainText().trimmed().isEmpty() ? "Bodytext" : txt_Body->toPlainText();
    const QString sql =
        "Insert Into Mailing_definition (Template_Id,Mailing_Name,Standard,Fax,Email,Email_Attm,"
        "EmailSubject,EmailBody,User_Id) Values(" +
        QString::number(cbo_Templates->currentData().toInt()) + "," + quoted(name) + "," +
        boolean(opt_standard->isChecked()) + "," + boolean(opt_Fax->isChecked()) + "," +
        boolean(opt_email->isChecked()) + "," + boolean(opt_Email_Attm->isChecked()) + "," + quoted(subject) + "," +
        quoted(body) + "," + QString::number(publieken().CurrentUserId) + ")";
    lngNewMailingId = duruduz::InsertAndNumber(db(), sql, "Mailing_Definition", "Mailing_Id");
    strSavedMailingName = name;
}

// Unlike the insert, this stores a blank subject or body as it is. The four kind columns are all
// rewritten, and since the radio buttons exclude each other exactly one becomes True. The User_Id
// condition keeps other users' rows unchanged.
void frmEditMailing::UpdateMailing() {
    const QString sql =
        "Update Mailing_Definition Set Mailing_Name = " + quoted(txt_MailingName->text().trimmed()) +
        ",Template_Id = " + QString::number(cbo_Templates->currentData().toInt()) +
        ", Standard = " + boolean(opt_standard->isChecked()) + ", Fax = " + boolean(opt_Fax->isChecked()) +
        ", Email = " + boolean(opt_email->isChecked()) + ", Email_Attm = " + boolean(opt_Email_Attm->isChecked()) +
        ", Emailsubject = " + quoted(txt_Subject->text()) + ", Emailbody = " + quoted(txt_Body->toPlainText()) +
        " where User_Id = " + QString::number(publieken().CurrentUserId) +
        " and Mailing_Id = " + QString::number(lngMailingId);
    db().execute(sql);
}

// Escape is consumed in every case: with Alt held nothing happens, otherwise the user is asked
// first. Both cancel flags are set, so the caller finds the answer in whichever one it reads.
bool frmEditMailing::Form_KeyDown(QKeyEvent* event) {
    if (event->key() != Qt::Key_Escape) return false;
    if (!(event->modifiers() & Qt::AltModifier)) {
        qint32 style = kStyleDefaultButton2;
        if (AskQuestion(style, 156, 0, 0, 0, {}, false)) {
            blnNewCancelled = true;
            blnChangeCancelled = true;
            finish();
        }
    }
    return true;
}

// The close box drops the edit.
void frmEditMailing::CancelKey() {
    blnNewCancelled = true;
    blnChangeCancelled = true;
    finish();
}

}  // namespace addin
