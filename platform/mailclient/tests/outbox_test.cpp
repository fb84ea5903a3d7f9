/*
 * Sends mail through the Outbox folder, which is a Maildir on disk, and reads messages back with
 * Python's mail parser, so those checks do not depend on our own idea of the format. The first
 * test follows a message from addMailItem through its fields and attachments to send; others give
 * awkward header values or make sending fail and check what remains in the outbox.
 */
#include "platform/mailclient/mailclient.h"

#include "platform/mailclient/testing/maildir_reader.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QUuid>

using namespace platform::mailclient;
using platform::mailclient::testing::readMaildir;

namespace {

// EXPECT rather than ASSERT, because the fatal macros cannot be used in a function that returns a
// value.
QString writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    return path;
}

QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::NoDotAndDotDot);
}

// The members are initialized in the order they are declared, and each builds on the one before
// it: root, then the logon, its Outbox folder and that folder's path.
struct Outbox {
    QString root = testsupport::scratchDir() + "/mail-" + QUuid::createUuid().toString(QUuid::Id128);
    std::shared_ptr<Namespace> ns = Namespace::logon(root);
    Folder folder = ns->defaultFolder(FolderOutbox);
    QString path = folder.path();
};

}  // namespace

TEST(Outbox, SentMessageReadsBackWithItsTextAndAttachmentsInOrder) {
    Outbox outbox;
    const QString dir = testsupport::scratchDir();
    QByteArray binary;
    // 768 bytes that run through each byte value three times, so a lost or changed byte in the
    // encoding shows.
    for (int i = 0; i < 256 * 3; ++i) binary += char(i % 256);
    const QString letter = writeFile(dir + "/Letter 12.docx", binary);
    const QString pdf = writeFile(dir + "/terms.pdf", "%PDF-1.4 terms\n");
    const QString notes = writeFile(dir + "/notes.txt", "line one\r\nline two\n");

    qputenv("TARN_MAIL_FROM", "Office <office@example.org>");
    MailItem mail = outbox.folder.addMailItem();
    mail.setTo("jan.obrien@example.nl");
    const QString subject =
        QString::fromUtf8("Offerte für O'Brien – «Zürich» met een lange onderwerpregel die verder gaat");
    mail.setSubject(subject);
    // Blank lines at the start and the lack of a line end at the close must both come back as they
    // are.
    const QString body =
        QString::fromUtf8("\r\n\r\nGeachte heer O'Brien,\r\n\r\nMet vriendelijke groet,\r\nAnne Bäcker");
    mail.setBody(body);
    // Positions count from 1: terms.pdf goes into an empty list, Letter 12.docx is put before it,
    // and notes.txt then goes in at 2, between them.
    mail.addAttachment(pdf, AttachByValue, 5);     // beyond the end: appended
    mail.addAttachment(letter, AttachByValue, 1);  // first
    mail.addAttachment(notes, AttachByValue, 2, QString::fromUtf8("Notizen \"Q1\"\r\n.txt"));  // second
    const QString written = mail.send();
    qunsetenv("TARN_MAIL_FROM");

    EXPECT_TRUE(mail.sent());
    EXPECT_THROW(mail.send(), MailClientError);
    // send must leave nothing in tmp/ and exactly one file in new/, the one whose path it
    // returned.
    EXPECT_TRUE(entries(outbox.path + "/tmp").isEmpty());
    ASSERT_EQ(entries(outbox.path + "/new"), QStringList{QFileInfo(written).fileName()});

    const QJsonArray messages = readMaildir(outbox.path);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages[0].toObject();
    EXPECT_EQ(m["from"].toString(), "Office <office@example.org>");
    EXPECT_EQ(m["to"].toString(), "jan.obrien@example.nl");
    EXPECT_EQ(m["subject"].toString(), subject);
    EXPECT_FALSE(m["date"].toString().isEmpty());
    EXPECT_TRUE(m["id"].toString().startsWith('<'));
    EXPECT_EQ(m["body"].toString(), body);
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 3);
    // In the name given for notes.txt the quotes are dropped and CR and LF each become a blank,
    // hence the two blanks before .txt.
    const std::pair<QString, QByteArray> expected[] = {
        {"Letter 12.docx", binary},
        {QString::fromUtf8("Notizen Q1  .txt"), "line one\r\nline two\n"},
        {"terms.pdf", "%PDF-1.4 terms\n"}};
    for (int i = 0; i < 3; ++i) {
        const QJsonObject a = attachments[i].toObject();
        EXPECT_EQ(a["name"].toString(), expected[i].first) << i;
        EXPECT_EQ(QByteArray::fromBase64(a["bytes"].toString().toLatin1()), expected[i].second) << i;
    }
}

TEST(Outbox, LineBreaksInHeaderValuesNeverStartAHeader) {
    Outbox outbox;
    MailItem mail = outbox.folder.addMailItem();
    // Both values hold a line break followed by what would read as a Bcc header; the reader's
    // header names show whether it became one.
    mail.setTo("a@example.org\r\nBcc: spy@example.org");
    mail.setSubject("Hello\nBcc: spy@example.org");
    mail.setBody("");
    mail.send();
    const QJsonArray messages = readMaildir(outbox.path);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages[0].toObject();
    for (const QJsonValue& header : m["headers"].toArray()) EXPECT_NE(header.toString().toLower(), "bcc");
    EXPECT_FALSE(m["subject"].toString().contains('\n'));
    EXPECT_EQ(m["body"].toString(), "");
    EXPECT_TRUE(MailItem::senderAddress().contains('@'));
}

TEST(Outbox, AMissingAttachmentOrUnwritableOutboxLeavesNothingBehind) {
    Outbox outbox;
    const QString dir = testsupport::scratchDir();
    MailItem mail = outbox.folder.addMailItem();
    mail.setTo("a@example.org");
    // Caught by hand instead of with EXPECT_THROW, since the message has to name the file.
    try {
        mail.addAttachment(dir + "/no such file.pdf");
        FAIL() << "a missing file was attached";
    } catch (const MailClientError& e) {
        EXPECT_NE(std::string(e.what()).find("no such file.pdf"), std::string::npos) << e.what();
    }
    // The file exists when it is attached and is gone at send, so the error has to come from send
    // itself.
    const QString gone = writeFile(dir + "/gone.pdf", "x");
    mail.addAttachment(gone);
    QFile::remove(gone);
    try {
        mail.send();
        FAIL() << "sent without its attachment";
    } catch (const MailClientError& e) {
        EXPECT_NE(std::string(e.what()).find("gone.pdf"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(mail.sent());

    // tmp/ replaced by a plain file: the outbox cannot be written.
    ASSERT_TRUE(QDir(outbox.path + "/tmp").removeRecursively());
    writeFile(outbox.path + "/tmp", "");
    MailItem blocked = outbox.folder.addMailItem();
    blocked.setTo("a@example.org");
    try {
        blocked.send();
        FAIL() << "sent into a broken outbox";
    } catch (const MailClientError& e) {
        EXPECT_NE(std::string(e.what()).find("tmp"), std::string::npos) << e.what();
    }
    // Covers both failed sends: neither left a message to be delivered.
    EXPECT_TRUE(entries(outbox.path + "/new").isEmpty());
    EXPECT_THROW(outbox.ns->defaultFolder(FolderContacts).addMailItem(), MailClientError);
}

TEST(Outbox, LogonMakesAMissingOutboxAsAMaildir) {
    const QString root = testsupport::scratchDir() + "/fresh-" + QUuid::createUuid().toString(QUuid::Id128);
    auto ns = Namespace::logon(root);
    for (const char* part : {"tmp", "new", "cur"}) EXPECT_TRUE(QDir(root + "/Outbox/" + part).exists()) << part;
    // tmp, new and cur belong to the Maildir and are not listed as subfolders.
    EXPECT_TRUE(ns->defaultFolder(FolderOutbox).folderNames().isEmpty());
    EXPECT_EQ(readMaildir(root + "/Outbox").size(), 0);
}
