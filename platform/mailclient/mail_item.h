#pragma once
// Mail items of the mail client's Outbox. An outbox is a Maildir (tmp/, new/, cur/):
// send() writes one Internet message (MIME, UTF-8 text with CR LF line ends, base64
// attachments typed by the extension of the name they travel under) into tmp/
// and renames it into new/, where any Maildir-reading sender picks it up. Nothing is
// left in tmp/ when writing fails, and a missing attachment stops the send before any
// file is made.

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <vector>

namespace platform::mailclient {

// The attachment kind "by value": the file's bytes travel in the message.
constexpr int AttachByValue = 1;

struct MailAttachment {
    QString path;         // the file as it was when added
    QString displayName;  // the name the recipient sees
};

class MailItem {
public:
    // A new message for the Maildir at folderPath (made by Folder::addMailItem).
    explicit MailItem(QString folderPath) : folderPath_(std::move(folderPath)) {}

    QString to() const { return to_; }
    void setTo(const QString& to) { to_ = to; }
    QString subject() const { return subject_; }
    void setSubject(const QString& subject) { subject_ = subject; }
    QString body() const { return body_; }
    void setBody(const QString& body) { body_ = body; }

    // Adds a file at a 1-based position (beyond the end: at the end). Only attachments by
    // value exist here. An empty display name takes the file's own name. A file that
    // cannot be read throws MailClientError naming it.
    void addAttachment(const QString& path, int type = AttachByValue, int position = 0,
                       const QString& displayName = {});
    const std::vector<MailAttachment>& attachments() const { return attachments_; }

    // Writes the message into the outbox's new/ folder and returns its file's path.
    // Throws MailClientError (naming the file or folder) and leaves nothing behind when an
    // attachment is gone or the outbox cannot be written. An item is sent once.
    QString send();
    bool sent() const { return sent_; }

    // The message as it is written: From ($TARN_MAIL_FROM, else login@host), To, Subject,
    // Date, Message-ID and the MIME body. Attachments are read here.
    QByteArray compose(const QDateTime& date = QDateTime::currentDateTime()) const;

    // The sender's address used in From.
    static QString senderAddress();

private:
    QString folderPath_;
    QString to_;
    QString subject_;
    QString body_;
    std::vector<MailAttachment> attachments_;
    bool sent_ = false;
};

}  // namespace platform::mailclient
