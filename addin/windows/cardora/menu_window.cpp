/*
 * Builds the add-in's popup menu and carries out the command picked from it. ShowMainMenu starts a
 * modal show, during which Form_Activate fills, trims and drops down the popup; a click arrives in
 * MainMenu_Click, which unloads the window and then runs the command. The history window leaves
 * its choice in the current company as an action number and a file, and runHistory acts on them
 * after that window is gone. Documents, records and the connection come from the shared
 * publieken() state, so a command works on whatever is current when it runs.
 */
#include "addin/windows/cardora/menu_window.h"

#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "addin/office/mailings/mailings.h"
#include "addin/office/picker/template_picker.h"
#include "addin/office/sending/send_mail.h"
#include "addin/office/templates/template_fields.h"
#include "addin/windows/emaildata/email_data.h"
#include "addin/windows/history/history_window.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace addin {

using platform::wordproc::Application;
using platform::wordproc::Document;

namespace {

// An inch is 1440 twips and, at 96 dots per inch, 96 pixels: 1440 / 96 = 15. Divisions by it are
// integral, so 640 twips become 42 pixels and 40 become 2.
constexpr int kTwipsPerPixel = 15;

Application* wordApp() {
    return publieken().WordApp.data();
}

// Null without an application, so callers test the answer before using it.
Document* activeDocument() {
    Application* app = wordApp();
    return app ? app->activeDocument() : nullptr;
}

void showFailure(const std::exception& error) {
    platform::dialogs::error(messageTitle(), QString::fromUtf8(error.what()));
}

// Looks at the current user's rows only. The table name goes into the statement as given; the
// callers pass literals.
bool rowsExist(const QString& table) {
    platform::ado::Recordset rows = publieken().AdoConnection->execute(
        "Select * from " + table + " where user_Id = " + QString::number(publieken().CurrentUserId));
    // A recordset stands before its first and after its last row at the same time only when it is
    // empty.
    return !(rows.bof() && rows.eof());
}

void notAvailable(const QString& what) {
    ShowTimedMessage(2000, 0, 0, 0, 0, what + " is not available here");
}

}  // namespace

frmMenu::frmMenu(QWidget* parent) : AddinForm(parent) {
    setObjectName("frmMenu");
    setProperty("Tag", "HOOFDMENU");
    // Only the popup shows: the window is a frameless speck without opacity.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    setWindowOpacity(0.0);
    resize(1, 1);
    picSideBar = new QLabel(this);
    picSideBar->setObjectName("picSideBar");
    picSideBar->setFixedWidth(21);
    picSideBar->setFont(QFont("DejaVu Sans", 7, QFont::Bold));
    // A child that is not explicitly hidden would appear together with its window.
    picSideBar->hide();
}

// Defined here, where PopupMenu is a complete type: the header only declares it, and unique_ptr
// needs the full type to delete it.
frmMenu::~frmMenu() = default;

void frmMenu::Form_Activate() {
    // A close box in the history window must not repeat the previous show's action.
    publieken().CurrentCompany->setIntActionToPerform(0);
    // Built anew at each activation, because items are taken out below and must be able to return
    // when another contact or document is current.
    MainMenu = std::make_unique<PopupMenu>();
    MainMenu->setOwner(this);
    connect(MainMenu.get(), &PopupMenu::clicked, this,
            [this](const QString& key) { guarded([this, key] { MainMenu_Click(key); }); });
    // The menu has to be set up before the following steps can remove items from it.
    SetupForm(this, {MainMenu.get()});
    UpdateActionAvailability(*publieken().CurrentContact, *publieken().CurrentCompany, *MainMenu, false);
    // Sending belongs to documents the add-in produced.
    const Document* document = activeDocument();
    // No document and a document without the company property are treated alike: both lose the
    // sending item.
    if (!document || !document->customProperty(office::kCompanyIdProperty)) {
        MainMenu->remove(MainMenu->find("Versturen"));
    }
    // showAt returns after the chosen command has run, and the window may have been destroyed by
    // then. The guarded pointer tells whether members may still be touched.
    const QPointer<frmMenu> self(this);
    // Under the "&Cardora" button where the word processor shows it; else at the window's
    // own place below the menu bar's corner.
    move(kLeftTwips / kTwipsPerPixel, kTopTwips / kTwipsPerPixel);
    const QPoint under = ButtonDropPoint(QStringLiteral("Cardora"));
    // showAt takes a point relative to this window, so the move must come first. With the window
    // at (2, 42) and a drop point of (300, 224) the popup goes to (298, 182). A null drop point
    // means the window's own corner.
    const QPoint at = under.isNull() ? QPoint(0, 0) : mapFromGlobal(under);
    MainMenu->showAt(at.x(), at.y());
    // A clicked item has already called Unload() by this point, so the loaded() test further down
    // catches the case where nothing was chosen.
    if (!self) return;
    if (publieken().DiagnosticMessages) platform::dialogs::information(messageTitle(), "Activating !");
    // Nothing chosen: the popup has closed itself; the window goes.
    if (loaded()) Unload();
}

// Keys decide, not captions: the item shown as "Make document" has the key "Maak document". An
// unknown key runs no command but still unloads the window and refreshes the caption.
void frmMenu::MainMenu_Click(const QString& key) {
    // Done before the command, so that Form_Activate finds the window unloaded when showAt
    // returns.
    Unload();
    if (key == "Maak document") {
        if (TemplatesExist()) {
            office::frmChooseTemplateInWord picker(this);
            runModal(picker);
        }
    } else if (key == "Maak mailing") {
        if (!MailingsExist()) {
            ShowTimedMessage(2000, 267, 0, 0, 0, QString());
        } else {
            office::frmChooseMailingFromWord picker(this);
            picker.ShowModal();
            // Read while the picker is still loaded. A cancelled picker counts as 0, which the
            // test for 1 or more turns away.
            qint32 chosen = picker.MailingCancelled ? 0 : picker.ChosenMailingId;
            picker.Unload();
            if (chosen >= 1) office::ExecuteMailing(chosen);
        }
    } else if (key == "Geschiedenis") {
        runHistory();
    } else if (key == "Fax" || key == "Email" || key == "EmailAttm") {
        sendCommand(key);
    } else if (key == "Printer") {
        try {
            if (Application* app = wordApp()) app->printOut();
        } catch (const std::exception& error) {
            showFailure(error);
        }
    } else if (key == "Duruduz") {
        // The data window is reached through a replaceable function; while none is installed, the
        // user gets a message instead.
        if (office::mailingServices().showDataWindow) {
            office::mailingServices().showDataWindow(this);
        } else {
            notAvailable("Duruduz");
        }
    }
    UpdateMainCaption();
}

void frmMenu::runHistory() {
    records::Company& company = *publieken().CurrentCompany;
    if (!company.blnDocumentHistory()) {
        ShowTimedMessage(2000, 239, 0, 0, 0, QString());
        return;
    }
    {
        // The inner block ends the history window's life before the chosen action opens, sends or
        // prints a document.
        frmHistoryTotal history(this);
        // Loading without showing is enough to learn NoDocuments, so an empty history never
        // appears on the screen.
        history.LoadForm();
        if (history.NoDocuments) {
            history.Unload();
        } else {
            history.ShowModal();
        }
    }
    // Form_Activate set this to 0, so closing the history without a choice leaves 0 and nothing
    // happens. 1 opens, 2 faxes, 3 mails the text, 4 mails an attachment and 5 prints.
    const qint16 action = company.IntActionToPerform();
    if (action < 1 || action > 5) return;
    Application* app = wordApp();
    if (!app) return;
    const QString file = company.strDocumentForMerge();
    try {
        // Read-only just for action 1. Faxing and mailing may save the document, and both skip
        // that when it is read-only.
        Document* document = app->openDocument(file, action == 1);
        if (action == 1) {
            // The bookmark is optional; without it the document is simply opened and the selection
            // stays where it is.
            if (const auto start = document->bookmarkRange(office::kStartTyping)) {
                document->selection().setRange(start->start, start->end);
            }
        } else if (action == 2) {
            // Takes the active document, so it counts on openDocument having made the opened file
            // active. The e-mail branch does the same.
            FaxActiveDocument();
        } else if (action == 3 || action == 4) {
            EmailActiveDocument(action == 4);
        } else {
            app->printOut(document);
        }
    } catch (const std::exception& error) {
        showFailure(error);
    }
}

void frmMenu::sendCommand(const QString& key) {
    if (!activeDocument()) return;
    const QString madeFor = DocumentMadeForText();
    if (!madeFor.isEmpty()) {
        qint32 style = 0;
        // The question is message 345, the made-for line and message 346. Any refusal returns
        // before a fax or e-mail step has begun.
        if (!AskQuestion(style, 345, 0, 0, 0, madeFor + "\r\n" + LoadResString(346) + " ?", true)) return;
    }
    try {
        if (key == "Fax") {
            FaxActiveDocument();
        } else {
            // MainMenu_Click passes "Fax", "Email" or "EmailAttm", so here the key is one of the
            // two e-mail kinds.
            EmailActiveDocument(key == "EmailAttm");
        }
    } catch (const std::exception& error) {
        showFailure(error);
    }
}

QString frmMenu::DocumentMadeForText() {
    const Document* document = activeDocument();
    if (!document) return {};
    const auto property = document->customProperty(office::kContactIdProperty);
    if (!property) return {};  // not made by the add-in: not another contact's document
    const qint64 madeFor = property->value.toLongLong();
    // Example: made for contact 5 while 4 is current, so contact 5 is looked up and the answer
    // becomes "Document was made for <Jan Smit>". With 5 current the answer is empty.
    if (madeFor == publieken().CurrentContact->Contact_Id()) return {};
    platform::ado::Recordset row = publieken().AdoConnection->execute(
        "select Fullname from Contacts where Contact_Id = " + QString::number(madeFor));
    QString name = QStringLiteral("?");
    if (!(row.bof() && row.eof())) {
        row.moveFirst();
        name = row["FullName"].toString();
    }
    return LoadResString(347) + " <" + name + ">";
}

bool frmMenu::TemplatesExist() {
    // Rows marked deleted count too.
    if (rowsExist("Template_definition")) return true;
    ShowTimedMessage(2000, 234, 0, 0, 0, "(Templates)");
    return false;
}

// Silent on its own: MainMenu_Click shows the message when the answer is false, whereas
// TemplatesExist shows its own.
bool frmMenu::MailingsExist() {
    return rowsExist("Mailing_definition");
}

void frmMenu::FaxActiveDocument() {
    if (modRegistry().FaxInstalled != "Yes") return;
    Document* document = activeDocument();
    if (!document) return;
    const Publieken& state = publieken();
    bool scheduled = false;
    if (state.IsWindowsNT) {
        // Sets which button is preselected: unless scheduling is switched on in the settings, the
        // second one.
        qint32 style = modRegistry().FaxSchedule == "Yes" ? 0 : kStyleDefaultButton2;
        scheduled = AskQuestion(style, 464, 0, 0, 0, QString(), true);
    }
    const records::Duruduz& contact = *state.CurrentContact;
    const records::Company& company = *state.CurrentCompany;
    QString number;
    // With a contact, its own valid fax number comes first and strFaxNumberForMerge is the
    // fallback. Contact id 0 means there is no contact, and then the company's number is used if
    // valid.
    if (contact.Contact_Id() != 0) {
        number = contact.blnValid_Fax() ? contact.strFax() : contact.strFaxNumberForMerge();
    } else if (company.blnValid_Fax()) {
        number = company.strFaxNummer();
    }
    // Without a number nothing is sent: a fax with no number cannot arrive.
    if (number.trimmed().isEmpty()) {
        ShowTimedMessage(2000, 455, 0, 0, 0, company.strBedrijfsnaam() + "\r\n" + contact.StrFullName());
        return;
    }
    duruduz::SendEntry entry;
    entry.faxNumber = number;
    entry.fullName = contact.Contact_Id() != 0 ? contact.StrFullName() : QString();
    entry.companyName = company.strBedrijfsnaam();
    entry.companyId = company.lng_Company_Id();
    entry.documentPath = document->fullName();
    // The entry carries a path, not the document, so pending edits must be on disk before the
    // service reads the file. A read-only document is passed on as it is.
    if (!document->readOnly()) document->save();
    const office::MailingServices& services = office::mailingServices();
    if (state.IsWindowsNT) {
        if (!services.faxMergeDocument) return notAvailable("Faxing");
        // An empty answer means success; any other text is shown as the error.
        const QString failure = services.faxMergeDocument(entry, scheduled);
        if (!failure.isEmpty()) platform::dialogs::error(messageTitle(), failure);
    } else {
        if (!services.sendDocumentAsFax) return notAvailable("Faxing");
        services.sendDocumentAsFax();
    }
}

void frmMenu::EmailActiveDocument(bool asAttachment) {
    Document* document = activeDocument();
    // Decides now whether the sent mark will be written after the mail has been handed over.
    if (!document) return;
    // A document the add-in did not produce has no "Db SentAsEmail" to keep.
    const bool produced = document->customProperty(office::kSentAsEmail).has_value();
    const records::Duruduz& contact = *publieken().CurrentContact;
    if (!contact.blnValid_Email()) {
        ShowTimedMessage(1000, 431, 0, 0, 0, QString());
        return;
    }
    duruduz::SendEntry entry;
    entry.emailAddress = contact.strEmail();
    entry.fullName = contact.StrFullName();
    entry.companyName = publieken().CurrentCompany->strBedrijfsnaam();
    entry.documentPath = document->fullName();
    QStringList extraFiles;
    {
        frmEmailData dialog(this);
        // When the document itself becomes the message text, just the subject is asked; an
        // attachment also needs a body.
        dialog.SubjectOnly = !asAttachment;
        dialog.ShowModal();
        if (dialog.Cancelled) {
            dialog.Unload();
            return;
        }
        entry.subject = dialog.txt_Subject->text();
        // Blank or spaces only counts as empty and gets the default text; anything else goes out
        // exactly as typed.
        if (entry.subject.trimmed().isEmpty()) entry.subject = LoadResString(248);
        if (asAttachment) {
            entry.body = dialog.txt_Body->toPlainText();
            if (entry.body.trimmed().isEmpty()) entry.body = LoadResString(249);
        }
        // Copied out before the dialog is unloaded, as the mail is sent after the dialog is gone.
        if (dialog.HasAttachments) extraFiles = dialog.AttachmentFiles;
        dialog.Unload();
    }
    duruduz::SendDocumentAsEmailMessage(entry, asAttachment, false, extraFiles);
    if (produced) {
        // Asked before the property is set, since setting it changes the document.
        const bool wasSaved = document->saved();
        document->setCustomProperty(
            {office::kSentAsEmail, platform::wordproc::PropertyType::String, QStringLiteral("Yes"), false});
        // Saves just the mark: if the user had unsaved edits, they are not written on their behalf
        // and the mark waits for their own save. A document without a file on disk is not saved
        // either.
        if (wasSaved && !document->readOnly() && QFileInfo::exists(document->fullName())) document->save();
    }
}

void ShowMainMenu() {
    // get() creates and loads the window if there is none, so the button works again after each
    // unload.
    DefaultInstance<frmMenu>::get().ShowModal();
}

}  // namespace addin
