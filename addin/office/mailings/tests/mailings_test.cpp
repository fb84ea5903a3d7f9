// Mailings on a real database (both back ends) and real letters: the combined
// "Mailing.doc" read back by LibreOffice, e-mail into the outbox read by Python, faxes
// through the installed sender, what is logged, and that nothing is left behind.
#include "addin/core/db/database.h"
#include "addin/office/mailings/mailings.h"
#include "addin/core/log/log_writer.h"
#include "addin/office/mailings/testing/letters_fixture.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/mailclient/testing/maildir_reader.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QListWidget>
#include <QProcess>
#include <QTest>

#include <optional>

using namespace addin;
using namespace addin::office;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::wordproc::Document;

namespace {

QStringList leftoverMergeFolders() {
    return QDir(QDir::tempPath()).entryList({"duruduz-mailing-*"}, QDir::Dirs | QDir::NoDotAndDotDot);
}

class MailingTest : public addin::testing::LettersTest {
protected:
    void SetUp() override {
        LettersTest::SetUp();
        if (IsSkipped()) return;
        // Merge folders are made in the system's temporary folder, which the tests of
        // other processes share: the test's own scratch folder stands in for it, so that
        // what the test finds left over is its own.
        QDir().mkpath(root_ + "/tmp");
        tempDir_.emplace("TMPDIR", QFile::encodeName(root_ + "/tmp"));
        addCompany(9, "Noordzee Visserij", "010-555");
        addContact(4, "Eva", "Berg", 9, "eva@noordzee.nl");
        addContact(5, "Jan", "Smit", 9, "not an address");
        addContact(6, "Ann", "Loose", 0, "ann@example.org", "020-777");
        addTemplate(22, "Letter");
    }
    void TearDown() override {
        LettersTest::TearDown();
        tempDir_.reset();
    }

private:
    std::optional<testsupport::ScopedEnvironmentVariable> tempDir_;
};

TEST_P(MailingTest, StandardMailingJoinsTheLettersIntoMailingDoc) {
    addMailing(31, "Spring", 1, 22, {4, 5, 6});
    // The user's own unfiled letter beside the mailing, and an open unsaved one.
    const QString unfiled = DocumentFileName(documentsFolder(), "MERGEDOCUMENT1", true);
    Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>mine</w:t></w:r></w:p>"), unfiled)->saveAs(unfiled);
    Document* open = app_.openDocument(unfiled);
    open->replaceRange({0, 0}, "still ");
    const QStringList before = leftoverMergeFolders();

    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::Yes);  // the changed letter may be closed
    qint32 id = 31;
    ExecuteMailing(id);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("MERGEDOCUMENT1.DOC")) << dialogs.seen()[0].text.toStdString();

    ASSERT_EQ(app_.documentCount(), 1);
    Document* mailing = app_.activeDocument();
    EXPECT_EQ(mailing->fullName(), QFileInfo(documentsFolder() + "/Mailing.doc").absoluteFilePath());
    EXPECT_EQ(mailing->content(),
              "Dear Eva,\r\rEva Berg of Noordzee Visserij\r\f\r"
              "Dear Jan,\r\rJan Smit of Noordzee Visserij\r\f\r"
              "Dear Ann,\r\rAnn Loose of \r\r");
    EXPECT_EQ(mailing->selection().start(), 0);
    EXPECT_EQ(app_.caption(), "Word Processor");
    // The unfiled letter kept its text on disk; no merge file or folder is left.
    EXPECT_EQ(Document::open(unfiled)->content(), "mine\r");
    EXPECT_EQ(QDir(documentsFolder()).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase),
              (QStringList{"Mailing.doc", "MERGEDOCUMENT1.DOC"}));
    EXPECT_EQ(leftoverMergeFolders(), before);
    EXPECT_EQ(lastLogTopic(), (QStringList{"Mailing executed", "Which mailing: Spring: (Standard)", "No errors"}));

    // LibreOffice lays the document out as three pages, one letter each.
    const QString out = root_ + "/pdf";
    QDir().mkpath(out);
    const QString failure = platform::wordproc::testing::convertWithLibreOffice({mailing->fullName()}, "pdf", out);
    ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS") && GetParam() == platform::ado::testing::Backend::SQLite) {
        QFile::copy(out + "/Mailing.pdf", qEnvironmentVariable("TARN_TEST_SHOTS") + "/Mailing.pdf");
    }
    QProcess text;
    text.start("pdftotext", {out + "/Mailing.pdf", "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QStringList pages = QString::fromUtf8(text.readAllStandardOutput()).split('\f', Qt::SkipEmptyParts);
    ASSERT_EQ(pages.size(), 3) << pages.join("<FF>").toStdString();
    EXPECT_TRUE(pages[0].contains("Eva Berg of Noordzee Visserij"));
    EXPECT_TRUE(pages[1].contains("Jan Smit of Noordzee Visserij"));
    EXPECT_TRUE(pages[2].contains("Ann Loose of"));
}

// The letters come in the mailing's order, not the contacts'; a contact linked to two
// companies is written to the first it was linked to.
TEST_P(MailingTest, LettersFollowTheMailingsOrderEachWithItsOwnCompany) {
    addCompany(8, "Zuid Handel");
    addContact(7, "Piet", "Vos", 9);
    connection().execute("insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (7, 8)");
    addMailing(36, "Order", 1, 22, {6, 7, 4});
    qint32 id = 36;
    ExecuteMailing(id);
    ASSERT_EQ(app_.documentCount(), 1);
    EXPECT_EQ(app_.activeDocument()->content(),
              "Dear Ann,\r\rAnn Loose of \r\f\r"
              "Dear Piet,\r\rPiet Vos of Noordzee Visserij\r\f\r"
              "Dear Eva,\r\rEva Berg of Noordzee Visserij\r\r");
    EXPECT_EQ(lastLogTopic(), (QStringList{"Mailing executed", "Which mailing: Order: (Standard)", "No errors"}));
}

// Joining stops at a letter that cannot be read: the error names it, and the older
// "Mailing.doc" on disk and open in the word processor stays as it was.
TEST_P(MailingTest, AFailedJoinLeavesTheOlderMailingDocAsItWas) {
    const QString older = documentsFolder() + "/Mailing.doc";
    Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>last week</w:t></w:r></w:p>"), older)
        ->saveAs(older);
    app_.openDocument(older);
    const QString letter = root_ + "/letter.DOC";
    Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>letter</w:t></w:r></w:p>"), letter)->saveAs(letter);
    QFile damaged(root_ + "/damaged.DOC");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a package");
    damaged.close();
    try {
        BuildMailingDocument({letter, damaged.fileName()});
        ADD_FAILURE() << "joined";
    } catch (const platform::wordproc::DocumentError& error) {
        EXPECT_TRUE(error.message().contains("damaged.DOC")) << error.what();
    }
    EXPECT_EQ(Document::open(older)->content(), "last week\r");
    ASSERT_EQ(app_.documentCount(), 1);
    EXPECT_EQ(app_.activeDocument()->content(), "last week\r");

    // Joined, the new one takes the older one's place, open and on disk.
    for (const QString& path : {letter, root_ + "/second.DOC"}) {
        Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>letter</w:t></w:r></w:p>"), path)->saveAs(path);
    }
    Document* joined = BuildMailingDocument({letter, root_ + "/second.DOC"});
    ASSERT_EQ(app_.documentCount(), 1);
    EXPECT_EQ(app_.activeDocument(), joined);
    EXPECT_TRUE(joined->saved());
    EXPECT_EQ(Document::open(older)->content(), "letter\r\f\rletter\r\r");
}

TEST_P(MailingTest, NoToClosingChangedLettersEndsTheRunBeforeAnythingChanges) {
    addMailing(31, "Spring", 1, 22, {4});
    Document* open = app_.addDocument();
    open->replaceRange({0, 0}, "unsaved work");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::No);
    qint32 id = 31;
    ExecuteMailing(id);
    ASSERT_EQ(app_.documentCount(), 1);
    EXPECT_EQ(app_.activeDocument()->content(), "unsaved work\r");
    EXPECT_FALSE(QFileInfo::exists(documentsFolder() + "/Mailing.doc"));
    EXPECT_EQ(app_.caption(), "Word Processor");
}

TEST_P(MailingTest, EmailMailingReportsTheInvalidAddressAndSendsTheOthers) {
    addMailing(32, "News", 4, 22, {4, 5, 6}, "Our news", "See the letter.");
    qint32 shownTopic = 0;
    mailingServices().showLogTopic = [&](qint32 topic) { shownTopic = topic; };
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::Yes);  // "View errors", asked though safety is off
    qint32 id = 32;
    ExecuteMailing(id);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("View errors"));
    EXPECT_EQ(lastLogTopic(), (QStringList{"Mailing executed", "Which mailing: News: (Email with attachment)",
                                           "Jan Smit - (Noordzee Visserij) Invalid emailaddress"}));
    EXPECT_EQ(shownTopic, duruduz::CurrentLogTopic());

    const QJsonArray messages = platform::mailclient::testing::readMaildir(outbox());
    ASSERT_EQ(messages.size(), 2);
    QStringList recipients;
    for (const auto& message : messages) {
        const QJsonObject m = message.toObject();
        recipients.append(m["to"].toString());
        EXPECT_EQ(m["subject"].toString(), "Our news");
        EXPECT_TRUE(m["body"].toString().contains("See the letter."));
        EXPECT_EQ(m["attachments"].toArray().size(), 1);
    }
    recipients.sort();
    EXPECT_EQ(recipients, (QStringList{"ann@example.org", "eva@noordzee.nl"}));
    // The letters that went out are still joined for printing.
    ASSERT_NE(app_.activeDocument(), nullptr);
    EXPECT_EQ(app_.activeDocument()->name(), "Mailing.doc");
}

TEST_P(MailingTest, FaxMailingGoesThroughTheFaxSenderOrIsRefused) {
    addMailing(33, "Faxes", 2, 22, {4, 6});
    // Without the fax program set up the run is refused before anything is closed.
    Document* open = app_.addDocument();
    open->replaceRange({0, 0}, "kept");
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        qint32 id = 33;
        ExecuteMailing(id);
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Cannot execute mailing"));
        EXPECT_EQ(app_.caption(), "This is a faxmailing / Cannot execute mailing");
        EXPECT_EQ(app_.documentCount(), 1);
    }
    app_.closeDocument(open);
    modRegistry().FaxInstalled = "Yes";
    modRegistry().FaxWindow.StartHour = 7;
    modRegistry().FaxWindow.StartMinute = 5;
    QStringList faxed;
    mailingServices().faxMergeDocument = [&](const duruduz::SendEntry& entry, bool) {
        faxed.append(entry.faxNumber + " " + app_.activeDocument()->content().section('\r', 2, 2));
        return QString();
    };
    qint32 id = 33;
    ExecuteMailing(id);
    // Eva has no fax of her own: the company's; Ann has her own.
    EXPECT_EQ(faxed, (QStringList{"010-555 Eva Berg of Noordzee Visserij", "020-777 Ann Loose of "}));
    const QStringList log = lastLogTopic();
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(log[2], "Faxes scheduled for: " + QDate::currentDate().toString("dd-MM-yyyy") + " 07:05");
    EXPECT_EQ(log[3], "No errors");
}

TEST_P(MailingTest, AMissingTemplateOrContactIsReportedAndNothingIsLeft) {
    addMailing(34, "Broken", 1, 99, {4});  // template 99 has no file
    const QStringList before = leftoverMergeFolders();
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        qint32 id = 34;
        ExecuteMailing(id);
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains("99.doc")) << dialogs.seen()[0].text.toStdString();
    }
    EXPECT_EQ(app_.documentCount(), 0);
    EXPECT_EQ(app_.caption(), "Word Processor");
    EXPECT_EQ(leftoverMergeFolders(), before);
    const QStringList log = lastLogTopic();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[2].startsWith("Error: ") && log[2].contains("99.doc")) << log[2].toStdString();

    // A member whose contact was purged is named in the log; the others get their letter.
    addMailing(35, "Gone", 1, 22, {77, 6});
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::No);  // "View errors"
    qint32 id = 35;
    ExecuteMailing(id);
    EXPECT_EQ(lastLogTopic(), (QStringList{"Mailing executed", "Which mailing: Gone: (Standard)",
                                           "Contact 77 no longer exists: no letter made"}));
    ASSERT_NE(app_.activeDocument(), nullptr);
    EXPECT_EQ(app_.activeDocument()->content(), "Dear Ann,\r\rAnn Loose of \r\r");
}

TEST_P(MailingTest, PickerListsMailingsWithMembersAndTakesTheChosenOne) {
    addMailing(31, "Spring", 1, 22, {4});
    addMailing(32, "Autumn", 3, 22, {4, 5});
    addMailing(33, "Empty", 1, 22, {});
    addMailing(34, "Faxes", 2, 22, {4});
    publieken().IsWindowsNT = false;  // the fax program cannot run mailings
    {
        frmChooseMailingFromWord picker;
        picker.LoadForm();
        QStringList names;
        for (int i = 0; i < picker.lst_Mailings->count(); ++i) names.append(picker.lst_Mailings->item(i)->text());
        EXPECT_EQ(names, (QStringList{"Autumn", "Spring"}));
        picker.show();
        picker.Activate();
        QTest::keyClick(picker.lst_Mailings, Qt::Key_Down);
        QTest::keyClick(picker.lst_Mailings, Qt::Key_Return);
        EXPECT_EQ(picker.ChosenMailingId, 31);
        EXPECT_FALSE(picker.MailingCancelled);
    }
    {
        publieken().CurrentUserId = 8;  // a data set without mailings
        frmChooseMailingFromWord picker;
        picker.LoadForm();
        picker.show();
        picker.Activate();
        EXPECT_TRUE(picker.MailingCancelled);
        EXPECT_EQ(picker.ChosenMailingId, 0);
        EXPECT_FALSE(picker.isVisible());
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, MailingTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
