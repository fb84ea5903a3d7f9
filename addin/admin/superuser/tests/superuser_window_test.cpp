/*
 * Drives frmSuperuser against a database, once for each backend, and compares the window with the
 * tables, the disk and the shared state. Dialog answers and the popup's choice are scripted in
 * advance, so nothing waits for a person. Tests of the modal path hand a script to ScriptedModal
 * before calling ShowSystemManager; the others show the window themselves and press its buttons.
 */
#include "addin/admin/superuser/superuser_window.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/state/state.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;
using testsupport::ScriptedDialogs;

namespace {

// Gives each test three users, a known shared state and a folder name of its own.
class SuperuserWindowTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base class ends only its own SetUp, so this one has to stop by itself
        // before it uses the connection.
        if (IsSkipped()) return;
        resetState();
        // The connection belongs to the fixture. The empty deleter lets the shared state hold it
        // without destroying it.
        publieken().AdoConnection =
            std::shared_ptr<platform::ado::Connection>(&connection(), [](platform::ado::Connection*) {});
        // Matches the first user inserted below, which keeps that row out of the list.
        publieken().OwnUserId = 1;
        publieken().CurrentUserId = 1;
        publieken().IsSuperuser = true;
        modRegistry().AnimationOn = "No";
        modRegistry().CorporateFolder = "Not set";
        modRegistry().CorporateTitle = "Carrow and Tessel";
        // The own row (never listed), a system manager with an apostrophe, and a user
        // whose name holds the mark's star.
        connection().execute(
            "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser) "
            "Values (1, 'jan', 'pc1', True)");
        connection().execute(
            "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser) "
            "Values (2, 'O''Neil', 'pc2', True)");
        connection().execute(
            "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser) "
            "Values (3, 'star*man', 'pc3', False)");
        // The name of a parameterised test contains a slash, which would turn the folder into two
        // levels; it becomes an underscore.
        base_ = testsupport::scratchDir() + "/" +
                QString(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '_');
        // Takes away what an earlier run may have left, because the tests check that folders are
        // missing.
        QDir(base_).removeRecursively();
    }
    void TearDown() override {
        resetState();
        DatabaseTest::TearDown();
    }

    QStringList listed(const frmSuperuser& window) {
        QStringList texts;
        for (int row = 0; row < window.lstUsers->count(); ++row) texts << window.lstUsers->item(row)->text();
        return texts;
    }
    // An empty table gives two empty strings.
    std::pair<QString, QString> systemRow() {
        auto rows = connection().execute("Select * from System");
        if (rows.eof()) return {};
        return {rows.field("Corporate_Environment").toString(), rows.field("Dialog_Title").toString()};
    }
    // Asks the table and not the window, so it also works for user 1, who is not listed.
    bool superuser(int userId) {
        return connection()
            .execute("Select Superuser from User_Definition where User_Id = " + QString::number(userId))
            .field("Superuser")
            .toBool();
    }

    QString base_;  // a folder whose parent exists, itself missing
};

TEST_P(SuperuserWindowTest, RightButtonTogglesTheStoredRightByTheEntrysFlag) {
    QString chosenKey;
    int popups = 0;
    // The runner takes the place of the real popup: it counts the openings and answers with the
    // entry that belongs to chosenKey. It is shared by all menus, so the previous one is put back
    // at the end.
    const auto previous = PopupMenu::setRunner([&](PopupMenu& menu, QPoint, int) {
        ++popups;
        EXPECT_EQ(menu.caption(1), "Toggle superuser yes / no");
        return menu.find(chosenKey);
    });
    frmSuperuser window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Corporate settings");
    // The order is by user id, and the mark follows the stored right: user 2 has it, user 3 does
    // not.
    EXPECT_EQ(listed(window), QStringList({"O'Neil on pc2 (*)", "star*man on pc3"}));
    QWidget* viewport = window.lstUsers->viewport();
    // Clicks on the viewport, where the window's event filter listens.
    const auto rightClick = [&](int row) {
        QTest::mouseClick(viewport, Qt::RightButton, {},
                          window.lstUsers->visualItemRect(window.lstUsers->item(row)).center());
    };

    rightClick(0);  // nothing selected: no menu
    EXPECT_EQ(popups, 0);

    chosenKey = "mnuToggleSuperuser";
    // The steps build on each other: the second takes back what the first did, which works only if
    // the refilled list carries the new flag.
    const struct {
        int row;
        int userId;
        bool after;
        const char* text;
    } steps[] = {
        {1, 3, true, "star*man on pc3 (*)"},  // the star in the name is no mark
        {1, 3, false, "star*man on pc3"},
        {0, 2, false, "O'Neil on pc2"},
    };
    for (const auto& step : steps) {
        // The row is selected in code because a right click leaves the selection alone.
        window.lstUsers->setCurrentRow(step.row);
        rightClick(step.row);
        EXPECT_EQ(superuser(step.userId), step.after) << step.text;
        EXPECT_EQ(window.lstUsers->item(step.row)->text(), step.text);
    }
    chosenKey.clear();  // dismissed: nothing changes
    rightClick(0);
    // Still False from the third step.
    EXPECT_FALSE(superuser(2));
    EXPECT_TRUE(superuser(1));
    // Three steps and the dismissed menu make four; the click without a selection opened none.
    EXPECT_EQ(popups, 4);
    PopupMenu::setRunner(previous);
}

TEST_P(SuperuserWindowTest, SaveMakesTheFoldersThenTheRowThenTheState) {
    // The apostrophes in the folder and in the title below check that both survive the trip
    // through SQL text.
    const QString folder = base_ + "/Shared/O'Brien's";
    // This also makes the corporate folder itself, so saving has only Documents and Backups left
    // to make.
    QDir().mkpath(folder + "/Templates");  // one sub-folder is there already
    addin::testing::ScriptedModal modal;
    modal.then([&](QDialog& dialog) {
        auto& window = static_cast<frmSuperuser&>(dialog);
        EXPECT_EQ(window.lbl_CorporateFolder->text(), "Not set");
        EXPECT_EQ(window.lbl_CorporateTitle->text(), "Carrow and Tessel");
        ScriptedDialogs dialogs;
        // The answers are used in this order: the folder, a title of blanks, then a real title.
        // The second title prompt is therefore needed to change the label.
        dialogs.expect(Kind::FolderPrompt, Reply(Button::Ok, folder))
            .expect(Kind::TextPrompt, Reply(Button::Ok, "  "))
            .expect(Kind::TextPrompt, Reply(Button::Ok, "O'Brien's title"));
        window.Command1_Click("Corporate_Environment");
        window.Command1_Click("CoorporateDialogTitle");
        EXPECT_EQ(window.lbl_CorporateTitle->text(), "Carrow and Tessel");  // blanks change nothing
        window.Command1_Click("CoorporateDialogTitle");
        EXPECT_EQ(dialogs.seen()[0].text, "Select folder for corporate environment");
        EXPECT_EQ(dialogs.seen()[1].text, "Give company text for dialogs");
        // A successful save unloads the window, which lets the modal call below return.
        window.cmd_Update_Settings->click();
    });
    // The script above runs inside this call, so the checks after it see the finished save.
    ShowSystemManager(nullptr);
    // The empty entry stands for the corporate folder itself.
    for (const char* sub : {"", "/Documents", "/Templates", "/Backups"}) {
        EXPECT_TRUE(QFileInfo(folder + sub).isDir()) << sub;
    }
    EXPECT_EQ(systemRow(), std::make_pair(folder, QString("O'Brien's title")));
    EXPECT_EQ(modRegistry().CorporateFolder, folder);
    EXPECT_EQ(modRegistry().CorporateBackupsFolder, folder + "/Backups");
    EXPECT_EQ(modRegistry().CorporateTitle, "O'Brien's title");
}

TEST_P(SuperuserWindowTest, MissingSystemRowIsAddedBySaving) {
    connection().execute("Delete from System");
    frmSuperuser window;
    window.show();
    // Form_Load found no row to fill the label from.
    EXPECT_EQ(window.lbl_CorporateFolder->text(), "");
    // Saving reads the labels, so setting them directly does the work of the two prompts.
    window.lbl_CorporateFolder->setText(base_);
    window.lbl_CorporateTitle->setText("Title");
    window.cmd_Update_Settings->click();
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(systemRow(), std::make_pair(base_, QString("Title")));
    // One row shows that the save inserted, and did so once.
    EXPECT_EQ(connection().execute("Select count(*) as n from System").field("n").toInt(), 1);
    EXPECT_TRUE(QFileInfo(base_ + "/Documents").isDir());
}

// A step that fails leaves no folder it made, the table and the add-in state as they
// were, says why, and keeps the window open.
TEST_P(SuperuserWindowTest, AFailedSaveChangesNothingAndSaysWhy) {
    // Here named is a word that the error text must contain.
    const struct {
        const char* label;
        bool fileForTemplates;
        bool dropTable;
        const char* named;
    } cases[] = {
        {"a file where Templates must be", true, false, "Templates"},
        {"the table refuses", false, true, "System"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The first case leaves its own folder and file behind; the second must start without
        // them.
        QDir(base_).removeRecursively();
        const QString folder = base_ + "/corp";
        // Documents is made first, then the file stops Templates. The undo has to remove Documents
        // again, and Backups is never reached.
        if (c.fileForTemplates) {
            QDir().mkpath(folder);
            QFile file(folder + "/Templates");
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        frmSuperuser window;
        window.show();
        // Dropped only after the window has loaded, because Form_Load reads the table too. By the
        // time the save fails, all four folders have been made.
        if (c.dropTable) connection().execute("Drop Table System");
        window.lbl_CorporateFolder->setText(folder);
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        window.cmd_Update_Settings->click();
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains(c.named)) << dialogs.seen()[0].text.toStdString();
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(QFileInfo::exists(folder + "/Documents"));
        EXPECT_EQ(QFileInfo::exists(folder), c.fileForTemplates);  // made by the test, kept
        EXPECT_FALSE(QFileInfo::exists(folder + "/Backups"));
        // A dropped table cannot be read back.
        if (!c.dropTable) {
            EXPECT_EQ(systemRow(), std::make_pair(QString("Not set"), QString("Carrow and Tessel")));
        }
        EXPECT_EQ(modRegistry().CorporateFolder, "Not set");
    }
    // The second case had to make this folder itself, so its absence proves that the undo reached
    // the top folder too.
    EXPECT_FALSE(QFileInfo::exists(base_ + "/corp"));
}

TEST_P(SuperuserWindowTest, CancelAndRelativeFoldersStoreNothing) {
    addin::testing::ScriptedModal modal;
    modal.then([&](QDialog& dialog) {
        auto& window = static_cast<frmSuperuser&>(dialog);
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        window.cmd_Update_Settings->click();  // "Not set" is no folder
        EXPECT_TRUE(window.isVisible());
        // Choosing a folder changes the label only; Cancel then drops it, so the folder must not
        // exist afterwards.
        dialogs.expect(Kind::FolderPrompt, Reply(Button::Ok, base_));
        window.Command1_Click("Corporate_Environment");
        window.Check1->setChecked(true);  // lasts for this run, whatever happens to the window
        window.cmdCancel->click();
    });
    ShowSystemManager(nullptr);
    EXPECT_FALSE(QFileInfo::exists(base_));
    // A relative name would have landed in the folder the test runs in.
    EXPECT_FALSE(QFileInfo::exists("Not set"));
    EXPECT_EQ(systemRow(), std::make_pair(QString("Not set"), QString("Carrow and Tessel")));
    EXPECT_EQ(modRegistry().CorporateFolder, "Not set");
    EXPECT_TRUE(publieken().DiagnosticMessages);
}

TEST_P(SuperuserWindowTest, WindowRenders) {
    connection().execute("Update System set Corporate_Environment = '/srv/carrow', Dialog_Title = 'Carrow and Tessel'");
    frmSuperuser window;
    window.show();
    window.lstUsers->setCurrentRow(0);
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    // The picture goes to the folder in TARN_PNG_DIR, or to the scratch folder when that is not
    // set.
    shot.save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) + "/superuser.png");
}

INSTANTIATE_TEST_SUITE_P(Backends, SuperuserWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
