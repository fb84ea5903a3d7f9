// Filing produced letters on a real database (both back ends) and real documents: the
// row, the file and its "Db Filed" property, failures that leave nothing half done, and
// the filing window's labels, keys and looks.
#include "addin/core/menus/menus.h"
#include "addin/core/records/company.h"
#include "addin/core/state/state.h"
#include "addin/office/filing/filing.h"
#include "addin/office/filing/history_window.h"
#include "addin/office/filing/testing/office_test.h"
#include "addin/office/templates/template_fields.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QToolBar>

using namespace addin;
using namespace addin::office;
using platform::dialogs::Kind;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;
using testsupport::ScriptedDialogs;

namespace {

// Runs each test against a database with one live and one deleted template, contact and company,
// so that the cases can pick either kind by id.
class FilingTest : public addin::office::testing::OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        // The return in the base SetUp leaves only that method, so a skipped test has to be caught
        // here again before the connection is used.
        if (IsSkipped()) return;
        registerMenuBuilders();
        connection().execute(
            "insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) "
            "values (7, 'Offer', false, 3), (8, 'Old offer', true, 3)");
        connection().execute(
            "insert into Contacts (Contact_Id, FullName, Deleted) values (4, 'Eva Berg', false), "
            "(5, 'Gone Person', true)");
        // Company 10 is marked deleted, yet the window is expected to name it.
        connection().execute(
            "insert into Companies (Company_Id, Bedrijfsnaam, Deleted) values (9, 'Noordzee', false), "
            "(10, 'Closed BV', true)");
    }

    // A produced letter with the given ids, unsaved, active in the word processor.
    Document* openLetter(const QStringList& ids, const QString& filed = "No") {
        // The letter is built and saved as a file first and then opened through the application,
        // so that it becomes the active document the window asks for.
        auto made = Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>Dear Eva</w:t></w:r></w:p>"),
                                          root_ + "/MERGEDOCUMENT1.DOC");
        const QStringList names{kTemplateNumber, kContactIdProperty, kCompanyIdProperty};
        for (int i = 0; i < names.size(); ++i) {
            // A null string leaves the property out altogether, which is how a case gets a letter
            // with a missing id. A list that is too short has the same effect, since value() then
            // returns a null string.
            if (!ids.value(i).isNull()) made->setCustomProperty({names[i], PropertyType::String, ids[i], false});
        }
        if (!filed.isNull()) made->setCustomProperty({kFiled, PropertyType::String, filed, false});
        QDir().mkpath(root_);
        made->saveAs(root_ + "/MERGEDOCUMENT1.DOC");
        Document* letter = app_.openDocument(root_ + "/MERGEDOCUMENT1.DOC");
        // Changing a property after opening makes the letter unsaved, the state in which the tests
        // need it to begin.
        letter->setCustomProperty({"Touched", PropertyType::String, "yes", false});
        EXPECT_FALSE(letter->saved());
        return letter;
    }

    long historyRows() {
        auto rows = connection().execute("select count(*) from DocumentHistory");
        return rows.field(0).toLongLong();
    }
};

TEST_P(FilingTest, FilingWritesTheRowTheFileAndTheProperty) {
    struct Case {
        const char* name;
        qint32 currentUser;
        QString folder;  // relative to the scratch root
        bool companyDoc;
    };
    // User 3 files under a folder of their own, while -1 selects the corporate folder, which has
    // no user level.
    const Case cases[] = {{"personal", 3, "/Personal/Documents/3/9", false},
                          {"corporate", -1, "/Corporate/Documents/9", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only CurrentUserId changes between the cases. OwnUserId stays 3 from the fixture, so
        // User_Id is expected to be 3 in both.
        publieken().CurrentUserId = c.currentUser;
        // The new row is found below merely by not being the orphan, so the row of the previous
        // case has to go first.
        connection().execute("delete from DocumentHistory");
        // A row an earlier filing left unfinished must stay as it is.
        connection().execute("insert into DocumentHistory (Doc_Id, User_Id, Company_Doc, Description) values (0, 3, " +
                             QString(c.companyDoc ? "true" : "false") + ", 'orphan')");
        auto company = std::make_shared<records::Company>();
        // The id equals the letter's company id; with another one FileDocument would leave the
        // history flag alone.
        company->setLng_Company_Id(9);
        publieken().CurrentCompany = company;
        Document* letter = openLetter({"7", "4", "9"});

        const QString folder = CompanyDocumentFolder(9);
        EXPECT_EQ(folder, root_ + c.folder);
        EXPECT_TRUE(QFileInfo(folder).isDir());
        // The apostrophe and the double quotes check that the description survives being written
        // into an SQL text.
        ASSERT_TRUE(FileDocument(*letter, DocumentHistoryIds(*letter), "Eva's offer, \"final\"", folder));

        auto rows = connection().execute("select * from DocumentHistory where Description <> 'orphan'");
        ASSERT_FALSE(rows.eof());
        const qint32 id = rows["Id"].toInt();
        const QString file = folder + "/" + QString::number(id) + ".Doc";
        // Doc_Id must repeat the row's own Id, which shows that the row was numbered by its own
        // insert.
        EXPECT_EQ(rows["Doc_Id"].toInt(), id);
        EXPECT_EQ(rows["Location"].toString(), file);
        EXPECT_EQ(rows["Description"].toString(), "Eva's offer, \"final\"");
        EXPECT_EQ(rows["Contact_Id"].toInt(), 4);
        EXPECT_EQ(rows["Company_Id"].toInt(), 9);
        EXPECT_EQ(rows["Template_Id"].toInt(), 7);
        EXPECT_EQ(rows["User_Id"].toInt(), 3);
        EXPECT_EQ(rows["Company_Doc"].toBool(), c.companyDoc);
        EXPECT_EQ(rows["DateCreated"].value().toDate(), QDate::currentDate());
        EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(rows["TimeCreated"].toString()).hasMatch())
            << rows["TimeCreated"].toString().toStdString();
        // Moving past the first row proves that one filing made exactly one row.
        rows.moveNext();
        EXPECT_TRUE(rows.eof());
        auto orphan = connection().execute("select * from DocumentHistory where Description = 'orphan'");
        // The orphan keeps its 0 and its empty location, so the filing did not mistake it for its
        // own row.
        EXPECT_EQ(orphan["Doc_Id"].toInt(), 0);
        EXPECT_TRUE(orphan["Location"].toString().isEmpty());

        EXPECT_EQ(letter->fullName(), file);
        EXPECT_TRUE(letter->saved());
        EXPECT_TRUE(company->blnDocumentHistory());
        // The file is read again from disk because the open letter would show "Yes" even if the
        // property had been set only after the save.
        const auto reopened = Document::open(file);
        EXPECT_EQ(reopened->customPropertyValue(kFiled).toString(), "Yes");
        // The next case saves its letter under the same name, so this one is closed first.
        app_.closeDocument(letter);
    }
}

TEST_P(FilingTest, AFailedFilingLeavesNoRowAndTheLetterUnfiled) {
    Document* letter = openLetter({"7", "4", "9"});
    // A plain file where the company folder should be: the save cannot succeed.
    const QString folder = root_ + "/blocked";
    QFile blocker(folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    ScriptedDialogs dialogs;
    // The timed message of the failure path is the one dialog expected.
    dialogs.expect(Kind::Information);
    EXPECT_FALSE(FileDocument(*letter, DocumentHistoryIds(*letter), "x", folder));
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("Documenthistory"));
    // The insert itself had worked, so an empty table shows that the rollback took the row back.
    EXPECT_EQ(historyRows(), 0);
    EXPECT_EQ(letter->customPropertyValue(kFiled).toString(), "No");
    EXPECT_EQ(letter->fullName(), root_ + "/MERGEDOCUMENT1.DOC");
    // The letter was unsaved before the attempt and must be so again, or its changes could be lost
    // without a question at closing.
    EXPECT_FALSE(letter->saved());
    // The statement that failed went to the log.
    auto log = connection().execute("select * from LoggingDetails order by Id");
    // The lines were written after the rollback and therefore survive it. The first one is the
    // step that failed, here "Save as" with the blocked path.
    ASSERT_FALSE(log.eof());
    EXPECT_TRUE(log["LineMessage"].toString().contains("blocked")) << log["LineMessage"].toString().toStdString();
}

// Everything succeeds but the commit (a constraint the database checks only then): the row
// is rolled back, the file written under the row's id goes, and the letter is known by
// its own name again, unsaved and unfiled, so that saving it does not make a file that no
// row names.
TEST_P(FilingTest, AFailedCommitLeavesTheLetterItsOwnName) {
    if (GetParam() == platform::ado::testing::Backend::SQLite) {
        // SQLite checks foreign keys only when told to, and the setting has no effect inside a
        // transaction, so it is made before filing begins.
        connection().execute("PRAGMA foreign_keys = ON");
        // The parent table stays empty, so any reference to it is a violation.
        connection().execute("create table FilingParent (Id integer primary key)");
        connection().execute(
            "create table FilingBlock (Ref integer references FilingParent (Id) "
            "deferrable initially deferred)");
        // Filing fires the trigger inside its own transaction. The reference -1 has no parent, but
        // the deferred constraint lets the insert pass and fails only at the commit.
        connection().execute(
            "create trigger BlockFiling after insert on DocumentHistory "
            "begin insert into FilingBlock values (-1); end");
    } else {
        connection().execute("create table FilingParent (Id integer primary key)");
        connection().execute(
            "create table FilingBlock (Ref integer references FilingParent (Id) "
            "deferrable initially deferred)");
        // PostgreSQL wants the trigger's work in a function of its own; the effect is the same as
        // in the SQLite branch.
        connection().execute(
            "create function block_filing() returns trigger language plpgsql as "
            "'begin insert into FilingBlock values (-1); return new; end'");
        connection().execute(
            "create trigger BlockFiling after insert on DocumentHistory "
            "for each row execute function block_filing()");
    }
    Document* letter = openLetter({"7", "4", "9"});
    // This folder is a real one, so the save succeeds and the commit is the only step left to
    // fail.
    const QString folder = CompanyDocumentFolder(9);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    EXPECT_FALSE(FileDocument(*letter, DocumentHistoryIds(*letter), "x", folder));
    EXPECT_EQ(historyRows(), 0);
    // The save had already renamed the letter to the row's file, so this checks that the old name
    // was put back.
    EXPECT_EQ(letter->fullName(), root_ + "/MERGEDOCUMENT1.DOC");
    EXPECT_FALSE(letter->readOnly());
    EXPECT_FALSE(letter->saved());
    EXPECT_EQ(letter->customPropertyValue(kFiled).toString(), "No");
    // The file was written before the commit failed, so an empty folder shows that it was removed
    // again.
    EXPECT_TRUE(QDir(folder).entryList(QDir::Files).isEmpty())
        << QDir(folder).entryList(QDir::Files).join(", ").toStdString();
    auto log = connection().execute("select * from LoggingDetails order by Id");
    ASSERT_FALSE(log.eof());
    // "Commit" is the step name FileDocument had noted last, and it is the first line logged.
    EXPECT_TRUE(log["LineMessage"].toString().contains("Commit")) << log["LineMessage"].toString().toStdString();
}

TEST_P(FilingTest, TheWindowNamesTheLetterAndFilesOrLetsGo) {
    struct Case {
        const char* name;
        QStringList ids;
        QString templateLabel, contactLabel, companyLabel;
    };
    // The second case names rows marked deleted. The third leaves out the template id, gives "x",
    // which reads as 0, and names company 77, which has no row and so leaves the label blank.
    const Case cases[] = {
        {"known", {"7", "4", "9"}, "Offer", "Eva Berg", "Noordzee"},
        {"deleted rows", {"8", "5", "10"}, "Template does not longer exist!", "No Duruduz", "Closed BV"},
        {"missing and bad ids", {QString(), "x", "77"}, "Template does not longer exist!", "No Duruduz", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Document* letter = openLetter(c.ids);
        frmHistory window;
        // Loading fills the labels from the active document, so the letter has to be opened before
        // this.
        window.LoadForm();
        window.show();
        EXPECT_EQ(window.lbl_template->text(), c.templateLabel);
        EXPECT_EQ(window.lbl_Contact->text(), c.contactLabel);
        EXPECT_EQ(window.lbl_Company->text(), c.companyLabel);
        EXPECT_EQ(window.Txt_Description->text(), "Describe document here for archiving..");
        // Escape files nothing and lets the letter go unasked.
        QTest::keyClick(window.Txt_Description, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
        // The letter was opened unsaved, so it is Escape that marked it as saved, although nothing
        // was written.
        EXPECT_TRUE(letter->saved());
        EXPECT_EQ(historyRows(), 0);
        app_.closeDocument(letter);
    }

    // A fresh letter and window are used for filing, as those of the loop are closed and done
    // with.
    Document* letter = openLetter({"7", "4", "9"});
    frmHistory window;
    window.LoadForm();
    window.show();
    auto* toolbar = window.findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    QStringList keys;
    for (QAction* action : toolbar->actions()) keys << action->data().toString();
    // The order matters too: the list is compared in the sequence in which the buttons stand on
    // the toolbar.
    EXPECT_EQ(keys, QStringList({"SaveAndClose", "DontSaveAndClose"}));
    window.Txt_Description->setText("Offer for the herring season");
    // A picture of the window is kept only when the variable names a folder for it; ordinary runs
    // skip this.
    if (qEnvironmentVariableIsSet("TARN_TEST_SHOTS")) {
        window.grab().save(qEnvironmentVariable("TARN_TEST_SHOTS") + "/filing-window.png");
    }
    // The key goes to the text field, which has the focus in use, so this also shows that the
    // window gets Ctrl+S while the user is typing.
    QTest::keyClick(window.Txt_Description, Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(window.Filed);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(historyRows(), 1);
    EXPECT_TRUE(letter->saved());
    // The id is generated and therefore matched as digits only, while user 3 and company 9 are
    // fixed parts of the path.
    EXPECT_TRUE(letter->fullName().contains(QRegularExpression("/Personal/Documents/3/9/\\d+\\.Doc$")))
        << letter->fullName().toStdString();

    // LibreOffice finds the letter filed.
    const QString out = root_ + "/odt";
    const QString converted = platform::wordproc::testing::convertWithLibreOffice({letter->fullName()}, "odt", out);
    // An empty answer means the conversion worked; otherwise the text is printed as the reason.
    ASSERT_TRUE(converted.isEmpty()) << converted.toStdString();
    // completeBaseName drops only the last suffix, so "1.Doc" is looked for as "1.odt".
    const QString odt = out + "/" + QFileInfo(letter->fullName()).completeBaseName() + ".odt";
    EXPECT_EQ(platform::wordproc::testing::odfUserProperties(odt).value(kFiled), "Yes");
}

// Each test above runs once per database back end, and the back end's name becomes part of the
// test's name.
INSTANTIATE_TEST_SUITE_P(Backends, FilingTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
