/*
 * Turns a mailing definition into letters and one joined document. A run reads the definition and
 * its members, opens a copy of the template for each contact found and merges contact and company
 * fields into it. Standard letters go straight into the builder and are closed; the other kinds
 * are saved to a temporary folder, handed one by one to the sender while active, closed, and
 * joined from their files. A member that cannot be sent is logged and the run goes on. RunTraces
 * cleans up in its destructor, so it must exist before the first letter is opened.
 */
#include "addin/office/mailings/mailings.h"

#include "addin/core/db/database.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "addin/office/templates/documents.h"
#include "addin/office/templates/template_fields.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <map>
#include <memory>
#include <optional>

namespace addin::office {

using duruduz::SendEntry;
using platform::wordproc::Application;
using platform::wordproc::Document;
using platform::wordproc::DocumentError;
using platform::wordproc::Selection;

namespace {

const QString kBitware = QStringLiteral("BITWARE");
const QString kControl = QStringLiteral("Control");

// The folder goes by OwnUserId, whereas mailings and log lines go by CurrentUserId. With
// UserDocumentsFolder "/docs" and OwnUserId 3 it is "/docs/3", without a slash at the end, so
// callers add their own.
QString ownDocumentsFolder() {
    return modRegistry().UserDocumentsFolder + "/" + QString::number(publieken().OwnUserId);
}

platform::ado::Connection& database() {
    if (!publieken().AdoConnection) throw DocumentError(QStringLiteral("the add-in has no database connection"));
    return *publieken().AdoConnection;
}

void logLine(const QString& text) {
    duruduz::WriteLog(database(), publieken().CurrentUserId, text, false, 1);
}

QString twoDigits(int value) {
    return (value < 10 ? QStringLiteral("0") : QString()) + QString::number(value);
}

// Compares addresses only and never reads through the pointer. The word processor counts its
// documents from 1.
bool isOpen(Application& app, const Document* document) {
    for (int i = 1; i <= app.documentCount(); ++i) {
        if (app.document(i) == document) return true;
    }
    return false;
}

// A QPointer turns null when its document is deleted, and isOpen skips one the word processor no
// longer lists. Unlike the destructor below, this lets a failed close reach the caller.
void closeMerges(Application& app, const std::vector<QPointer<Document>>& merges) {
    for (const QPointer<Document>& letter : merges) {
        if (letter && isOpen(app, letter)) app.closeDocument(letter, Application::DoNotSaveChanges);
    }
}

// What a run must put back however it ends: its merge documents closed, its temporary
// folder gone (QTemporaryDir), the fax queue going again and the caption as it was.
struct RunTraces {
    RunTraces(Application& application, const QString& savedCaption) : app(application), caption(savedCaption) {}
    RunTraces(const RunTraces&) = delete;
    RunTraces& operator=(const RunTraces&) = delete;

    Application& app;
    QString caption;
    // The body of the destructor runs before the members are destroyed, so the letters are closed
    // before QTemporaryDir removes the files under them.
    QTemporaryDir folder{QDir::tempPath() + "/duruduz-mailing-XXXXXX"};
    std::vector<QPointer<Document>> merges;
    int faxChannel = 0;
    bool faxesPaused = false;

    // The flag drops before the DDE calls, so a call that throws is not repeated by the
    // destructor. Calling this twice, or when nothing was paused, does nothing more.
    void resumeFaxes() {
        if (faxesPaused) {
            faxesPaused = false;
            app.ddeExecute(faxChannel, QStringLiteral("ActivateFaxes"));
            app.ddeTerminate(faxChannel);
            faxChannel = 0;
        }
    }
    // Closing and resuming catch their own exceptions: one leaving a destructor ends the program,
    // and a letter that fails to close must not keep the queue or the caption from being restored.
    ~RunTraces() {
        for (const QPointer<Document>& document : merges) {
            if (document && isOpen(app, document)) {
                try {
                    app.closeDocument(document, Application::DoNotSaveChanges);
                } catch (const std::exception&) {
                    // already going; nothing else to put back
                }
            }
        }
        try {
            resumeFaxes();
        } catch (const std::exception&) {
            // the fax program is gone; its queue is not ours to keep
        }
        app.setCaption(caption);
    }
};

// One member of a mailing: the contact, when its row still exists, and its company.
struct Member {
    // Kept apart from the contact so that the log can name a member whose contact row is gone.
    qint32 contactId = 0;
    std::optional<records::Duruduz> contact;
    records::Company company;
};

// The members in the mailing's order with their contacts and companies, read in three
// statements for the whole mailing rather than several per member. As a single contact's
// read does, a contact with several company links takes the first link.
std::vector<Member> readMembers(qint32 mailingId, qint32 userId) {
    const QString mailing = QString::number(mailingId);
    std::vector<Member> members;
    {
        platform::ado::Recordset rs = database().execute(
            "SELECT Mailing_Definition.Mailing_Id, RelationContactsAndMailing.Contact_Id "
            "FROM Mailing_Definition INNER JOIN RelationContactsAndMailing "
            "ON Mailing_Definition.Mailing_Id = RelationContactsAndMailing.Mailing_Id "
            "WHERE (((Mailing_Definition.User_Id)=" +
            QString::number(userId) + ")) and Mailing_Definition.mailing_Id = " + mailing +
            " order by RelationContactsAndMailing.Id");
        if (!(rs.bof() && rs.eof())) {
            // One entry per membership row: a contact listed twice gets two letters, in the order
            // of the relation's Id.
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) members.push_back({rs["Contact_Id"].toInt(), {}, {}});
        }
    }
    if (members.empty()) return members;

    std::map<qint32, records::Duruduz> contacts;
    {
        platform::ado::Recordset rs = database().execute(
            "SELECT Contacts.* FROM RelationContactsAndMailing INNER JOIN Contacts "
            "ON RelationContactsAndMailing.Contact_Id = Contacts.Contact_Id "
            "WHERE RelationContactsAndMailing.Mailing_Id = " +
            mailing);
        if (!(rs.bof() && rs.eof())) {
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const qint32 id = rs["Contact_Id"].toInt();
                // The join repeats a contact for each membership row; the first row is enough.
                if (contacts.count(id)) continue;
                records::Duruduz& contact = contacts[id];
                contact.setContact_Id(id);
                contact.Read_From_Row(rs);
                contact.Read_Company_Link(nullptr);
            }
        }
    }
    std::map<qint32, records::Company> companies;  // by contact
    {
        platform::ado::Recordset rs = database().execute(
            "SELECT RelationContactsAndCompanies.Contact_Id AS Member_Contact_Id, Companies.* "
            "FROM RelationContactsAndMailing INNER JOIN RelationContactsAndCompanies "
            "ON RelationContactsAndMailing.Contact_Id = RelationContactsAndCompanies.Contact_Id "
            "INNER JOIN Companies ON RelationContactsAndCompanies.Company_Id = Companies.Company_Id "
            "WHERE RelationContactsAndMailing.Mailing_Id = " +
            mailing + " order by RelationContactsAndCompanies.Id");
        if (!(rs.bof() && rs.eof())) {
            for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
                const qint32 id = rs["Member_Contact_Id"].toInt();
                const auto contact = contacts.find(id);
                // Rows arrive by link Id and only the first per contact counts: with link 5 to
                // company 9 and link 8 to company 2, company 9 is taken. The contact's link and
                // the company come from the same row, so they agree.
                if (contact == contacts.end() || companies.count(id)) continue;
                contact->second.Read_Company_Link(&rs);
                companies[id].Read_From_Row(rs);
            }
        }
    }
    for (Member& member : members) {
        if (const auto contact = contacts.find(member.contactId); contact != contacts.end()) {
            // Copied, not moved, because another member may hold the same contact id.
            member.contact = contact->second;
        }
        if (const auto company = companies.find(member.contactId); company != companies.end()) {
            member.company = company->second;
        }
    }
    return members;
}

}  // namespace

QString MailingKindName(qint16 kind) {
    switch (kind) {
        case KindStandard:
            return QStringLiteral("Standard");
        case KindFax:
            return QStringLiteral("Fax");
        case KindEmail:
            return QStringLiteral("Email");
        case KindEmailAttachment:
            return QStringLiteral("Email with attachment");
        default:
            return {};
    }
}

MailingServices& mailingServices() {
    static MailingServices services;
    return services;
}

// The recipient is checked first, so a contact without a number gets string 455 even where no fax
// sender is installed. Exceptions from a sender become the member's error text, which lets a run
// carry on with the next entry.
QString SendDocumentAsEmail(const SendEntry& entry, qint16 kind, bool silent) {
    const auto failure = [&](const QString& cause) {
        return entry.fullName + " - (" + entry.companyName + ") " + cause;
    };
    switch (kind) {
        case KindFax:
            if (entry.faxNumber.isEmpty()) return failure(LoadResString(455));
            if (!mailingServices().faxMergeDocument) return failure(QStringLiteral("faxing is not available"));
            try {
                return mailingServices().faxMergeDocument(entry, modRegistry().FaxSchedule == "Yes");
            } catch (const std::exception& error) {
                return failure(QString::fromUtf8(error.what()));
            }
        case KindEmail:
        case KindEmailAttachment:
            if (!entry.validEmail) return failure(LoadResString(456));
            try {
                duruduz::SendDocumentAsEmailMessage(entry, kind == KindEmailAttachment, silent);
            } catch (const std::exception& error) {
                return failure(QString::fromUtf8(error.what()));
            }
            return {};
        default:
            return {};
    }
}

QString MailingDocumentName() {
    return ownDocumentsFolder() + "/Mailing.doc";
}

// Starts from one empty paragraph and takes its full path at once, so that finish() can look for
// an open document of the same name before saving.
MailingDocumentBuilder::MailingDocumentBuilder()
    : joined_(Document::fromPackage(Document::packageWithBody(QStringLiteral("<w:p/>")),
                                    QFileInfo(MailingDocumentName()).absoluteFilePath())) {
    joined_->setPageSize(platform::wordproc::localePageSize());
}

MailingDocumentBuilder::~MailingDocumentBuilder() = default;

// Three letters get two breaks: with count_ at 0 none is made, at 1 and 2 one each. The end is
// looked up again afterwards because the break moves it.
int MailingDocumentBuilder::nextPosition() {
    if (!joined_) throw DocumentError(QStringLiteral("the mailing document is finished already"));
    Selection& end = joined_->selection();
    if (count_ > 0) {
        end.goToLine(Selection::GoToLast);
        joined_->insertPageBreak(end.start());
    }
    end.goToLine(Selection::GoToLast);
    return end.start();
}

void MailingDocumentBuilder::append(const Document& letter) {
    // The joined letters are laid out on the first letter's paper.
    if (count_ == 0 && letter.pageSize()) joined_->setPageSize(*letter.pageSize());
    joined_->insertDocument(letter, nextPosition());
    ++count_;
}

void MailingDocumentBuilder::appendFile(const QString& path) {
    // Counted and deleted only after insertFile returns: a file that cannot be read throws here
    // and stays on disk.
    joined_->insertFile(path, nextPosition());
    ++count_;
    QFile::remove(path);
}

// Works once: joined_ is handed to the word processor and becomes null, after which this method
// and nextPosition() throw. The returned pointer does not own the document.
Document* MailingDocumentBuilder::finish() {
    if (!joined_) throw DocumentError(QStringLiteral("the mailing document is finished already"));
    Application& app = word();
    const QString target = joined_->fullName();
    // An earlier run's result still open would hide the new one under the same name.
    for (int i = app.documentCount(); i >= 1; --i) {
        // Counted downwards, since closing a document shifts the numbers of those after it.
        if (app.document(i)->fullName() == target) app.closeDocument(app.document(i), Application::DoNotSaveChanges);
    }
    QDir().mkpath(ownDocumentsFolder());
    Document* mailing = app.addDocument(std::move(joined_));
    try {
        mailing->selection().goToLine(Selection::GoToFirst);
        mailing->setViewType(Document::kViewPrintLayout);
        mailing->saveAs(target);
    } catch (...) {
        if (isOpen(app, mailing)) app.closeDocument(mailing, Application::DoNotSaveChanges);
        throw;
    }
    return mailing;
}

Document* BuildMailingDocument(const QStringList& mergeDocuments) {
    MailingDocumentBuilder builder;
    for (const QString& path : mergeDocuments) builder.appendFile(path);
    return builder.finish();
}

void ExecuteMailing(qint32& mailingId) {
    Application& app = word();
    Publieken& state = publieken();
    // Read before the first caption change; RunTraces or the early return below puts it back.
    const QString caption = app.caption();
    app.ddeTerminateAll();
    app.setCaption(LoadResString(271));

    qint16 kind = KindNone;
    QString mailingName;
    QString subject;
    QString body;
    qint32 templateId = 0;
    {
        platform::ado::Recordset rs =
            database().execute("Select * from Mailing_Definition where Mailing_Id = " + QString::number(mailingId) +
                               " and USER_ID = " + QString::number(state.CurrentUserId));
        // Without a row the kind stays KindNone; readMembers filters on the same mailing and user,
        // so it finds no members either and no document is made.
        if (!(rs.bof() && rs.eof())) {
            rs.moveFirst();
            const char* columns[] = {"Standard", "Fax", "Email", "Email_attm"};
            for (qint16 k = 0; k < 4 && kind == KindNone; ++k) {
                // The first true column wins: with Fax and Email both true, the match comes at k =
                // 1 and gives 2, KindFax. With no column true, letters are still made and joined
                // but not sent.
                if (rs[columns[k]].toBool()) kind = qint16(k + 1);
            }
            if (kind == KindEmail || kind == KindEmailAttachment) subject = rs["EmailSubject"].toString();
            if (kind == KindEmailAttachment) body = duruduz::ReadMemoField(rs["EmailBody"]);
            templateId = rs["Template_Id"].toInt();
            mailingName = rs["Mailing_Name"].toString();
        }
    }
    const qint32 topic =
        duruduz::WriteLog(database(), state.CurrentUserId, QStringLiteral("Mailing executed"), true, 0);
    logLine("Which mailing: " + mailingName + ": (" + MailingKindName(kind) + ")");

    // Tested before CloseAllDocuments, so a refused fax mailing leaves the user's open letters
    // alone.
    if (modRegistry().FaxInstalled == "No" && kind == KindFax) {
        const QString refused = LoadResString(268) + " / " + LoadResString(270);
        app.setCaption(refused);
        logLine(refused);
        ShowTimedMessage(2000, 268, 270, 0, 0, QString());
        return;
    }
    // Letters the user had open go first; unsaved work is asked about, and No stops here.
    if (!CloseAllDocuments()) {
        // RunTraces does not exist yet, so the caption is put back by hand.
        app.setCaption(caption);
        return;
    }

    // From here on every way out goes through this destructor. It stands outside the try block, so
    // it still holds the letters and the folder while an error is being reported.
    RunTraces run(app, caption);
    bool hadErrors = false;
    try {
        if (!run.folder.isValid()) {
            throw DocumentError(
                QStringLiteral("no temporary folder for the merge documents: %1").arg(run.folder.errorString()));
        }
        app.setCaption(LoadResString(272) + " / " + LoadResString(273));
        const QString templateFile = QFileInfo(TemplateFileName(templateId)).absoluteFilePath();
        const std::vector<Member> members = readMembers(mailingId, state.CurrentUserId);

        if (kind == KindFax) {
            if (!state.IsWindowsNT) {
                if (mailingServices().selectFaxPrinter) mailingServices().selectFaxPrinter();
                run.faxChannel = app.ddeInitiate(kBitware, kControl);
                app.ddeExecute(run.faxChannel, QStringLiteral("PauseFaxes"));
                // Set last, so that resumeFaxes() acts only on a queue that PauseFaxes was sent
                // to.
                run.faxesPaused = true;
            } else {
                const FaxWindowTimes& window = modRegistry().FaxWindow;
                logLine("Faxes scheduled for: " + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")) + " " +
                        twoDigits(window.StartHour) + ":" + twoDigits(window.StartMinute));
            }
        }

        std::vector<SendEntry> entries;
        qint32 count = 0;
        // The template is read once, when the first letter is made; each letter is a copy.
        std::unique_ptr<Document> templateDocument;
        std::optional<MailingDocumentBuilder> joining;
        // Filled for a standard mailing only, and tested below to tell the two routes apart.
        if (kind == KindStandard) joining.emplace();
        for (const Member& member : members) {
            // A missing contact uses up no letter number and does not stop the others.
            if (!member.contact) {
                logLine(QStringLiteral("Contact %1 no longer exists: no letter made").arg(member.contactId));
                hadErrors = true;
                continue;
            }
            const records::Duruduz& contact = *member.contact;
            const records::Company& company = member.company;
            // Opened only for a contact that exists, so a mailing whose contacts are all gone
            // never needs the template file.
            if (!templateDocument) templateDocument = Document::open(templateFile);
            Document* letter = app.openCopy(*templateDocument);
            // Noted before the merge, so that a letter whose merge throws is closed too.
            run.merges.emplace_back(letter);
            letter->selection().homeKey();
            MergeContactFields(contact.Contact_Id() == 0, contact);
            letter->selection().homeKey();
            MergeCompanyFields(company.lng_Company_Id() == 0, company);
            FinishMerge();
            // The 32768th letter raises this after it has been made; it is in run.merges already
            // and gets closed. No letter has been sent by then, because sending starts after this
            // loop.
            if (++count > 32767) throw DocumentError(QStringLiteral("a mailing holds at most 32767 letters"));
            // The letters of the other kinds are sent from a file.
            if (!joining) {
                letter->saveAs(DocumentFileName(run.folder.path(), "MERGEDOCUMENT" + QString::number(count), true));
            }

            SendEntry entry;
            // A valid fax of the contact's own counts also when no company is linked.
            entry.faxNumber = contact.blnValid_Fax() ? contact.strFax() : contact.strFaxNumberForMerge();
            entry.fullName = contact.StrFullName();
            entry.companyName = contact.lngCompany_Id() > 0 ? company.strBedrijfsnaam() : QString();
            entry.companyId = company.lng_Company_Id();
            entry.validEmail = contact.blnValid_Email();
            entry.emailAddress = contact.strEmail();
            entry.subject = subject;
            entry.body = body;
            entry.documentPath = letter->fullName();
            entries.push_back(entry);
            // A standard mailing's letter is joined as it stands and closed, so that no more
            // than one letter is open at a time.
            if (joining) {
                joining->append(*letter);
                app.closeDocument(letter, Application::DoNotSaveChanges);
            }
        }

        // Sending waits until all letters exist, so a template or merge that fails stops the run
        // before the first one goes out.
        if (kind != KindStandard) {
            for (SendEntry& entry : entries) {
                for (const QPointer<Document>& letter : run.merges) {
                    // The senders work on the active document, so the entry's own letter is
                    // brought forward first.
                    if (letter && letter->fullName() == entry.documentPath) app.activate(letter);
                }
                entry.errorText = SendDocumentAsEmail(entry, kind, true);
                if (!entry.errorText.isEmpty()) {
                    logLine(entry.errorText);
                    hadErrors = true;
                }
                // Closed without saving; the file written earlier stays for the joining below.
                app.closeDocument(app.activeDocument(), Application::DoNotSaveChanges);
            }
        }
        // The other kinds' letters were sent from their files; those are joined. A standard
        // mailing's letters were joined as they were made.
        closeMerges(app, run.merges);
        app.setCaption(LoadResString(280));
        // With no letters made neither branch runs and an earlier "Mailing.doc" stays as it was.
        if (joining && joining->count() > 0) {
            joining->finish();
        } else if (count > 0) {
            QStringList files;
            for (const SendEntry& entry : entries) files.append(entry.documentPath);
            BuildMailingDocument(files);
        }
        // Done inside the try block so that a failure here is reported; the destructor then finds
        // the flag cleared.
        run.resumeFaxes();
    } catch (const std::exception& error) {
        const QString message = error.what() ? QString::fromUtf8(error.what()) : QString();
        try {
            logLine("Error: " + message);
        } catch (const std::exception&) {
            // the database itself failed; the message below still names the cause
        }
        platform::dialogs::error(messageTitle(), LoadResString(270) + ":\n" + message);
        return;
    }

    if (!hadErrors) {
        logLine(QStringLiteral("No errors"));
    } else {
        qint32 style = 0;
        if (AskQuestion(style, 465, 0, 0, 0, QString(), true) && mailingServices().showLogTopic) {
            mailingServices().showLogTopic(topic);
        }
    }
}

}  // namespace addin::office
