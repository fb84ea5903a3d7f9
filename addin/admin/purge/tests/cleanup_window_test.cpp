/*
 * Drives the cleanup window through its toolbar and then reads the database and the disk to see
 * what the click did. SetUp() seeds the same small case twice, once for user 3 and once for the
 * corporate data set, so a test can tell a purge of one from damage to the other. Two tests open
 * the window through ShowCleanup() and act inside a scripted modal; the other two build frmCleanup
 * themselves, because they inspect the form after the click.
 */
#include "addin/admin/purge/cleanup_window.h"

#include "addin/admin/purge/testing/admin_window_test.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>

namespace addin {
namespace {

using platform::dialogs::Kind;

class CleanupWindowTest : public testing::AdminWindowTest {
protected:
    void SetUp() override {
        AdminWindowTest::SetUp();
        // The base SetUp() may have skipped the test, but its return ends the base method only, so
        // the check is repeated before the connection is used.
        if (IsSkipped()) return;
        modRegistry().UserDocumentsFolder = tmp.filePath("Personal/Documents");
        modRegistry().CorporateDocumentsFolder = tmp.filePath("Corporate/Documents");
        // A deleted company with a filed letter and a deleted contact, in both data sets.
        for (const char* user : {"3", "-1"}) {
            const QString u = QString::fromLatin1(user);
            // Both data sets share the tables, so the suffix keeps the keys apart: user 3 gets
            // company 21 and contact 31, the corporate set company 22 and contact 32.
            const QString n = u == "3" ? "1" : "2";
            exec("Insert into Companies (Company_Id,Bedrijfsnaam,User_Id,Deleted) Values(2" + n + ",'Gone'," + u +
                 ",True)");
            exec("Insert into Contacts (Contact_Id,Fullname,User_Id,Deleted) Values(3" + n + ",'Ann'," + u + ",True)");
        }
        // The folder name is the company's key, which ties each letter to the deleted row seeded
        // above.
        for (const QString& folder : {documents(3) + "/21", documents(-1) + "/22"}) {
            QDir().mkpath(folder);
            QFile letter(folder + "/5.Doc");
            ASSERT_TRUE(letter.open(QIODevice::WriteOnly));
        }
        duruduz::WriteLog(connection(), 3, "Cleanup executed", true, 0);
    }

    QString documents(qint32 user) const {
        return user == -1 ? modRegistry().CorporateDocumentsFolder
                          : modRegistry().UserDocumentsFolder + "/" + QString::number(user);
    }

    qint64 count(const QString& sql) { return value(sql).toLongLong(); }
};

// The boxes carry their captions; "Execute" purges the data set, ticks every box and
// closes; the opener then learns it was executed.
TEST_P(CleanupWindowTest, ExecutePurgesTicksTheBoxesAndReportsIt) {
    QStringList captions;
    bool executed = false;
    {
        testing::ScriptedModal script;
        script.then([&](QDialog& dialog) {
            // The cast is unchecked: the script relies on the cleanup window being the first
            // dialog it meets.
            auto& form = static_cast<frmCleanup&>(dialog);
            EXPECT_EQ(form.windowTitle(), "Cleanup");
            for (int i = 0; i < 10; ++i) {
                captions << form.Check1(i)->text();
                EXPECT_EQ(form.Check1(i)->checkState(), Qt::Unchecked);
            }
            QAction* execute = button(dialog, "Execute");
            ASSERT_TRUE(execute);
            execute->trigger();
            // The window hides itself but still exists here, since ShowCleanup() has not returned,
            // so its boxes can be read after the click.
            EXPECT_TRUE(form.isHidden());
            EXPECT_FALSE(execute->isEnabled());
            for (int i = 0; i < 10; ++i) EXPECT_EQ(form.Check1(i)->checkState(), Qt::Checked) << i;
            const QString dir = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
            QDir().mkpath(dir);
            EXPECT_TRUE(form.grab().save(dir + "/cleanup.png"));
        });
        executed = ShowCleanup(nullptr);
    }
    EXPECT_TRUE(executed);
    // Compared as an ordered list, because one caption stands at both index 4 and index 6 and a
    // set would hide a missing box.
    EXPECT_EQ(captions, QStringList({"Delete template documents", "Update table history", "Update table templates",
                                     "Delete documents for companies", "Update table relation contacts and companies",
                                     "Update table companies", "Update table relation contacts and companies",
                                     "Update table relation contacts and mailings", "Update table contacts",
                                     "Delete contacts from Outlook"}));
    EXPECT_EQ(count("Select count(*) from Companies where Deleted = True"), 1);  // the corporate one stays
    EXPECT_EQ(count("Select count(*) from Contacts where User_Id = 3"), 0);
    EXPECT_FALSE(QFileInfo::exists(documents(3) + "/21"));
    EXPECT_TRUE(QFileInfo::exists(documents(-1) + "/22/5.Doc"));
    // The log line holds the count, a tab and the label; user 3 had one deleted company, 21, hence
    // the 1.
    EXPECT_EQ(count("Select count(*) from LoggingDetails where LineMessage = '1\tCompanies '"), 1);
}

TEST_P(CleanupWindowTest, CancelAndTheCloseBoxLeaveEverything) {
    for (const char* how : {"Cancel", "close box"}) {
        // Starts as true so that the check below fails unless ShowCleanup() really returned false.
        bool executed = true;
        {
            testing::ScriptedModal script;
            script.then([&](QDialog& dialog) {
                if (QString(how) == "Cancel") {
                    ASSERT_TRUE(button(dialog, "Cancel"));
                    button(dialog, "Cancel")->trigger();
                } else {
                    dialog.close();
                }
                EXPECT_TRUE(dialog.isHidden());
            });
            executed = ShowCleanup(nullptr);
        }
        EXPECT_FALSE(executed) << how;
        // Contacts 31 and 32 are both marked deleted, so a purge of either data set would lower
        // this 2.
        EXPECT_EQ(count("Select count(*) from Contacts"), 2) << how;
        EXPECT_TRUE(QFileInfo::exists(documents(3) + "/21/5.Doc")) << how;
    }
}

// A database that refuses a statement of the contacts step: the companies already purged
// in the transaction come back, the folder stays, the user is told why and may close.
TEST_P(CleanupWindowTest, ARefusedPurgeSaysWhyAndReportsNothingDone) {
    exec("Drop table RelationContactsAndMailing");
    frmCleanup form;
    form.LoadForm();
    form.show();
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        form.cToolbar1_ButtonClick("Execute");
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.startsWith("Nothing was deleted.\r\n"));
        // The table's name is matched without regard to case, because PostgreSQL folds unquoted
        // names to lower case.
        EXPECT_TRUE(dialogs.seen()[0].text.contains("RelationContactsAndMailing", Qt::CaseInsensitive));
    }
    EXPECT_FALSE(form.CleanupExecuted);
    EXPECT_FALSE(form.isHidden());
    EXPECT_TRUE(button(form, "Execute")->isEnabled());
    for (int i = 0; i < 10; ++i) EXPECT_EQ(form.Check1(i)->checkState(), Qt::Unchecked) << i;
    EXPECT_EQ(count("Select count(*) from Companies where User_Id = 3"), 1);
    EXPECT_TRUE(QFileInfo::exists(documents(3) + "/21/5.Doc"));
}

// In the corporate data set only a system manager may purge; the others are told so and
// the window stays open.
TEST_P(CleanupWindowTest, TheCorporateDataSetIsPurgedOnlyByASystemManager) {
    publieken().CurrentUserId = -1;
    // The refused round comes first: it leaves company 22 and its folder in place, so the second
    // round still has something to purge.
    for (const bool superuser : {false, true}) {
        publieken().IsSuperuser = superuser;
        frmCleanup form;
        form.LoadForm();
        form.show();
        {
            testsupport::ScriptedDialogs dialogs;
            if (!superuser) dialogs.expect(Kind::Information);
            form.cToolbar1_ButtonClick("Execute");
            if (!superuser) {
                ASSERT_EQ(dialogs.seen().size(), 1u);
                EXPECT_TRUE(dialogs.seen()[0].text.contains("No authorisation.."));
            }
        }
        EXPECT_EQ(form.CleanupExecuted, superuser);
        EXPECT_EQ(form.isHidden(), superuser);
        EXPECT_EQ(count("Select count(*) from Companies where User_Id = -1"), superuser ? 0 : 1);
        EXPECT_EQ(QFileInfo::exists(documents(-1) + "/22"), !superuser);
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, CleanupWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace addin
