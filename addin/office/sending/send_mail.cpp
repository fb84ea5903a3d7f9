#include "addin/office/sending/send_mail.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/messages.h"
#include "addin/office/mailsync/mail_sync.h"
#include "platform/mailclient/mailclient.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QFile>
#include <QFileInfo>

namespace duruduz {

namespace {

constexpr qint16 kMailPutInOutbox = 246;

platform::wordproc::Document& activeDocument() {
    auto* app = addin::publieken().WordApp.data();
    platform::wordproc::Document* document = app ? app->activeDocument() : nullptr;
    if (!document) throw platform::wordproc::DocumentError("No document is open to be sent");
    return *document;
}

bool sentAlready(const platform::wordproc::Document& document) {
    try {
        return document.customPropertyValue(QString::fromLatin1(kSentAsEmailProperty)).toString() == "Yes";
    } catch (const std::exception&) {
        return false;  // an unreadable property counts as not sent
    }
}

// The document's whole text, its paragraphs on lines of their own.
QString documentText(const platform::wordproc::Document& document) {
    QString text = document.content();
    if (text.endsWith('\r')) text.chop(1);
    return text.replace('\r', QLatin1String("\r\n"));
}

// The name a file travels under. The add-in's documents keep ".doc" names over
// word-processing packages (Office Open XML); attached under that name, a receiving
// program would take them for the older binary format, so they travel as ".docx". Any
// other file keeps its own name.
QString attachmentName(const QString& path) {
    const QFileInfo info(path);
    if (info.suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) != 0) return info.fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.read(4) != QByteArrayLiteral("PK\x03\x04")) return info.fileName();
    return info.completeBaseName() + QStringLiteral(".docx");
}

platform::mailclient::Namespace& mailNamespace() {
    auto& state = addin::publieken();
    if (!state.OutlookNamespace) ConnectOutlook();
    return *state.OutlookNamespace;
}

}  // namespace

void SendDocumentAsEmailMessage(const SendEntry& entry, bool asAttachment, bool silent, const QStringList& extraFiles) {
    platform::wordproc::Document& document = activeDocument();
    const QFileInfo file(document.fullName());
    if (!sentAlready(document) && file.exists() && file.isWritable()) document.save();

    platform::mailclient::Namespace& mail = mailNamespace();
    platform::mailclient::MailItem message = mail.defaultFolder(platform::mailclient::FolderOutbox).addMailItem();
    message.setBody(QStringLiteral("\r\n\r\n") + (asAttachment ? entry.body : documentText(document)));
    if (asAttachment && !entry.documentPath.isEmpty())
        message.addAttachment(entry.documentPath, platform::mailclient::AttachByValue, 1,
                              attachmentName(entry.documentPath));
    for (const QString& path : extraFiles)
        message.addAttachment(path, platform::mailclient::AttachByValue, 0, attachmentName(path));
    message.setTo(entry.emailAddress);
    message.setSubject(entry.subject);
    message.send();

    addin::publieken().OutlookContactsFolder =
        std::make_shared<platform::mailclient::Folder>(mail.defaultFolder(platform::mailclient::FolderContacts));
    if (!silent) addin::ShowTimedMessage(2000, kMailPutInOutbox, 0, 0, 0, QString());
}

QString CleanFaxNumber(const QString& number) {
    if (addin::publieken().IsWindowsNT) return number;
    QString clean = number;
    clean.remove('(');
    clean.remove(')');
    return clean;
}

}  // namespace duruduz
