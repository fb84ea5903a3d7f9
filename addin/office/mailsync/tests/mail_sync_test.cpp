/*
 * Runs the contact synchronisation against a real database and a scratch folder of card files,
 * then checks both sides: the rows, their links and the log on one, the cards and their User1 on
 * the other. The fixture puts its connection, a mail client session and a current user into the
 * shared add-in state, which is where the code under test looks for them. A test then lays out
 * cards and rows, synchronises, and reads everything back through the fixture's helpers. One test
 * lets khard read and edit the same folder between two runs, and a plain test covers the parsing
 * of link text without a database.
 */
#include "addin/office/mailsync/mail_sync.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <QFile>
#include <QProcess>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>

namespace duruduz {
namespace {

using platform::ado::Recordset;
using platform::mailclient::ContactField;
using platform::mailclient::ContactItem;
using platform::mailclient::Folder;

constexpr qint32 kUser = 7;
// Owns rows that a run for kUser must leave alone, even when a card carries one of their numbers.
constexpr qint32 kOtherUser = 8;

// Filled by position in the tests, so the order of the members matters: two swapped strings would
// still compile. An empty user1 makes a card that is not linked yet.
struct Card {
    QString first, last, full, email, phone, user1;
};

// The part of a Contacts row the tests compare. rows() fills it by position, so a new member has
// to be added there in the same place.
struct Row {
    qint32 contactId;
    QString fullName, phone;
    bool deleted;
};

class MailSyncTest : public testing::DatabaseTest {
protected:
    // Sets the session directly, so the synchronisation finds its contacts folder without a call
    // to ConnectOutlook. A skipped test returns before the shared state is touched.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ResetLogTopic();
        // A folder of its own for each test: a card left by another test would be imported too and
        // upset the counts.
        const QString root = testsupport::scratchDir() + "/mail-" + QUuid::createUuid().toString(QUuid::Id128);
        auto& state = addin::publieken();
        // The fixture owns the connection, so this pointer gets a deleter that does nothing; the
        // reset in TearDown would otherwise destroy an object it does not own.
        state.AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](auto*) {});
        state.CurrentUserId = kUser;
        state.OutlookApp.reset();
        state.OutlookNamespace = platform::mailclient::Namespace::logon(root);
        // Kept for the tests that write raw files beside the cards, which addCard cannot produce.
        folder_ = state.OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts).path();
    }
    // The state outlives the test, so its pointers are dropped before the base class takes down
    // the connection that one of them refers to.
    void TearDown() override {
        auto& state = addin::publieken();
        state.AdoConnection.reset();
        state.OutlookNamespace.reset();
        state.OutlookContactsFolder.reset();
        DatabaseTest::TearDown();
    }

    Folder contacts() {
        return addin::publieken().OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts);
    }

    QString addCard(const Card& c) {
        ContactItem item = contacts().add();
        item.set(ContactField::FirstName, c.first);
        item.set(ContactField::LastName, c.last);
        item.set(ContactField::FullName, c.full);
        item.set(ContactField::Email1Address, c.email);
        item.set(ContactField::HomeTelephoneNumber, c.phone);
        item.set(ContactField::User1, c.user1);
        item.save();
        return item.entryId();
    }

    // Written as raw text because it must be a card that is not a contact: the run has to leave it
    // out of the item count, the import and the linking.
    void addGroupCard() {
        QFile file(folder_ + "/group.vcf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nUID:group-1\r\nEND:VCARD\r\n");
    }

    // A Contacts row with a mailing and a company link; returns its Contact_Id.
    qint32 addRow(qint32 user, const QString& fullName, bool deleted = false) {
        // The phone 'old' is a marker: a row still holding it after a run was not written from a
        // card.
        const qint32 id =
            InsertAndNumber(connection(),
                            "Insert into Contacts (FullName, Phone, User_Id, Deleted) values ('" + SqlQuote(fullName) +
                                "', 'old', " + QString::number(user) + ", " + (deleted ? "True" : "False") + ")",
                            "Contacts", "Contact_Id");
        // One link of each kind, so links() gives 2 for a fresh row and 0 once the run has retired
        // it.
        connection().execute("Insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (1, " +
                             QString::number(id) + ")");
        connection().execute("Insert into RelationContactsAndCompanies (Company_Id, Contact_Id) values (1, " +
                             QString::number(id) + ")");
        return id;
    }

    // A snapshot by Contact_Id that includes soft-deleted rows. It does not follow later changes,
    // so take it after the run that is being checked.
    std::map<qint32, Row> rows(qint32 user) {
        std::map<qint32, Row> out;
        for (Recordset rs = connection().execute("Select * from Contacts where User_Id = " + QString::number(user));
             !rs.eof(); rs.moveNext())
            out[rs["Contact_Id"].toInt()] = {rs["Contact_Id"].toInt(), rs["FullName"].toString(),
                                             rs["Phone"].toString(), rs["Deleted"].toBool()};
        return out;
    }

    // Adds up both relation tables, so a result of 0 shows that neither kind of link was left
    // behind.
    int links(qint32 contactId) {
        const QString id = QString::number(contactId);
        return connection().execute("Select * from RelationContactsAndMailing where Contact_Id = " + id).recordCount() +
               connection()
                   .execute("Select * from RelationContactsAndCompanies where Contact_Id = " + id)
                   .recordCount();
    }

    // Gives the topics first and then the detail lines, each in order of Id and not interleaved. A
    // detail is prefixed with its indent: "1:2\t Deleted" is the message "2\t Deleted" at indent
    // 1.
    QStringList logLines() {
        QStringList out;
        for (Recordset rs = connection().execute("Select Topic from Logging order by Id"); !rs.eof(); rs.moveNext())
            out << rs["Topic"].toString();
        for (Recordset rs = connection().execute("Select LineMessage, Indent from LoggingDetails order by Id");
             !rs.eof(); rs.moveNext())
            out << QString::number(rs["Indent"].toInt()) + ":" + rs["LineMessage"].toString();
        return out;
    }

    QString folder_;
};

TEST_P(MailSyncTest, FirstImportLinksEveryContactAndRetiresOlderRows) {
    const qint32 old1 = addRow(kUser, "Old One");
    const qint32 old2 = addRow(kUser, "Old Two");
    const qint32 foreign = addRow(kOtherUser, "Someone Else");
    // The 55 in User1 must not count as a link: a first import ignores what the cards hold and
    // overwrites it with the number of the new row.
    addCard({"Sean", "O'Brien", "Sean O'Brien", "sean@example.ie", "1", "55"});
    addCard({"Jan", "Smit", "Jan Smit", "jan@example.nl", "2", ""});
    addCard({"Jan", "Smit", "Jan Smit", "jan@example.nl", "3", ""});  // same name and address: a row of its own
    addGroupCard();

    const SyncCounts counts = SynchroniseOutlookContacts(true);
    EXPECT_EQ(counts.added, 3);
    EXPECT_EQ(counts.updated, 0);
    EXPECT_EQ(counts.deleted, 2);

    const auto mine = rows(kUser);
    // Two retired rows and three imported ones: retiring only sets Deleted, so the old rows are
    // still there.
    ASSERT_EQ(mine.size(), 5u);
    EXPECT_TRUE(mine.at(old1).deleted);
    EXPECT_TRUE(mine.at(old2).deleted);
    EXPECT_EQ(links(old1) + links(old2), 0);
    // The other user's row has no card either, but the search for rows without an item is limited
    // to the current data set.
    EXPECT_EQ(rows(kOtherUser).at(foreign).deleted, false);
    EXPECT_EQ(links(foreign), 2);

    std::map<QString, int> linkedNames;
    for (const ContactItem& item : contacts().items()) {
        if (item.itemClass() != platform::mailclient::ClassContact) continue;
        const std::optional<qint32> id = ContactLink(item.user1());
        // Stops here when a link is missing or points outside the user's rows; mine.at() below
        // would throw instead.
        ASSERT_TRUE(id && mine.count(*id)) << item.user1().toStdString();
        const Row& row = mine.at(*id);
        EXPECT_FALSE(row.deleted);
        EXPECT_EQ(row.fullName, item.fullName());
        EXPECT_EQ(row.phone, item.homeTelephoneNumber());
        ++linkedNames[row.fullName];
    }
    // Counting by name shows that both cards named Jan Smit were imported. Their phones, 2 and 3,
    // were compared above with the row each one links to, so the links are not crossed.
    EXPECT_EQ(linkedNames, (std::map<QString, int>{{"Jan Smit", 2}, {"Sean O'Brien", 1}}));
    // There is no "Updated" line because that count is 0; the "Deleted" line is written whatever
    // its count.
    EXPECT_EQ(logLines(), (QStringList{"Outlook: 3 items", "1:2\t Deleted", "1:3\t Added"}));
}

TEST_P(MailSyncTest, LinkedItemsUpdateTheirRowsAndOthersAreImported) {
    const qint32 live = addRow(kUser, "Live Row");
    const qint32 retired = addRow(kUser, "Retired Row", true);
    const qint32 orphan = addRow(kUser, "Orphan Row");
    const qint32 foreign = addRow(kOtherUser, "Foreign Row");
    addCard({"Live", "Row", "Live Row", "live@example.org", "new 1", QString::number(live)});
    // The blanks are trimmed when the link is read, and the run then stores the plain number back.
    // The later search for rows without an item looks for that plain form.
    addCard({"Retired", "Row", "Retired Row", "r@example.org", "new 2", " " + QString::number(retired) + " "});
    // Digits followed by letters are no link, so this card becomes a new row and the live row
    // keeps the values of its own card.
    addCard({"Typed", "Link", "Typed Link", "t@example.org", "new 3", QString::number(live) + "abc"});
    // A valid number, but the row belongs to another user. The look-up is limited to the current
    // data set, so the card is imported as new.
    addCard({"Foreign", "Link", "Foreign Link", "f@example.org", "new 4", QString::number(foreign)});
    // Cut off before END:VCARD, yet it names the live row in its link: it must count as damaged
    // and not as a second update of that row.
    const QByteArray damaged =
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut off\r\nX-CARDORA-USER1:" + QByteArray::number(live) + "\r\n";
    {
        QFile file(folder_ + "/damaged.vcf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(damaged);
    }

    platform::wordproc::Application word;
    // Without a word processor in the state no progress is shown. The object is local to this
    // test, so the pointer is cleared again right after the run.
    addin::publieken().WordApp = &word;
    QStringList progress;
    QObject::connect(&word, &platform::wordproc::Application::statusBarChanged,
                     [&progress](const QString& text) { progress << text; });
    const SyncCounts counts = SynchroniseOutlookContacts(false);
    addin::publieken().WordApp = nullptr;
    ASSERT_GE(progress.size(), 2);
    // Progress is shown before an item is counted, so the first text has zeros; a last call after
    // the loop brings in the final item.
    EXPECT_EQ(progress.front(), "Contacts added: 0  contacts updated: 0");
    EXPECT_EQ(progress.back(), "Contacts added: 2  contacts updated: 2");
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.added, 2);
    // Only the orphan: the retired row is deleted already, but its card still links to it, so it
    // is not counted again.
    EXPECT_EQ(counts.deleted, 1);
    EXPECT_EQ(counts.damaged, 1);

    const auto mine = rows(kUser);
    EXPECT_EQ(mine.at(live).phone, "new 1");
    EXPECT_FALSE(mine.at(live).deleted);
    EXPECT_EQ(mine.at(retired).phone, "new 2");
    EXPECT_TRUE(mine.at(retired).deleted);  // updated, still deleted
    EXPECT_TRUE(mine.at(orphan).deleted);
    EXPECT_EQ(links(orphan), 0);
    EXPECT_EQ(links(live), 2);
    EXPECT_EQ(rows(kOtherUser).at(foreign).fullName, "Foreign Row");  // another user's row is never written
    EXPECT_EQ(rows(kOtherUser).at(foreign).phone, "old");

    const std::optional<ContactItem> typed = contacts().find("[FullName] = 'Typed Link'");
    ASSERT_TRUE(typed);
    const std::optional<qint32> typedId = ContactLink(typed->user1());
    ASSERT_TRUE(typedId);
    EXPECT_NE(*typedId, live);
    EXPECT_EQ(mine.at(*typedId).fullName, "Typed Link");
    // Follows the link the other way, from the row's number to the card, which works only if the
    // new number was saved into the card.
    const std::optional<ContactItem> found = FindOutlookContactItem(*typedId);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->fullName(), "Typed Link");
    // The topic counts the contact items read; the card that cannot be read is named.
    EXPECT_EQ(logLines(),
              (QStringList{"Outlook: 4 items", "1:1\t Deleted", "1:2\t Added", "1:2\t Updated",
                           "1:1\t Damaged cards skipped", "2:" + folder_ + "/damaged.vcf\t cannot be read, skipped"}));
    // Compared byte for byte: a damaged card is skipped, not repaired, rewritten or removed.
    QFile left(folder_ + "/damaged.vcf");
    ASSERT_TRUE(left.open(QIODevice::ReadOnly));
    EXPECT_EQ(left.readAll(), damaged);
}

// The refusal comes before the folder is read or a log topic written. The unlinked corporate row
// would otherwise be retired and the card imported, so rows, links, log and the card's User1 are
// all checked.
TEST_P(MailSyncTest, TheCorporateSetIsRefusedAndLeftAsItWas) {
    addin::publieken().CurrentUserId = -1;
    const qint32 corporate = addRow(-1, "Corporate Contact");
    addCard({"A", "B", "A B", "ab@example.org", "1", ""});
    EXPECT_THROW(SynchroniseOutlookContacts(false), SyncRefused);
    EXPECT_FALSE(rows(-1).at(corporate).deleted);
    EXPECT_EQ(links(corporate), 2);
    EXPECT_EQ(rows(-1).size(), 1u);
    EXPECT_TRUE(logLines().isEmpty());
    EXPECT_TRUE(contacts().items().front().user1().isEmpty());
}

// Runs khard, a vCard client we did not write, on the contacts folder; returns its output.
QString khard(const QString& configHome, const QStringList& arguments) {
    // Any failure, including a program that does not start, is reported and gives an empty string.
    // The calling test goes on, so its later checks may fail as well.
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Makes khard read the configuration written by the test, not that of the account running it.
    env.insert("XDG_CONFIG_HOME", configHome);
    process.setProcessEnvironment(env);
    // With no input to read, a question from khard meets the end of the file and does not wait for
    // an answer.
    process.setStandardInputFile(QProcess::nullDevice());
    process.start("khard", arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        ADD_FAILURE() << "khard " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

void writeText(const QString& path, const QByteArray& text,
               QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner) {
    QFile file(path);
    // An ASSERT in a helper leaves only the helper; the calling test continues with the file
    // missing.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    file.close();
    file.setPermissions(permissions);
}

TEST_P(MailSyncTest, AVCardClientReadsTheSyncedContactsAndItsEditsSyncBack) {
    addCard({"Sean", "O'Brien", "Sean O'Brien", "sean@example.ie", "+353 1 555 0101", ""});
    addCard({"Jan", "Smit", "Jan Smit", "jan@example.nl", "+31 20 555 0102", ""});
    ASSERT_EQ(SynchroniseOutlookContacts(true).added, 2);

    const QString config = testsupport::scratchDir() + "/khard-" + QUuid::createUuid().toString(QUuid::Id128);
    const QString editor = config + "/editor.sh";
    QDir().mkpath(config + "/khard");
    // Both editor settings name the script, so khard opens no interactive editor during the test.
    writeText(config + "/khard/khard.conf", "[addressbooks]\n[[mail]]\npath = " + folder_.toUtf8() +
                                                "\n[general]\ndefault_action = list\neditor = " + editor.toUtf8() +
                                                "\nmerge_editor = " + editor.toUtf8() + "\n");
    // The scripted editor changes Jan's number in the form khard offers for editing.
    writeText(editor, "#!/bin/sh\nsed -i 's/+31 20 555 0102/+31 20 555 0999/' \"$1\"\n",
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    const QString list = khard(config, {"list", "--parsable"});
    EXPECT_TRUE(list.contains("\tSean O'Brien\tmail")) << list.toStdString();
    EXPECT_TRUE(list.contains("\tJan Smit\tmail")) << list.toStdString();
    const QString emails = khard(config, {"email", "--parsable"});
    EXPECT_TRUE(emails.contains("sean@example.ie\tSean O'Brien")) << emails.toStdString();
    EXPECT_TRUE(emails.contains("jan@example.nl\tJan Smit")) << emails.toStdString();
    const QString phones = khard(config, {"phone", "--parsable"});
    EXPECT_TRUE(phones.contains("+353 1 555 0101\tSean O'Brien")) << phones.toStdString();

    // The first column of the parsable list holds the uid, which picks out exactly one card for
    // the edit.
    QString janUid;
    for (const QString& line : list.split('\n'))
        if (line.contains("\tJan Smit\t")) janUid = line.section('\t', 0, 0);
    ASSERT_FALSE(janUid.isEmpty());
    khard(config, {"edit", "--uid", janUid});

    // Both cards are linked since the first run, so both count as updated although only Jan's was
    // edited. No additions or deletions means that the link in User1 survived khard's rewriting of
    // the card.
    const SyncCounts counts = SynchroniseOutlookContacts(false);
    EXPECT_EQ(counts.updated, 2);
    EXPECT_EQ(counts.added, 0);
    EXPECT_EQ(counts.deleted, 0);
    QStringList phonesStored;
    for (const auto& [id, row] : rows(kUser)) phonesStored << row.phone;
    // The rows come in order of their number, which the test does not fix, so the phones are
    // sorted: "+31" comes before "+353" as text.
    phonesStored.sort();
    EXPECT_EQ(phonesStored, (QStringList{"+31 20 555 0999", "+353 1 555 0101"}));
}

TEST(ContactLinkText, OnlyWholeNumbersLink) {
    // 99999999999 is all digits but exceeds the 32-bit range, so it is no link. -3 passes because
    // only the form of the number is judged here; whether such a row exists is for ContactExists
    // to find out.
    const std::pair<QString, std::optional<qint32>> cases[] = {{"12", 12},
                                                               {" 12 ", 12},
                                                               {"12abc", std::nullopt},
                                                               {"", std::nullopt},
                                                               {"1; drop table Contacts", std::nullopt},
                                                               {"99999999999", std::nullopt},
                                                               {"-3", -3}};
    for (const auto& [text, expected] : cases) EXPECT_EQ(ContactLink(text), expected) << text.toStdString();
}

// Repeats each fixture test for every back end; the link text test above stands outside and runs
// once.
INSTANTIATE_TEST_SUITE_P(Backends, MailSyncTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace duruduz
