// The maintenance window on a real database (both back ends): what its activation shows
// for the backups folder, the log and the data set; the list's captions; each command
// with its questions, marks, busy state and the offer of its log.
#include "addin/admin/maintenance/maintenance_window.h"

#include "addin/admin/logging/log_viewer.h"
#include "addin/admin/logging/testing/admin_window_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/office/filing/filing.h"
#include "addin/core/state/state.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/mailclient/mailclient.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>
#include <QUuid>
#include <gtest/gtest.h>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;

namespace {

// The data set the tests work in. The same 5 is written out in the SQL texts and in the "/5"
// folder names, so changing it here alone would make rows and folders miss each other.
constexpr qint32 kUser = 5;

// Fixture for the maintenance window on a real database. It gives each test its own folder tree,
// points the registry settings at it, and takes back the hooks a test installed. The helpers
// either prepare state behind the window's back (sets as bare folders, log rows by SQL) or read
// back what a command left in the database and the controls.
class MaintenanceWindowTest : public addin::testing::AdminWindowTest {
protected:
    // Prepares the base fixture first; when setUpFor answers false nothing more is done and the
    // folder settings stay as they were.
    void SetUp() override {
        if (!setUpFor(kUser)) return;
        modRegistry().PersonalTitle = "Duruduz";
        // A fresh UUID per test keeps sets made by one test, or by the same test on the other back
        // end, out of the next one's list.
        root_ = testsupport::scratchDir() + "/maint-" + QUuid::createUuid().toString(QUuid::Id128);
        for (const char* set : {"Personal", "Corporate"}) {
            for (const char* sub : {"/Templates", "/Documents", "/Backups"}) QDir().mkpath(root_ + "/" + set + sub);
        }
        ModRegistry& reg = modRegistry();
        reg.PersonalTemplatesFolder = root_ + "/Personal/Templates";
        reg.UserDocumentsFolder = root_ + "/Personal/Documents";
        reg.PersonalBackupsFolder = root_ + "/Personal/Backups";
        reg.CorporateTemplatesFolder = root_ + "/Corporate/Templates";
        reg.CorporateDocumentsFolder = root_ + "/Corporate/Documents";
        reg.CorporateBackupsFolder = root_ + "/Corporate/Backups";
        // The personal folders hold a subfolder per user id, here 5, while the corporate ones are
        // used directly. backups() and the corporate branch of the activation test follow the same
        // split.
        for (const QString& f : {reg.PersonalTemplatesFolder, reg.UserDocumentsFolder, reg.PersonalBackupsFolder})
            QDir().mkpath(f + "/5");
    }
    // The child windows, the drive query and the popup runner are set through static or free
    // functions and outlive a test. The tests install lambdas that capture their locals by
    // reference, so one left behind would be called with dangling references. The base fixture is
    // torn down last.
    void TearDown() override {
        setMaintenanceChildWindows({});
        setDriveTypeQuery({});
        PopupMenu::setRunner({});
        AdminWindowTest::TearDown();
    }
    QString backups() const { return modRegistry().PersonalBackupsFolder + "/5"; }
    // A set with an empty History folder and no data: enough to be listed, selected and deleted,
    // or to reach the questions of a restore. Tests that carry a restore through make their set
    // with the backup command instead.
    void addSet(const QString& name) { QDir().mkpath(backups() + "/" + name + "/History"); }
    // Writes the topic straight into the table, without the window, so a test can give a log to
    // the current data set or to another one by the user id.
    void addLogTopic(qint32 user) {
        connection().execute(QString("Insert into Logging (Topic, Datum, Tijd, User_Id) values ('Old', '2026-11-01', "
                                     "'10:00:00', %1)")
                                 .arg(user));
    }
    // The topics of data set 5 in the order they were written, since Id sorts them; an empty list
    // when nothing was logged.
    QStringList topics() {
        QStringList out;
        for (auto rs = connection().execute("Select Topic from Logging where User_Id = 5 order by Id"); !rs.eof();
             rs.moveNext())
            out << rs["Topic"].toString();
        return out;
    }
    // Detail lines of every topic and every user, as there is no filter; a test that compares them
    // has to empty LoggingDetails beforehand.
    QStringList lines() {
        QStringList out;
        for (auto rs = connection().execute("Select LineMessage from LoggingDetails order by Id"); !rs.eof();
             rs.moveNext())
            out << rs["LineMessage"].toString();
        return out;
    }
    // Finds a toolbar action by the key kept in its data, not by its caption. An unknown key gives
    // nullptr, which the callers dereference without a check, so a renamed key crashes the test.
    static QAction* button(frmDataMaintenance& window, const QString& key) {
        for (QAction* action : window.toolbar()->actions())
            if (action->data().toString() == key) return action;
        return nullptr;
    }
    static bool itemEnabled(frmDataMaintenance& window, const char* key) {
        return window.CompleteBackupMenu->enabled(window.CompleteBackupMenu->find(key));
    }
    static QString itemCaption(frmDataMaintenance& window, const char* key) {
        return window.CompleteBackupMenu->caption(window.CompleteBackupMenu->find(key));
    }
    // Loads the form before showing it, then lets the pending events run, so that what the
    // activation does to the list, the buttons and the menu is in place when the test looks.
    static void show(frmDataMaintenance& window) {
        window.LoadForm();
        window.show();
        QApplication::processEvents();
    }
    // Answers a modal show of the log viewer: remembers the topics it lists, then closes it.
    static addin::testing::ScriptedModal::Step readLog(QStringList& shown) {
        // The step keeps a reference to the caller's list, which must therefore live until the
        // viewer has been shown. The cast relies on the dialog being the log viewer, so the step
        // has to be queued at the place where that window opens. Closing at the end is what lets
        // the waiting command go on.
        return [&shown](QDialog& dialog) {
            auto& viewer = static_cast<frmLogging&>(dialog);
            for (int r = 0; r < viewer.grd_Topics->rowCount(); ++r)
                shown << viewer.grd_Topics->item(r, frmLogging::ColOmschrijving)->text();
            viewer.RunLoggingCommand("Close");
        };
    }
    QString root_;
};

// Runs one window per table row through its activation. A row sets up the folder, a set, the log
// and the drive, scripts the dialogs expected on the way, and then compares the visible parts and
// enabled commands.
TEST_P(MaintenanceWindowTest, ActivationFollowsTheBackupsFolderTheLogAndTheDataSet) {
    // The fields up to cdrom are the situation, dialogs is the script of expected messages with
    // their answers, and the last line is the expected outcome. Rows are filled by position, so a
    // new field must be added to each of them in the same place.
    struct Case {
        const char* name;
        bool corporate, folder, set, logRows;
        std::optional<QString> cdrom;
        std::vector<std::pair<Kind, Button>> dialogs;
        bool open, frameShown, logButton, synchronise, disc;
    };
    // For the two rows that do not open, only open and disc are compared: the loop continues
    // before frameShown, logButton and synchronise are looked at. In "disc missing" the disc
    // picture is expected although the window stays closed.
    const Case cases[] = {
        {"empty folder",
         false,
         true,
         false,
         false,
         {},
         {{Kind::Information, Button::Ok}},
         true,
         false,
         false,
         true,
         false},
        {"a set and a log", false, true, true, true, {}, {}, true, true, true, true, false},
        {"corporate", true, true, true, false, {}, {}, true, true, false, false, false},
        {"folder missing",
         false,
         false,
         false,
         false,
         {},
         {{Kind::Information, Button::Ok}},
         false,
         false,
         false,
         true,
         false},
        {"disc missing",
         false,
         false,
         false,
         false,
         "/media/cdrom",
         {{Kind::Question, Button::No}, {Kind::Information, Button::Ok}},
         false,
         false,
         false,
         true,
         true},
        {"disc present", false, true, true, false, "/media/cdrom", {}, true, true, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The corporate data set goes by user id -1, and the superuser flag is set with it. Both
        // are assigned in every pass, so the corporate row does not leak into the ones after it.
        publieken().CurrentUserId = c.corporate ? -1 : kUser;
        publieken().IsSuperuser = c.corporate;
        const QString root = c.corporate ? modRegistry().CorporateBackupsFolder : backups();
        // The rows share one fixture, so the folder left by the previous row is removed before
        // this row's folder and set are made; otherwise "folder missing" would find the earlier
        // one.
        QDir(root).removeRecursively();
        if (c.folder) QDir().mkpath(root);
        if (c.set) QDir().mkpath(root + "/02-11-26-09-15");
        connection().execute("Delete from Logging");
        if (c.logRows) addLogTopic(publieken().CurrentUserId);
        addLogTopic(77);  // another data set's log does not count
        // Answers the row's drive whatever path is asked. With "/media/cdrom" the backups folder
        // counts as lying on a disc, though it is an ordinary scratch folder.
        setDriveTypeQuery([&](const QString&) { return c.cdrom; });
        testsupport::ScriptedDialogs dialogs;
        // Queued before the window exists, because the messages come during show() and would
        // otherwise have no scripted answer.
        for (const auto& [kind, answer] : c.dialogs) dialogs.expect(kind, answer);
        frmDataMaintenance window;
        show(window);
        EXPECT_EQ(window.isVisible(), c.open);
        EXPECT_EQ(window.pct_Ceedee->isVisibleTo(&window), c.disc);
        if (!c.open) {
            // The last dialog is the one that explains why the window does not open. In "disc
            // missing" it follows the question about the disc, so it is at index 1 there and at
            // index 0 in "folder missing".
            const QString last = dialogs.seen().back().text;
            EXPECT_EQ(last,
                      "Backup folder as specified in your settings\r\nis no longer present\r\nCheck your settings ");
            if (c.cdrom) {
                // The request to insert the disc comes first and offers No as its default. The row
                // answers No, which leads on to the missing-folder message.
                EXPECT_EQ(dialogs.seen()[0].defaultButton, Button::No);
                EXPECT_TRUE(
                    dialogs.seen()[0].text.contains("Insert CD-rom with backups inserted in\r\nDrive /media/cdrom"))
                    << dialogs.seen()[0].text.toStdString();
            }
            continue;
        }
        EXPECT_EQ(window.lbl_Location->text(), "Backup location: " + root);
        // Pictures are saved only when the variable names a folder, and only on SQLite, since the
        // test runs once per back end and both runs would write the same file.
        const QString shots = qEnvironmentVariable("TARN_TEST_SHOTS");
        if (c.disc && !shots.isEmpty() && GetParam() == platform::ado::testing::Backend::SQLite) {
            window.grab().save(shots + "/maintenance_cdrom.png");
        }
        EXPECT_EQ(window.frm_Location->isVisibleTo(&window), c.frameShown);
        EXPECT_EQ(button(window, "Logging")->isEnabled(), c.logButton);
        EXPECT_EQ(itemEnabled(window, "Synchronise"), c.synchronise);
        EXPECT_EQ(itemEnabled(window, "RestoreStart"), c.set);
        // Without a set the message is the first dialog seen. With a set no dialog is scripted, so
        // the activation has to pass silently.
        if (!c.set) {
            EXPECT_EQ(dialogs.seen()[0].text, "No backups present");
        }
    }
}

// Goes through ShowDataMaintenance, and so through a modal event loop, where the table test above
// only calls show(). The point is that the call returns at all.
TEST_P(MaintenanceWindowTest, AMissingFolderEndsARealModalShowAtOnce) {
    QDir(backups()).removeRecursively();
    // A window hidden while it is still being shown would leave exec() waiting for ever.
    bool hung = false;
    // ShowDataMaintenance blocks the test body, so only something running inside its event loop
    // can notice a hang. The timer fires once, after 5000 ms, and turns an endless wait into a
    // failed expectation.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        // Shown and hidden again, the dialog ends the event loop it waits in.
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (auto* window = qobject_cast<frmDataMaintenance*>(w)) {
                window->show();
                window->hide();
            }
        }
    });
    // Started before the modal call because nothing after that call runs until it returns.
    watchdog.start(5000);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    // False because no restore, cleanup or undelete took place; that the window never opened is no
    // separate answer.
    EXPECT_FALSE(ShowDataMaintenance(nullptr));
    EXPECT_FALSE(hung);
}

// Filling the list selects the first set but leaves the captions plain; a later change of row puts
// the set's name into both items. The user thus sees which set a restore or delete will take.
TEST_P(MaintenanceWindowTest, AListClickNamesTheSetInTheRestoreAndDeleteItems) {
    addSet("01-11-26-10-00");
    addSet("02-11-26-09-15");
    frmDataMaintenance window;
    show(window);
    ASSERT_EQ(window.lst_Backups->count(), 2);
    EXPECT_EQ(window.lst_Backups->currentItem()->text(), "01-11-26-10-00");  // oldest first, selected
    EXPECT_EQ(itemCaption(window, "RestoreStart"), "Start restore");         // not while loading
    // Moves from row 0 to row 1, a real change of the current row. Choosing row 0 again would
    // change nothing and so could not show the caption being updated.
    window.lst_Backups->setCurrentRow(1);
    EXPECT_EQ(itemCaption(window, "RestoreStart"), "Start restore   02-11-26-09-15");
    EXPECT_EQ(itemCaption(window, "Delete"), "Delete backup   02-11-26-09-15");
}

// Follows one backup from the toolbar button to the log: the popup, the question, the marks, the
// offer of the log and the state of the controls afterwards. It uses its own dialog handler
// instead of a script, because it must look at the window while a question is open.
TEST_P(MaintenanceWindowTest, BackupRunsBusyTicksTheMarksAndOffersItsLog) {
    connection().execute(
        "Insert into Companies (Company_Id, Bedrijfsnaam, User_Id, Deleted) values (3, 'Zee', 5, false)");
    frmDataMaintenance window;
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);  // no backups yet
        show(window);
    }
    EXPECT_FALSE(button(window, "Logging")->isEnabled());
    // What the user sees while the backup asks its question: everything disabled, and
    // the close box does nothing.
    QStringList whileRunning;
    // Must outlive the command below: the queued step writes into it when the log viewer opens.
    QStringList shown;
    addin::testing::ScriptedModal modal;
    modal.then(readLog(shown));
    // Answers Yes to everything and notes each text. During the backup question it also tries the
    // close box and records the state, which makes two entries for that question and one for the
    // offer of the log. The earlier handler is kept and put back after the command, as this one
    // refers to locals.
    const auto previous = platform::dialogs::setHandler([&](const platform::dialogs::Request& r) {
        whileRunning << r.text;
        if (r.text.contains("Create backup ?")) {
            window.close();
            whileRunning << QString("visible=%1 busy=%2 backup=%3")
                                .arg(window.isVisible())
                                .arg(window.busy())
                                .arg(button(window, "Backup")->isEnabled());
        }
        return platform::dialogs::Reply(Button::Yes);
    });
    int offered = 0;
    // Stands in for the user picking from the popup: the index returned is the item that runs.
    // Returning the default shows that the button proposes BackupStart, and the counter that the
    // menu opened just once.
    PopupMenu::setRunner([&](PopupMenu& menu, QPoint, int defaultIndex) {
        ++offered;
        EXPECT_EQ(menu.key(defaultIndex), "BackupStart");
        return defaultIndex;
    });
    window.Toolbar_Button_Click("Backup");
    platform::dialogs::setHandler(previous);
    EXPECT_EQ(offered, 1);
    // Three entries: the question's text, the state noted during it, and the offer of the log. An
    // assertion, since the lines below index into the list.
    ASSERT_EQ(whileRunning.size(), 3) << whileRunning.join(" | ").toStdString();
    EXPECT_EQ(whileRunning[1], "visible=1 busy=1 backup=0");
    EXPECT_EQ(whileRunning[2], "\r\nView logfile ?");
    EXPECT_EQ(shown, QStringList{"Backup created"});
    EXPECT_FALSE(window.busy());
    EXPECT_TRUE(button(window, "Backup")->isEnabled());
    EXPECT_TRUE(button(window, "Logging")->isEnabled());  // the backup wrote the log
    ASSERT_EQ(window.lst_Backups->count(), 1);
    // After the command str_Backup_Name holds the name of the set just made, which is also its
    // folder name below the backups folder.
    EXPECT_TRUE(QDir(backups() + "/" + window.str_Backup_Name).exists());
    EXPECT_TRUE(window.frm_Location->isVisibleTo(&window));
    // Check1 has 11 places so that a mark's number is its index; place 0 is not a mark. Marks 1 to
    // 9 must be ticked, and mark 10 is not looked at here.
    for (int m = 1; m <= 9; ++m) EXPECT_EQ(window.Check1[std::size_t(m)]->checkState(), Qt::Checked) << m;
    EXPECT_TRUE(itemEnabled(window, "RestoreStart"));
    const QString shots = qEnvironmentVariable("TARN_TEST_SHOTS");
    if (!shots.isEmpty() && GetParam() == platform::ado::testing::Backend::SQLite) {
        window.lst_Backups->setCurrentRow(0);
        QApplication::processEvents();
        window.grab().save(shots + "/maintenance_window.png");
    }
}

// Takes one set through its whole life in a single modal session: made, restored, deleted. The
// return value, the rows and the topics are compared after the window has closed.
TEST_P(MaintenanceWindowTest, ARestoreChangesTheDataAndDeletingTheLastSetEmptiesTheList) {
    modRegistry().SafetyOn = "Yes";  // deleting asks both questions
    connection().execute(
        "Insert into Companies (Company_Id, Bedrijfsnaam, User_Id, Deleted) values (3, 'Zee', 5, false)");
    addin::testing::ScriptedModal modal;
    QStringList shown;
    // The first step receives the maintenance window. The restore opens the log viewer from inside
    // this step, so the second queued step is used up before the first has ended. That is why the
    // order of the two then() calls matters.
    modal.then([&](QDialog& dialog) {
        auto& window = static_cast<frmDataMaintenance&>(dialog);
        testsupport::ScriptedDialogs dialogs;
        // Backup: confirmed, log not viewed. Restore: confirmed, log viewed.
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::No);
        window.CompleteBackupMenu_Click("BackupStart");
        // Changes the row after it was backed up, so that finding 'Zee' again at the end can only
        // come from the restore.
        connection().execute("Update Companies set Bedrijfsnaam = 'Changed' where Company_Id = 3");
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::Yes);
        window.CompleteBackupMenu_Click("RestoreStart");
        // Deleting: two questions, then the list is empty.
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::Yes).expect(Kind::Information);
        window.CompleteBackupMenu_Click("Delete");
        EXPECT_EQ(dialogs.seen().back().text, "No more backups to delete");
        EXPECT_EQ(window.lst_Backups->count(), 0);
        EXPECT_FALSE(window.frm_Location->isVisibleTo(&window));
        EXPECT_FALSE(itemEnabled(window, "RestoreStart"));
        EXPECT_FALSE(itemEnabled(window, "Delete"));
        // Ends the modal loop; without it ShowDataMaintenance would not return and the checks
        // below would not be reached.
        window.Toolbar_Button_Click("Cancel");
    });
    modal.then(readLog(shown));
    // Serves the message of the activation, which comes before the step runs. Inside the step a
    // second script takes over for the commands.
    testsupport::ScriptedDialogs first;
    first.expect(Kind::Information);  // no backups present
    // True on account of the restore; neither the backup nor the delete counts as a change of the
    // data set.
    EXPECT_TRUE(ShowDataMaintenance(nullptr));
    EXPECT_EQ(shown, QStringList{"Restore executed"});
    // Looks the company up by user and not by Company_Id 3, because a restore gives the rows new
    // ids.
    auto rs = connection().execute("Select Bedrijfsnaam from Companies where User_Id = 5");
    EXPECT_EQ(rs["Bedrijfsnaam"].toString(), "Zee");
    // The backup's topic is still there after the restore, so restoring the data does not take the
    // log back to its earlier state.
    EXPECT_EQ(topics(), (QStringList{"Backup created", "Restore executed", "Backup deleted"}));
}

// With SafetyOn "Yes" a delete asks twice, the second time with the full path; with "No" only the
// first question comes. The number of texts in a row is also the number of answers scripted.
TEST_P(MaintenanceWindowTest, TheSecondDeleteQuestionFollowsTheSafetySetting) {
    const struct {
        const char* safety;
        QStringList questions;
    } cases[] = {
        {"Yes", {"Please confirm\r\nDelete backup\r\n01-11-26-10-00", "Delete\r\n" + backups() + "/01-11-26-10-00"}},
        {"No", {"Please confirm\r\nDelete backup\r\n01-11-26-10-00"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.safety);
        modRegistry().SafetyOn = c.safety;
        // The first pass deletes this set and leaves the other, so adding both again gives the
        // second pass two sets as well; creating a folder that exists does no harm. A set also
        // remains after the delete, so the message about an empty list does not come.
        addSet("01-11-26-10-00");
        addSet("02-11-26-10-00");
        frmDataMaintenance window;
        show(window);
        window.lst_Backups->setCurrentRow(0);
        testsupport::ScriptedDialogs dialogs;
        for (qsizetype i = 0; i < c.questions.size(); ++i) dialogs.expect(Kind::Question, Button::Yes);
        window.CompleteBackupMenu_Click("Delete");
        QStringList asked;
        // Cuts each text at the "Select Options" part that follows the question proper and trims
        // it, leaving only what the table lists.
        for (const auto& seen : dialogs.seen()) asked << seen.text.section("\r\nSelect Options", 0, 0).trimmed();
        EXPECT_EQ(asked.join(" | ").toStdString(), c.questions.join(" | ").toStdString());
        EXPECT_FALSE(QDir(backups() + "/01-11-26-10-00").exists());
        EXPECT_EQ(window.lst_Backups->count(), 1);
        window.Toolbar_Button_Click("Cancel");
    }
}

// The restore is asked for first; only then are the open letters closed, a changed one with
// the word processor's question, whose Cancel stops the restore before anything changes.
// Declining the restore keeps the letters open with their changes.
TEST_P(MaintenanceWindowTest, ARestoreIsAskedForBeforeTheOpenLettersAreClosed) {
    addSet("01-11-26-10-00");
    // Declared before the window, so it is destroyed after it. The global WordApp points at this
    // local, which is why the pointer is cleared at the end of the test.
    platform::wordproc::Application word;
    publieken().WordApp = &word;
    const QString letter = root_ + "/letter.doc";
    // Saves the letter to disk first, so that it can be opened as an existing file and the edit
    // below is a change not yet saved.
    platform::wordproc::Document::fromPackage(
        platform::wordproc::Document::packageWithBody("<w:p><w:r><w:t>Dear Sir</w:t></w:r></w:p>"), letter)
        ->saveAs(letter);
    word.openDocument(letter)->replaceRange({0, 0}, "Changed ");
    frmDataMaintenance window;
    show(window);
    window.lst_Backups->setCurrentRow(0);
    {
        // Only one answer is scripted: a save question coming before or after the declined restore
        // would be one too many.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);  // the restore is declined
        window.CompleteBackupMenu_Click("RestoreStart");
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Start restore"));
    }
    EXPECT_EQ(word.documentCount(), 1);
    EXPECT_TRUE(word.document(1)->content().startsWith("Changed "));
    {
        testsupport::ScriptedDialogs dialogs;
        // Restore asked for; the changed letter's own question is cancelled.
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::Cancel);
        window.CompleteBackupMenu_Click("RestoreStart");
        EXPECT_EQ(dialogs.seen()[1].text, "Do you want to save the changes to letter.doc?");
    }
    EXPECT_EQ(word.documentCount(), 1);
    // No topic shows that the cancelled question stopped the restore before it logged anything.
    EXPECT_TRUE(topics().isEmpty());
    EXPECT_FALSE(window.bln_Data_Changed);
    publieken().WordApp = nullptr;
}

// SafetyOn is "No" here, yet the question must still come: unlike the second delete question it
// does not depend on that setting. The first round declines, the second lets the import run.
TEST_P(MaintenanceWindowTest, SynchroniseIsAskedAlwaysAndRunsTheImportUnderItsTopic) {
    modRegistry().SafetyOn = "No";
    // The mail store lies in the test's scratch folder, so the import finds exactly the one
    // contact added below.
    publieken().OutlookNamespace = platform::mailclient::Namespace::logon(root_ + "/mail");
    platform::mailclient::ContactItem item =
        publieken().OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts).add();
    // The apostrophe ends an SQL text early if it is not escaped, so the name also tests how the
    // import writes it.
    item.set(platform::mailclient::ContactField::FullName, "Sean O'Brien");
    item.save();
    // With a set present the activation shows no "No backups present" message, for which nothing
    // is scripted here.
    addSet("01-11-26-10-00");
    frmDataMaintenance window;
    show(window);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);
        window.CompleteBackupMenu_Click("Synchronise");
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Please confirm\r\nSynchronise ?"));
    }
    EXPECT_TRUE(topics().isEmpty());
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::No);
        window.CompleteBackupMenu_Click("Synchronise");
        EXPECT_EQ(dialogs.seen()[1].text, "\r\nView logfile ?");
    }
    EXPECT_EQ(topics(), (QStringList{"Synchronise executed", "Outlook: 1 items"}));
    EXPECT_EQ(connection().execute("Select Id from Contacts where User_Id = 5").recordCount(), 1);
    EXPECT_TRUE(window.isVisible());
    // A flag still set would make the next activation do nothing but clear it, and the window
    // would then show stale contents.
    EXPECT_FALSE(window.bln_Skip_Activate);
}

// Runs both commands with a child window that answers done or not done. A cleanup not done adds a
// second topic, while an undelete not done adds a line under its one topic. Only an answer of true
// marks the data as changed.
TEST_P(MaintenanceWindowTest, CleanupAndUndeleteRunTheirWindowsAndLogWhatCameOfIt) {
    addSet("01-11-26-10-00");
    struct Case {
        const char* key;
        bool result;
        QStringList topics, lines;
        bool changed;
    };
    for (const Case& c : {Case{"Cleanup", false, {"Cleanup executed", "Cleanup cancelled"}, {}, false},
                          Case{"Cleanup", true, {"Cleanup executed"}, {}, true},
                          Case{"Undelete", false, {"Undelete executed"}, {"Nothing undeleted !"}, false},
                          Case{"Undelete", true, {"Undelete executed"}, {}, true}}) {
        SCOPED_TRACE(std::string(c.key) + (c.result ? " done" : " not done"));
        // Both tables are emptied per row because topics() and lines() read everything left there,
        // lines() even without regard to the user.
        connection().execute("Delete from Logging");
        connection().execute("Delete from LoggingDetails");
        frmDataMaintenance window;
        show(window);
        QString during;
        // Plays the purge or undelete window. It checks that the maintenance window is its parent,
        // tries the close box while the command is running, and hands back the row's result.
        const auto child = [&](QWidget* parent) {
            EXPECT_EQ(parent, &window);
            window.close();  // the close box while the command runs
            during = QString("visible=%1 busy=%2").arg(window.isVisible()).arg(window.busy());
            return c.result;
        };
        // The same function serves as cleanup and undelete, so the key alone decides which command
        // is tested.
        setMaintenanceChildWindows({child, child});
        QStringList shown;
        addin::testing::ScriptedModal modal;
        modal.then(readLog(shown));
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes);
        window.CompleteBackupMenu_Click(c.key);
        EXPECT_EQ(during, "visible=1 busy=1");
        EXPECT_EQ(topics(), c.topics);
        EXPECT_EQ(lines(), c.lines);
        // For the cancelled cleanup two topics exist but the viewer lists only "Cleanup
        // cancelled", so it is opened on one topic and not on the whole log.
        EXPECT_EQ(shown, QStringList{c.topics.back()});  // the log offered is the last topic
        EXPECT_EQ(window.bln_Data_Changed, c.changed);
    }
}

TEST_P(MaintenanceWindowTest, CleanupIsRefusedWithoutTheRightOrWithoutItsWindow) {
    addSet("01-11-26-10-00");
    int opened = 0;
    frmDataMaintenance window;
    show(window);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        window.CompleteBackupMenu_Click("Undelete");  // no window registered
        EXPECT_TRUE(dialogs.seen()[0].text.contains("not available"));
    }
    // Now a cleanup window is registered, so the refusal below can only come from the missing
    // right. The counter would show the window being opened all the same.
    setMaintenanceChildWindows({[&](QWidget*) { return ++opened > 0; }, {}});
    publieken().CurrentUserId = -1;  // the corporate set, and no system manager
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        window.CompleteBackupMenu_Click("Cleanup");
        EXPECT_EQ(dialogs.seen()[0].text, "No authorisation..");
    }
    EXPECT_EQ(opened, 0);
    // A refused command leaves no topic at all, whichever user id it might have been written
    // under.
    EXPECT_EQ(connection().execute("Select Id from Logging").recordCount(), 0);
    EXPECT_FALSE(window.bln_Data_Changed);
}

// After a restore the current company and contact are the restored rows under their new
// ids, so a letter filed next is stamped with rows that exist and goes into the company's
// new folder.
TEST_P(MaintenanceWindowTest, ALetterFiledAfterARestoreNamesTheRenumberedCompanyAndContact) {
    // Contact 4 and company 3 name each other, and the relation row names both. A restore that
    // renumbers them has to carry the new ids into each of these references.
    connection().execute(
        "Insert into Contacts (Contact_Id, FirstName, Fullname, Company_Id, User_Id, Deleted) "
        "values (4, 'Ann', 'Ann Zee', 3, 5, false)");
    connection().execute(
        "Insert into Companies (Company_Id, Bedrijfsnaam, Contact_Id, User_Id, Deleted) values (3, 'Zee', 4, 5, "
        "false)");
    connection().execute("Insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (4, 3)");
    Publieken& state = publieken();
    // Read before the restore, under the old ids 3 and 4. These are the objects that the restore
    // has to bring up to date.
    state.CurrentCompany = std::make_shared<records::Company>();
    state.CurrentCompany->setLng_Company_Id(3);
    ASSERT_TRUE(state.CurrentCompany->Read_From_Recordset());
    state.CurrentContact = std::make_shared<records::Duruduz>();
    state.CurrentContact->setContact_Id(4);
    ASSERT_TRUE(state.CurrentContact->Read_From_Recordset());
    addin::testing::ScriptedModal modal;
    modal.then([&](QDialog& dialog) {
        auto& window = static_cast<frmDataMaintenance&>(dialog);
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::No);
        window.CompleteBackupMenu_Click("BackupStart");
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Question, Button::No);
        window.CompleteBackupMenu_Click("RestoreStart");
        window.Toolbar_Button_Click("Cancel");
    });
    testsupport::ScriptedDialogs first;
    first.expect(Kind::Information);  // no backups present
    ASSERT_TRUE(ShowDataMaintenance(nullptr));
    auto company = connection().execute("Select Company_Id from Companies where User_Id = 5");
    auto contact = connection().execute("Select Contact_Id from Contacts where User_Id = 5");
    const qint32 newCompany = company.field(0).toInt(), newContact = contact.field(0).toInt();
    // Makes sure that the ids really changed; with the old numbers kept, the comparisons below
    // would prove nothing.
    ASSERT_NE(newCompany, 3);
    ASSERT_NE(newContact, 4);
    // Checks the reference in both directions: the company names the contact's new id and, further
    // down, the contact names the company's. The names show that the right rows were read and not
    // merely any rows with valid ids.
    EXPECT_EQ(state.CurrentCompany->lng_Company_Id(), newCompany);
    EXPECT_EQ(state.CurrentCompany->strBedrijfsnaam(), "Zee");
    EXPECT_EQ(state.CurrentCompany->lng_Contact_Id(), newContact);
    EXPECT_EQ(state.CurrentContact->Contact_Id(), newContact);
    EXPECT_EQ(state.CurrentContact->strFirstName(), "Ann");
    EXPECT_EQ(state.CurrentContact->lngCompany_Id(), newCompany);

    // A letter made now carries these ids (as a new letter's properties take them) and is filed.
    const QString path = root_ + "/letter.doc";
    auto letter = platform::wordproc::Document::fromPackage(
        platform::wordproc::Document::packageWithBody("<w:p><w:r><w:t>Dear Ann</w:t></w:r></w:p>"), path);
    const office::HistoryIds ids{0, state.CurrentContact->Contact_Id(), state.CurrentCompany->lng_Company_Id()};
    // The ids and the folder both come from the current objects, so an old id left in them would
    // show in the stored row as well as in the path. For a new id of 8 the location starts with
    // the documents folder, then /5/8/.
    ASSERT_TRUE(office::FileDocument(*letter, ids, "After the restore", office::CompanyDocumentFolder(ids.companyId)));
    auto filed = connection().execute("Select * from DocumentHistory where Description = 'After the restore'");
    ASSERT_FALSE(filed.eof());
    EXPECT_EQ(filed["Company_Id"].toInt(), newCompany);
    EXPECT_EQ(filed["Contact_Id"].toInt(), newContact);
    EXPECT_TRUE(filed["Location"].toString().startsWith(modRegistry().UserDocumentsFolder + "/5/" +
                                                        QString::number(newCompany) + "/"));
    EXPECT_FALSE(QDir(modRegistry().UserDocumentsFolder + "/5/3").exists()) << "no folder for the old company id";
}

// Repeats each test above for every back end in the list, with the back end's name in the test's
// name. This is what GetParam() answers in the picture checks.
INSTANTIATE_TEST_SUITE_P(Backends, MaintenanceWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
