#pragma once
// Mailings: one letter per member of a mailing made from the mailing's template, sent by
// fax or e-mail when the mailing's kind asks for it, and all of them joined into one
// document "Mailing.doc" in the user's documents folder. Progress shows in the word
// processor's caption; what the run did goes to the log under the topic "Mailing
// executed".

#include "addin/office/sending/send_mail.h"
#include "addin/windows/base/form.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class QListWidget;

namespace platform::wordproc {
class Document;
}

namespace addin::office {

// The kinds of mailing, as the first true column of standard, Fax, Email, Email_attm.
enum MailingKind : qint16 { KindNone = 0, KindStandard = 1, KindFax = 2, KindEmail = 3, KindEmailAttachment = 4 };
// "Standard", "Fax", "Email", "Email with attachment"; "" for anything else.
QString MailingKindName(qint16 kind);

// What mailings and the menu window use of windows and senders that live elsewhere:
// the fax senders, the log viewer and the main data window. The add-in installs them
// at start-up; unset, a fax reports that faxing is not available, the log is not
// offered and the data window does not open.
struct MailingServices {
    // Faxes the active document through the fax service to entry.faxNumber (Windows NT);
    // `scheduled`: within the cheap-rate window. Answers the error text ("" when sent), or
    // throws, and the mailing names the member with the cause.
    std::function<QString(const duruduz::SendEntry& entry, bool scheduled)> faxMergeDocument;
    // Faxes the active document to the current contact through the fax program.
    std::function<void()> sendDocumentAsFax;
    // Makes the fax printer the active printer (systems other than Windows NT).
    std::function<void()> selectFaxPrinter;
    // Shows the log viewer modally on one topic.
    std::function<void(qint32 topicId)> showLogTopic;
    // Shows the main data window modally.
    std::function<void(QWidget* owner)> showDataWindow;
};
MailingServices& mailingServices();

// Sends the active document, which is the merge document of `entry`, as the kind asks:
// answers "" when it went (or the kind sends nothing) or the error text "full name -
// (company) cause".
QString SendDocumentAsEmail(const duruduz::SendEntry& entry, qint16 kind, bool silent);

// Makes "Mailing.doc" in the user's own documents folder (an older one is overwritten)
// holding the given documents in order, a page break between two, deletes each inserted
// file, and leaves it open and active with the cursor at its start. A file that cannot
// be inserted raises platform::wordproc::DocumentError naming it.
platform::wordproc::Document* BuildMailingDocument(const QStringList& mergeDocuments);
// Joins letters into "Mailing.doc" one at a time as a run makes them, in memory: a page
// break between two letters, no letter kept open or saved for it. finish() closes an
// older "Mailing.doc" left open, adds the joined document to the word processor, saves
// it in the user's own documents folder and leaves it active with the cursor at its
// start; until then an older file stays as it was, and a failed save leaves it so.
class MailingDocumentBuilder {
public:
    MailingDocumentBuilder();
    ~MailingDocumentBuilder();
    MailingDocumentBuilder(const MailingDocumentBuilder&) = delete;
    MailingDocumentBuilder& operator=(const MailingDocumentBuilder&) = delete;

    // The letter's text as it stands, unsaved changes included.
    void append(const platform::wordproc::Document& letter);
    // A letter's file, deleted once it is in; one that cannot be read raises DocumentError
    // naming it.
    void appendFile(const QString& path);
    qsizetype count() const { return count_; }
    platform::wordproc::Document* finish();

private:
    int nextPosition();

    std::unique_ptr<platform::wordproc::Document> joined_;
    qsizetype count_ = 0;
};
// "Mailing.doc" in the user's own documents folder.
QString MailingDocumentName();

// Runs the mailing: see the header comment. A run that fails is logged under its topic
// and reported; every temporary file, open merge document, the caption and a paused fax
// queue are put back. Letters the user had open are closed first, after one question
// when some hold unsaved changes; No ends the run at once.
void ExecuteMailing(qint32& mailingId);

// The mailing picker: the data set's mailings that have members, by name.
class frmChooseMailingFromWord : public AddinForm {
    Q_OBJECT
public:
    explicit frmChooseMailingFromWord(QWidget* parent = nullptr);

    QListWidget* lst_Mailings;
    // Read by the opener after the modal show.
    qint32 ChosenMailingId = 0;     // 0 when nothing was chosen
    bool MailingCancelled = false;  // the list was empty or the user cancelled

    // Double click or Enter: asks (string 266) and takes the selected mailing.
    void AcceptSelection();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;
};

}  // namespace addin::office
