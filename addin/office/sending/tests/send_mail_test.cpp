/*
 * Sends letters with SendDocumentAsEmailMessage and checks the messages by reading the outbox
 * folder back as a Maildir. The fixture logs the mail client on to a scratch folder and registers
 * it and the word processor in the shared state, from where the tested code takes both. Letters
 * are opened with their saved flag cleared, so the flag afterwards tells whether sending saved
 * them. The fax number cleaning is tested at the end without the fixture.
 */
#include "addin/office/sending/send_mail.h"

#include "addin/core/state/state.h"
#include "platform/mailclient/mailclient.h"
#include "platform/mailclient/testing/maildir_reader.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QUuid>
#include <gtest/gtest.h>

namespace duruduz {
namespace {

using platform::dialogs::Kind;
using platform::mailclient::testing::readMaildir;
using platform::wordproc::Document;

// The text is not escaped: an apostrophe as in O'Brien is fine inside an element, an ampersand
// would break the package.
QString para(const QString& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// An unreadable file gives empty bytes, the same as an empty file.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The state points at app_, so TearDown resets it before the members are destroyed.
class SendMailTest : public ::testing::Test {
protected:
    void SetUp() override {
        addin::resetState();
        dir_ = testsupport::scratchDir() + "/send-" + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(dir_);
        addin::publieken().WordApp = &app_;
        // The mail folder lies inside the scratch folder, so a test finds only its own messages in
        // the outbox.
        addin::publieken().OutlookNamespace = platform::mailclient::Namespace::logon(dir_ + "/mail");
        outbox_ = dir_ + "/mail/Outbox";
    }
    void TearDown() override { addin::resetState(); }

    // Opens a letter of three paragraphs; returns it unsaved, as after a merge.
    Document* openLetter(const QString& name = "Letter 7.docx") {
        auto letter =
            Document::fromPackage(Document::packageWithBody(para("Dear Mr O'Brien,") + para("Your order ships today.") +
                                                            para(QString::fromUtf8("Kind regards, Anne Bäcker"))),
                                  "letter");
        const QString path = dir_ + "/" + name;
        letter->saveAs(path);
        Document* document = app_.openDocument(path);
        // A document just opened from disk has nothing to save; without this the tests could not
        // see whether sending saves it.
        document->setSaved(false);
        return document;
    }

    // The file is closed when the function returns, so the bytes are on disk before the caller
    // attaches it.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        QFile file(dir_ + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    }

    platform::wordproc::Application app_;
    QString dir_;
    QString outbox_;
};

TEST_F(SendMailTest, AsTextTheWholeDocumentFollowsTwoLineBreaks) {
    Document* letter = openLetter();
    testsupport::ScriptedDialogs dialogs;
    // The expected message has to be scripted before the send that shows it.
    dialogs.expect(Kind::Information);
    SendEntry entry;
    entry.emailAddress = "sean@example.ie";
    entry.subject = QString::fromUtf8("Uw bestelling – O'Brien's order");
    SendDocumentAsEmailMessage(entry, false, false);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, "Mail put in outbox");
    // The letter carries no sent mark yet, so it must have been saved on the way out.
    EXPECT_TRUE(letter->saved());

    const QJsonArray messages = readMaildir(outbox_);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages[0].toObject();
    EXPECT_EQ(m["to"].toString(), "sean@example.ie");
    EXPECT_EQ(m["subject"].toString(), entry.subject);
    // Each paragraph end becomes CR LF, but the last paragraph adds none at the end of the body.
    EXPECT_EQ(m["body"].toString(),
              QString::fromUtf8("\r\n\r\nDear Mr O'Brien,\r\nYour order ships today.\r\nKind regards, Anne Bäcker"));
    EXPECT_TRUE(m["attachments"].toArray().isEmpty());
    // A Maildir message is written in "tmp" and then moved to "new"; a file still here would be a
    // delivery that stopped halfway.
    EXPECT_TRUE(QDir(outbox_ + "/tmp").isEmpty());
}

TEST_F(SendMailTest, AsAttachmentTheLetterKeepsItsNameAndExtraFilesFollowInOrder) {
    Document* letter = openLetter();
    letter->setCustomProperty({kSentAsEmailProperty, platform::wordproc::PropertyType::String, "Yes", false});
    // Cleared again after the property is set, so that the check below depends on the send alone.
    letter->setSaved(false);
    const QString terms = writeFile("terms.pdf", "%PDF-1.4 terms");
    // The length is given because the first byte is zero and would end the string at once. The
    // bytes also show that attachments are not treated as text.
    const QString prices = writeFile(QString::fromUtf8("Preisliste 2027.xlsx"), QByteArray("\x00\x01\xff", 3));
    SendEntry entry;
    entry.emailAddress = "jan@example.nl";
    entry.subject = "Your letter";
    entry.body = "";
    entry.documentPath = letter->fullName();
    SendDocumentAsEmailMessage(entry, true, true, {terms, prices});  // silent: no message
    EXPECT_FALSE(letter->saved());                                   // sent before: not saved again

    const QJsonArray messages = readMaildir(outbox_);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject m = messages[0].toObject();
    // With an empty entry body only the two leading line breaks remain; the letter's own text
    // stays in the attachment.
    EXPECT_EQ(m["body"].toString(), "\r\n\r\n");
    const QJsonArray attachments = m["attachments"].toArray();
    ASSERT_EQ(attachments.size(), 3);
    // The letter comes first, then the extra files in the order passed. Its bytes are read after
    // the send, from the file on disk.
    const std::pair<QString, QByteArray> expected[] = {
        {"Letter 7.docx", readFile(letter->fullName())},
        {"terms.pdf", "%PDF-1.4 terms"},
        {QString::fromUtf8("Preisliste 2027.xlsx"), QByteArray("\x00\x01\xff", 3)}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(attachments[i].toObject()["name"].toString(), expected[i].first) << i;
        // The reader gives attachment bytes as Base64, since JSON strings cannot hold raw bytes.
        EXPECT_EQ(QByteArray::fromBase64(attachments[i].toObject()["bytes"].toString().toLatin1()), expected[i].second)
            << i;
    }
}

// Filed letters and merge documents are word-processing packages under ".doc" names: they
// travel as ".docx" with that type, so that the receiving program opens them as what they
// are. A real older ".doc" and other files keep their names. The typed text's lines end
// in CR LF, whatever it was typed with.
TEST_F(SendMailTest, PackagesUnderDocNamesTravelAsDocxAndTheTextUsesCrLf) {
    struct Case {
        QString file;      // the attached file's name
        QByteArray bytes;  // empty: a letter saved by the word processor
        QString name;      // the name it travels under
        QString type;
    };
    const QString docx = "application/vnd.openxmlformats-officedocument.wordprocessingml.document";
    const Case cases[] = {
        {"12.Doc", {}, "12.docx", docx},
        {"MERGEDOCUMENT3.DOC", {}, "MERGEDOCUMENT3.docx", docx},
        {"old letter.doc", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), "old letter.doc", "application/msword"},
        {"notes.txt", "plain", "notes.txt", "application/octet-stream"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        // Removes the message of the case before, so that each case finds exactly one. The folder
        // itself goes too, so the next send has to cope without it.
        QDir(outbox_ + "/new").removeRecursively();
        QString path;
        if (c.bytes.isEmpty()) {
            path = openLetter(c.file)->fullName();
        } else {
            path = writeFile(c.file, c.bytes);
            // The send works on the active document, so a letter must be open even when another
            // file is attached.
            openLetter();
        }
        SendEntry entry;
        entry.emailAddress = "jan@example.nl";
        entry.subject = "Your letter";
        // Mixes the three kinds of line end. Each must come out as one CR LF, and the CR LF
        // already there must not be doubled.
        entry.body = "First line\nsecond line\rthird line\r\nlast";
        entry.documentPath = path;
        SendDocumentAsEmailMessage(entry, true, true);

        const QJsonArray messages = readMaildir(outbox_);
        ASSERT_EQ(messages.size(), 1);
        const QJsonObject m = messages[0].toObject();
        EXPECT_EQ(m["body"].toString(), "\r\n\r\nFirst line\r\nsecond line\r\nthird line\r\nlast");
        const QJsonArray attachments = m["attachments"].toArray();
        ASSERT_EQ(attachments.size(), 1);
        EXPECT_EQ(attachments[0].toObject()["name"].toString(), c.name);
        EXPECT_EQ(attachments[0].toObject()["type"].toString(), c.type);
        // Only the name and type differ on the way; the bytes are those of the file on disk.
        EXPECT_EQ(QByteArray::fromBase64(attachments[0].toObject()["bytes"].toString().toLatin1()), readFile(path));
        while (app_.documentCount() > 0) app_.closeDocument(app_.document(1));
    }
}

// The letter itself exists and is attached first, so the failure comes at the second file, when
// part of the message could already have been written.
TEST_F(SendMailTest, AMissingAttachmentPutsNothingInTheOutbox) {
    Document* letter = openLetter();
    const QString before = letter->content();
    SendEntry entry;
    entry.emailAddress = "jan@example.nl";
    entry.documentPath = letter->fullName();
    // Not silent, yet no dialog is scripted: the error has to come before the "put in outbox"
    // message.
    EXPECT_THROW(SendDocumentAsEmailMessage(entry, true, false, {dir_ + "/gone.pdf"}),
                 platform::mailclient::MailClientError);
    EXPECT_TRUE(QDir(outbox_ + "/new").isEmpty());
    EXPECT_TRUE(QDir(outbox_ + "/tmp").isEmpty());
    // A failed send must leave the open letter's text as it was.
    EXPECT_EQ(letter->content(), before);
}

// Only the parentheses go: "(020) 555-0101" keeps its space and hyphen. The text need not be a
// number, as the case with a name shows.
TEST(CleanFaxNumberText, ParenthesesGoExceptOnWindowsNT) {
    const std::tuple<bool, QString, QString> cases[] = {
        {false, "(020) 555-0101", "020 555-0101"},
        {false, "Jan (Sales) Smit", "Jan Sales Smit"},
        {false, "", ""},
        {true, "(020) 555-0101", "(020) 555-0101"},
    };
    for (const auto& [nt, text, expected] : cases) {
        addin::publieken().IsWindowsNT = nt;
        EXPECT_EQ(CleanFaxNumber(text), expected) << text.toStdString();
    }
    // There is no fixture here to reset the shared state, so the flag is put back by hand for the
    // tests that follow.
    addin::publieken().IsWindowsNT = false;
}

}  // namespace
}  // namespace duruduz
