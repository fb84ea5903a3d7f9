/*
 * Exercises the purge without a window, on rows, letter files and mail-client items together.
 * seed() lays out two data sets with deleted and kept entries side by side, Execute() runs on one
 * of them, and the tests compare complete snapshots: everything() flattens tables, files and items
 * into one list, logLines() does the same for the log. The cases run from full success through an
 * empty database, a refusal at each statement in turn and a folder that cannot be removed, to a
 * missing authorisation.
 */
#include "addin/admin/purge/purge.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/log/log_writer.h"
#include "platform/mailclient/mailclient.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

using namespace duruduz::purge;
using platform::mailclient::ContactField;

namespace {

// The data set purged and the one beside it whose rows and files must stay.
struct DataSetCase {
    const char* name;
    qint32 user;   // CurrentUserId of the purge
    qint32 other;  // another data set of the same database
};

class PurgeTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(tmp.isValid());
        mail = platform::mailclient::Namespace::logon(tmp.filePath(QStringLiteral("mail")));
        duruduz::ResetLogTopic();
    }

    // Corporate documents lie in Corporate/Documents, a user's in Personal/Documents/<id>.
    QString documents(qint32 user) const {
        return user == -1 ? tmp.filePath(QStringLiteral("Corporate/Documents"))
                          : tmp.filePath(QStringLiteral("Personal/Documents/%1").arg(user));
    }

    void exec(const QString& sql) { connection().execute(sql); }

    // Opening a file does not create its folders, so they are made first. The path comes back
    // exactly as given, ".." parts included, so history() can store that same spelling.
    QString file(const QString& path, const QByteArray& bytes = "letter") {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // User1 carries the contact's key, the link between a mail item and its row; everything()
    // prints it as "item 302".
    void mailItem(qint32 contactId) {
        auto item = mail->defaultFolder(platform::mailclient::FolderContacts).add();
        item.set(ContactField::User1, QString::number(contactId));
        item.set(ContactField::FullName, QStringLiteral("Contact %1").arg(contactId));
        item.save();
    }

    // A history row of a data set: corporate rows are company documents filed by a user.
    void history(qint32 dataSet, qint32 templateId, qint32 companyId, const QString& location) {
        // A corporate row carries User_Id 3 and is told apart by Company_Doc alone. In the
        // corporate case the other data set is user 3, so both kinds of row hold the same User_Id
        // and a purge that ignored Company_Doc would take the wrong ones.
        const bool corporate = dataSet == -1;
        exec(QStringLiteral("Insert into DocumentHistory (Location,Template_Id,Company_Id,User_Id,Company_Doc) "
                            "Values('%1',%2,%3,%4,%5)")
                 .arg(duruduz::SqlQuote(location))
                 .arg(templateId)
                 .arg(companyId)
                 .arg(corporate ? 3 : dataSet)
                 .arg(corporate ? QStringLiteral("True") : QStringLiteral("False")));
    }

    // Templates 101 (deleted), 102; companies 201 (deleted, with a folder), 202, 203
    // (deleted, no folder); contacts 301 (deleted, mirrored), 302 (mirrored, linked to
    // 201 and 202), 303 (deleted); and deleted rows of the other data set: 103, 204, 304.
    void seed(const DataSetCase& c) {
        // The keys stay the same whichever data set is purged and the owners change: "3" and "4",
        // or "-1" and "3". One list of expected keys therefore serves both.
        const QString u = QString::number(c.user), o = QString::number(c.other);
        for (const QString& row :
             {"101,'Old'," + u + ",True", "102,'Letter'," + u + ",False", "103,'Theirs'," + o + ",True"})
            exec("Insert into Template_Definition (Template_Id,Template_Name,User_Id,Deleted) Values(" + row + ")");
        for (const QString& row : {"201,'Gone BV'," + u + ",True", "202,'Stays BV'," + u + ",False",
                                   "203,'Folderless'," + u + ",True", "204,'Their BV'," + o + ",True"})
            exec("Insert into Companies (Company_Id,Bedrijfsnaam,User_Id,Deleted) Values(" + row + ")");
        for (const QString& row : {"301,'Ann'," + u + ",True", "302,'Bob'," + u + ",False", "303,'Cas'," + u + ",True",
                                   "304,'Dee'," + o + ",True"})
            exec("Insert into Contacts (Contact_Id,Fullname,User_Id,Deleted) Values(" + row + ")");
        // Contact 302 stays but loses its link to 201, because that company goes; 301,201 goes on
        // both counts. That leaves 302,202 and 304,204.
        for (const char* row : {"301,201", "302,201", "302,202", "304,204"})
            exec(
                QStringLiteral("Insert into RelationContactsAndCompanies (Contact_Id,Company_Id) Values(%1)").arg(row));
        for (const char* row : {"401,301", "401,302"})
            exec(QStringLiteral("Insert into RelationContactsAndMailing (Mailing_Id,Contact_Id) Values(%1)").arg(row));

        const QString docs = documents(c.user);
        // Letters of the deleted template: one in a kept company's folder, stored with
        // "\" and in another letter case; one already gone; one outside the documents
        // folder and one that climbs out of it.
        file(docs + "/202/11.Doc");
        // A named copy, since replace() changes the string in place. The file on disk is 11.Doc
        // with forward slashes, while the row says 11.DOC with backslashes, and the purge has to
        // match the two.
        QString stored = docs + "/202/11.DOC";
        history(c.user, 101, 202, stored.replace(u'/', u'\\'));
        history(c.user, 101, 202, docs + "/202/12.Doc");
        history(c.user, 101, 202, file(tmp.filePath(QStringLiteral("Elsewhere/13.Doc"))));
        // The text begins with the documents folder, yet for user 3 it resolves to
        // Personal/Documents/14.Doc, one level above that user's folder. Comparing the raw
        // beginnings of the paths would not notice.
        history(c.user, 101, 202, file(docs + "/../14.Doc"));
        // The other data set's letter of that template, and a letter of a kept template.
        history(c.other, 101, 204, file(documents(c.other) + "/204/15.Doc"));
        history(c.user, 102, 202, file(docs + "/202/16.Doc"));
        // The deleted company's folder and its history.
        file(docs + "/201/17.Doc");
        // Has no history row, unlike 17.Doc: it goes because the folder of company 201 goes as a
        // whole.
        file(docs + "/201/18.Doc");
        history(c.user, 102, 201, docs + "/201/17.Doc");
        for (qint32 id : {301, 302, 304}) mailItem(id);
    }

    QStringList column(const QString& sql) {
        QStringList out;
        for (auto rs = connection().execute(sql); !rs.eof(); rs.moveNext()) {
            QStringList fields;
            for (int i = 0; i < rs.fieldCount(); ++i) fields << rs.field(i).toString();
            out << fields.join(u',');
        }
        return out;
    }

    // Every row, file and mail-client item the purge may touch.
    QStringList everything() {
        QStringList out;
        out << column(QStringLiteral("Select Template_Id from Template_Definition order by Template_Id"));
        out << column(QStringLiteral("Select Company_Id from Companies order by Company_Id"));
        out << column(QStringLiteral("Select Contact_Id from Contacts order by Contact_Id"));
        out << column(
            QStringLiteral("Select Contact_Id,Company_Id from RelationContactsAndCompanies order by Contact_Id"));
        out << column(
            QStringLiteral("Select Mailing_Id,Contact_Id from RelationContactsAndMailing order by Contact_Id"));
        out << column(QStringLiteral("Select Template_Id,Company_Id from DocumentHistory order by Id"));
        QStringList files;
        // The mail store lies under the same temporary folder, and its files are skipped; its
        // items are listed further down through the client instead. The iterator promises no
        // order, hence the sort.
        for (QDirIterator it(tmp.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            const QString f = it.next();
            if (!f.contains(QStringLiteral("/mail/"))) files << QDir(tmp.path()).relativeFilePath(f);
        }
        files.sort();
        out << files;
        QStringList items;
        for (const auto& item : mail->defaultFolder(platform::mailclient::FolderContacts).items())
            items << "item " + item.user1();
        items.sort();
        return out << items;
    }

    // The indent is turned into leading spaces, so a line with indent 2 starts with two blanks and
    // the tests check the nesting along with the text.
    QStringList logLines() {
        QStringList out;
        for (auto rs =
                 connection().execute(QStringLiteral("Select Indent,LineMessage from LoggingDetails order by Id"));
             !rs.eof(); rs.moveNext())
            out << QString(static_cast<int>(rs.field(0).toLongLong()), u' ') + rs.field(1).toString();
        return out;
    }

    Purge purge(qint32 user) {
        Purge p(connection(), user, documents(user));
        p.setMailClient(mail);
        return p;
    }

    QTemporaryDir tmp;
    std::shared_ptr<platform::mailclient::Namespace> mail;
};

TEST_P(PurgeTest, RemovesWhatWasDeletedInTheDataSetAndNothingElse) {
    for (const DataSetCase& c : {DataSetCase{"personal", 3, 4}, DataSetCase{"corporate", -1, 3}}) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"Template_Definition", "Companies", "Contacts", "RelationContactsAndCompanies",
                                  "RelationContactsAndMailing", "DocumentHistory", "LoggingDetails"})
            exec(QStringLiteral("Delete from %1").arg(QLatin1String(table)));
        // This removes the mail store too, so the folder is made again and the client logged on
        // afresh before seed() adds items.
        QDir(tmp.path()).removeRecursively();
        QDir().mkpath(tmp.path());
        mail = platform::mailclient::Namespace::logon(tmp.filePath(QStringLiteral("mail")));
        seed(c);
        const QString docs = QDir(tmp.path()).relativeFilePath(documents(c.user));
        const QString theirs = QDir(tmp.path()).relativeFilePath(documents(c.other));

        const PurgeOutcome outcome = purge(c.user).Execute();

        EXPECT_TRUE(outcome.executed);
        EXPECT_EQ(outcome.failure, QString());
        // In the order of everything(): two templates, two companies, two contacts, the company
        // links, the mailing link, and history by insertion. 101,204 outlives template 101 because
        // it belongs to the other data set.
        QStringList expected = {"102",     "103",     "202",     "204",     "302",    "304",
                                "302,202", "304,204", "401,302", "101,204", "102,202"};
        QStringList files = {"Elsewhere/13.Doc", QFileInfo(docs + "/../14.Doc").filePath(), docs + "/202/16.Doc",
                             theirs + "/204/15.Doc"};
        // The snapshot holds resolved paths, so "Personal/Documents/3/../14.Doc" has to become
        // "Personal/Documents/14.Doc" before the sort.
        for (QString& f : files) f = QDir::cleanPath(f);
        files.sort();
        expected << files << "item 302"
                 << "item 304";
        EXPECT_EQ(everything(), expected);

        const QString outside = tmp.filePath(QStringLiteral("Elsewhere/13.Doc"));
        const QString climbing = documents(c.user) + "/../14.Doc";
        // The 4 documents are the history rows of template 101 in this data set: 11 was deleted,
        // 12 was already gone, 13 and 14 were kept but still count. The 2 companies are 201 and
        // 203, and 203 gets a line of its own because it has no folder.
        EXPECT_EQ(logLines(), QStringList({"Cleanup details", " Templates: ## Deleted",
                                           "  (*) Document outside the documents folder kept: " + outside,
                                           "  (*) Document outside the documents folder kept: " + climbing,
                                           "  1\tTemplates ", "  4\tDocuments involved", " Companies: ## Deleted",
                                           "(*) CompanyDocs for: 203 Do not exist any longer!", "  2\tCompanies ",
                                           "  2\tDocuments involved", " Contacts: ## Deleted", "  2\tContacts ",
                                           "  1\tOutlook contacts"}));
    }
}

TEST_P(PurgeTest, NothingDeletedStillLogsEveryStepWithZeroCounts) {
    const PurgeOutcome outcome = Purge(connection(), 3, documents(3)).Execute();  // no mail client either
    EXPECT_TRUE(outcome.executed);
    // No line mentions the mail client, although it is absent here: there was no deleted contact
    // to look up in it.
    EXPECT_EQ(logLines(),
              QStringList({"Cleanup details", " Templates: ## Deleted", "  0\tTemplates ", "  0\tDocuments involved",
                           " Companies: ## Deleted", "  0\tCompanies ", "  0\tDocuments involved",
                           " Contacts: ## Deleted", "  0\tContacts ", "  0\tOutlook contacts"}));
}

// Whichever statement is refused, every row, file and item stays, and the log says why.
TEST_P(PurgeTest, ARefusedStatementLeavesRowsFilesAndItemsAsTheyWere) {
    seed({"personal", 3, 4});
    const QStringList before = everything();
    int k = 1;
    // Each round lets one more statement through: k = 1 refuses the first, k = 2 the second, until
    // k lies beyond the last one and the purge succeeds. seed() runs once, since a refused round
    // must leave nothing to restore.
    for (;; ++k) {
        exec(QStringLiteral("Delete from LoggingDetails"));
        Purge p = purge(3);
        std::vector<std::pair<int, Mark>> marks;
        p.setMarks([&](int box, Mark state) { marks.emplace_back(box, state); });
        p.failAtStatement(k);
        const PurgeOutcome outcome = p.Execute();
        if (outcome.executed) break;
        SCOPED_TRACE(k);
        EXPECT_TRUE(outcome.failure.contains(QStringLiteral("injected failure"))) << outcome.failure.toStdString();
        EXPECT_EQ(everything(), before);
        ASSERT_EQ(logLines().size(), 2);
        EXPECT_TRUE(logLines()[1].startsWith(QStringLiteral(" (*) Cleanup failed, nothing was deleted: ")));
        ASSERT_GE(marks.size(), 10u);
        // Marks made before the refusal may precede these; the final ten, as many as the window
        // has boxes, must take them back.
        for (std::size_t i = marks.size() - 10; i < marks.size(); ++i) EXPECT_EQ(marks[i].second, Mark::Cleared);
    }
    EXPECT_GT(k, 15);  // every statement of the fixture's purge was refused once
    EXPECT_NE(everything(), before);
}

// Refuses to remove one folder and passes other paths on to the base class. The comparison is by
// exact text, so the path must be spelled as the purge spells it.
class FailingFolder : public PurgeFiles {
public:
    explicit FailingFolder(QString path) : path_(std::move(path)) {}
    void removeFolder(const QString& path) override {
        if (path == path_) throw FileError("Deleting folder " + path + ": Device or resource busy");
        PurgeFiles::removeFolder(path);
    }

private:
    QString path_;
};

TEST_P(PurgeTest, AFolderThatStaysAndAMissingMailClientAreLoggedAndTheRestIsDone) {
    seed({"personal", 3, 4});
    const QString folder = documents(3) + "/201";
    FailingFolder files(folder);
    Purge p(connection(), 3, documents(3));  // no mail client
    p.setFiles(files);
    const PurgeOutcome outcome = p.Execute();
    // A folder that stays does not bring the rows back: the outcome is still executed, and the
    // path is handed back in foldersLeft.
    EXPECT_TRUE(outcome.executed);
    EXPECT_EQ(outcome.foldersLeft, QStringList{folder});
    EXPECT_TRUE(QFile::exists(folder + "/17.Doc"));
    EXPECT_FALSE(QFile::exists(documents(3) + "/202/11.Doc"));
    EXPECT_EQ(column(QStringLiteral("Select Contact_Id from Contacts order by Contact_Id")),
              QStringList({"302", "304"}));
    const QStringList lines = logLines();
    EXPECT_TRUE(
        lines.contains("  (*) Company folder not deleted: Deleting folder " + folder + ": Device or resource busy"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  (*) Mail client not available: no Outlook contacts deleted")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  0\tOutlook contacts")));
    // The item of 301 stays with the other two, although its contact row is gone.
    EXPECT_EQ(mail->defaultFolder(platform::mailclient::FolderContacts).count(), 3);
}

TEST_P(PurgeTest, WithoutAuthorisationNothingHappens) {
    seed({"corporate", -1, 3});
    const QStringList before = everything();
    Purge p = purge(-1);
    p.setAuthorisation([] { return false; });
    EXPECT_FALSE(p.Execute().executed);
    EXPECT_EQ(everything(), before);
    // The authorisation is asked before anything is logged, so not even the topic line appears.
    EXPECT_TRUE(logLines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Backends, PurgeTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
