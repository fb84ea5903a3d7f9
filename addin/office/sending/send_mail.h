#pragma once
// A produced document leaves by e-mail: as the text of a message or as its attachment,
// put into the mail client's outbox, from where a Maildir sender delivers it.

#include <QString>
#include <QStringList>

namespace duruduz {

// One recipient of a run: what the mailing run and the single-document commands pass.
struct SendEntry {
    QString faxNumber;
    QString fullName;
    QString companyName;
    qint32 companyId = 0;
    bool validEmail = false;
    QString emailAddress;
    QString subject;
    QString body;
    QString documentPath;
    QString errorText;
};

// The document property that marks a document as sent by e-mail ("Yes").
inline constexpr const char* kSentAsEmailProperty = "Db SentAsEmail";

// Sends the active document to entry.emailAddress with entry.subject. As text, the body is
// two line breaks and the document's whole text; as attachment, two line breaks and
// entry.body, with the file entry.documentPath (under its own name) first and then
// extraFiles in order. A document not yet sent and writable is saved first. Unless
// silent, "Mail put in outbox" shows for two seconds. A missing attachment or an
// unwritable outbox throws platform::mailclient::MailClientError naming it; nothing is
// put in the outbox then.
void SendDocumentAsEmailMessage(const SendEntry& entry, bool asAttachment, bool silent,
                                const QStringList& extraFiles = {});

// A fax number as the fax service takes it: parentheses removed, except on Windows NT
// (IsWindowsNT) where it stays as typed.
QString CleanFaxNumber(const QString& number);

}  // namespace duruduz
