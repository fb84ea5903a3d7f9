/*
 * Turns a mail item held in memory into one MIME message and delivers it to a Maildir. Adding an
 * attachment stores its path and shown name; the bytes are read when the message is composed, so
 * the file must still be there then. Sending composes first, writes and syncs the result under
 * tmp/, then renames it into new/. The sent flag is set after the rename, so a failed send can be
 * tried again and a finished one cannot.
 */
#include "platform/mailclient/mail_item.h"

#include "platform/mailclient/mailclient.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSysInfo>
#include <QUuid>

#include <cstdio>
#include <pwd.h>
#include <unistd.h>

namespace platform::mailclient {

namespace {

[[noreturn]] void fail(const QString& message) {
    throw MailClientError(message.toStdString());
}

// Header text never carries a raw line break or other control character: each becomes
// one space, so a value cannot start a header of its own.
QString headerSafe(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QChar(' ') : c;
    return out;
}

bool plainAscii(const QString& text) {
    for (QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() > 0x7e) return false;
    return true;
}

// An unstructured header value: as it stands when it is short printable ASCII, else
// UTF-8 encoded words of at most 45 bytes each (never splitting a character), folded.
QByteArray encodeHeaderText(const QString& value) {
    const QString text = headerSafe(value);
    // Text holding =? is encoded even when it is ASCII, since a reader could take it for an
    // encoded word and decode it.
    if (plainAscii(text) && text.size() <= 900 && !text.contains(QLatin1String("=?"))) return text.toLatin1();
    QByteArray out;
    const QByteArray utf8 = text.toUtf8();
    qsizetype start = 0;
    while (start < utf8.size()) {
        // 45 bytes become 60 base64 characters, 72 with the markers around them, which stays
        // within the 75 that RFC 2047 allows for one word. If a two-byte letter lies at bytes 44
        // and 45, end steps back from 45 to 44 and the letter opens the next word.
        qsizetype end = std::min(start + 45, utf8.size());
        while (end < utf8.size() && end > start && (uchar(utf8[end]) & 0xC0) == 0x80) --end;  // continuation byte
        // A line break followed by a space continues the header; readers drop white space between
        // adjacent encoded words, so the pieces join without a gap.
        if (!out.isEmpty()) out += "\n ";
        out += "=?utf-8?B?" + utf8.mid(start, end - start).toBase64() + "?=";
        start = end;
    }
    return out;
}

// A file name as a MIME parameter: quotes and control characters removed; non-ASCII
// names in the extended form that carries UTF-8.
QByteArray nameParameter(const char* key, const QString& name) {
    QString clean = headerSafe(name).trimmed();
    // A quote would end the quoted value early, and a backslash would escape the character after
    // it.
    clean.remove('"');
    clean.remove('\\');
    if (plainAscii(clean)) return QByteArray(key) + "=\"" + clean.toLatin1() + '"';
    // With the key filename, résumé.pdf gives filename*=utf-8''r%C3%A9sum%C3%A9.pdf.
    return QByteArray(key) + "*=utf-8''" + clean.toUtf8().toPercentEncoding();
}

QByteArray base64Lines(const QByteArray& bytes) {
    const QByteArray encoded = bytes.toBase64();
    QByteArray out;
    out.reserve(encoded.size() + encoded.size() / 76 + 2);
    // 100 bytes encode to 136 characters, written as lines of 76 and 60. Empty input gives no line
    // at all.
    for (qsizetype i = 0; i < encoded.size(); i += 76) out += encoded.mid(i, 76) + '\n';
    return out;
}

QString loginName() {
    // The name is copied into a QString at once, because getpwuid() returns storage that a later
    // call may overwrite.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name && *entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    const QByteArray user = qgetenv("USER");
    return user.isEmpty() ? QStringLiteral("user") : QString::fromLocal8Bit(user);
}

QString hostName() {
    QString host = QSysInfo::machineHostName();
    // The host also goes into the Maildir file name, where a slash would split the path and a
    // colon starts the flags part.
    host.remove(QChar('/'));
    host.replace(QChar(':'), QChar('_'));
    return host.isEmpty() ? QStringLiteral("localhost") : host;
}

QByteArray readAttachment(const MailAttachment& attachment) {
    QFile file(attachment.path);
    if (!file.open(QIODevice::ReadOnly))
        fail("Cannot read the attachment " + attachment.path + ": " + file.errorString());
    return file.readAll();
}

void makeDir(const QString& path) {
    if (!QDir().mkpath(path)) fail("Cannot create the mail folder " + path);
}

}  // namespace

void MailItem::addAttachment(const QString& path, int type, int position, const QString& displayName) {
    if (type != AttachByValue) fail(QStringLiteral("Only attachments by value can be added (type %1)").arg(type));
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) fail("Cannot read the attachment " + path);
    MailAttachment attachment{info.absoluteFilePath(), displayName.isEmpty() ? info.fileName() : displayName};
    // With three attachments, position 2 inserts before the second one, while 0, 4 and -1 all
    // append.
    const auto at = position >= 1 && std::size_t(position) <= attachments_.size()
                        ? attachments_.begin() + (position - 1)
                        : attachments_.end();
    attachments_.insert(at, std::move(attachment));
}

QString MailItem::senderAddress() {
    const QString configured = headerSafe(QString::fromUtf8(qgetenv("TARN_MAIL_FROM"))).trimmed();
    if (!configured.isEmpty()) return configured;
    return loginName() + '@' + hostName();
}

QByteArray MailItem::compose(const QDateTime& date) const {
    std::vector<QByteArray> files;
    files.reserve(attachments_.size());
    // All files are read before any text is built, in the order of attachments_, so files[i] below
    // belongs to attachments_[i].
    for (const MailAttachment& attachment : attachments_) files.push_back(readAttachment(attachment));

    // The underscore is not in the base64 alphabet, so no line of an encoded part can equal the
    // boundary.
    const QByteArray boundary = "=_" + QUuid::createUuid().toByteArray(QUuid::Id128);
    QByteArray out;
    out += "From: " + senderAddress().toUtf8() + '\n';
    out += "To: " + headerSafe(to_).trimmed().toUtf8() + '\n';
    out += "Subject: " + encodeHeaderText(subject_) + '\n';
    out += "Date: " + date.toString(Qt::RFC2822Date).toLatin1() + '\n';
    out += "Message-ID: <" + QUuid::createUuid().toByteArray(QUuid::WithoutBraces) + '@' + hostName().toUtf8() + ">\n";
    out += "MIME-Version: 1.0\n";
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\n\n";
    out += "This is a message in MIME format.\n";

    out += "\n--" + boundary + '\n';
    out += "Content-Type: text/plain; charset=utf-8\n";
    out += "Content-Transfer-Encoding: base64\n\n";
    // A text part's lines end in CR LF (its canonical form), whatever the text was typed with.
    QString canonical = body_;
    // Each line end becomes a single LF before LF becomes CR LF; without this step an existing CR
    // LF would turn into CR CR LF.
    canonical.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace('\r', '\n');
    canonical.replace('\n', QLatin1String("\r\n"));
    out += base64Lines(canonical.toUtf8());

    static const QMimeDatabase mimeTypes;
    for (std::size_t i = 0; i < attachments_.size(); ++i) {
        const MailAttachment& attachment = attachments_[i];
        // Typed by the name the recipient sees, which is what the receiving program goes by.
        QByteArray type =
            mimeTypes.mimeTypeForFile(attachment.displayName, QMimeDatabase::MatchExtension).name().toLatin1();
        if (type.isEmpty() || type == "text/plain") type = "application/octet-stream";  // bytes as they stand
        out += "\n--" + boundary + '\n';
        out += "Content-Type: " + type + "; " + nameParameter("name", attachment.displayName) + '\n';
        out += "Content-Transfer-Encoding: base64\n";
        out += "Content-Disposition: attachment; " + nameParameter("filename", attachment.displayName) + "\n\n";
        out += base64Lines(files[i]);
    }
    out += "\n--" + boundary + "--\n";
    return out;
}

QString MailItem::send() {
    if (sent_) fail(QStringLiteral("The message has been sent already"));
    const QByteArray message = compose();  // reads every attachment before a file is made

    const QString tmpDir = folderPath_ + "/tmp";
    const QString newDir = folderPath_ + "/new";
    makeDir(tmpDir);
    makeDir(newDir);
    makeDir(folderPath_ + "/cur");

    const QString unique = QStringLiteral("%1.P%2Q%3.%4")
                               .arg(QDateTime::currentSecsSinceEpoch())
                               .arg(getpid())
                               .arg(QUuid::createUuid().toString(QUuid::Id128), hostName());
    const QString tmpPath = tmpDir + '/' + unique;
    const QString newPath = newDir + '/' + unique;

    QFile file(tmpPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        fail("Cannot write into the outbox " + tmpDir + ": " + file.errorString());
    // A short write counts as a failure, and the chain stops at the first step that fails. flush()
    // hands Qt's buffer to the system before fsync() forces it to disk, so the content is written
    // out before the rename shows it in new/.
    const bool written = file.write(message) == message.size() && file.flush() && ::fsync(file.handle()) == 0;
    // Taken before close(), which clears the error text.
    const QString writeError = file.errorString();
    file.close();
    if (!written) {
        QFile::remove(tmpPath);
        fail("Cannot write the message " + tmpPath + ": " + writeError);
    }
    if (std::rename(QFile::encodeName(tmpPath).constData(), QFile::encodeName(newPath).constData()) != 0) {
        QFile::remove(tmpPath);
        fail("Cannot move the message into " + newDir);
    }
    sent_ = true;
    return newPath;
}

}  // namespace platform::mailclient
