/*
 * Drives the window through LoadForm and Activate, or through a modal show, with a Recorder
 * standing in for the maintenance window's routines, and checks which calls came and in which
 * order. The current user, the hooks and the other shared state outlast a test, so the tests clear
 * what they set before they end. The last test imports contact items into a test database and
 * takes a picture halfway.
 */
#include "addin/windows/synchronise/synchronise.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/state/state.h"
#include "platform/mailclient/mailclient.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/host_window.h"

#include <QDir>
#include <QLabel>
#include <QMovie>
#include <QPainter>
#include <QTimer>
#include <QStatusBar>
#include <QUuid>
#include <gtest/gtest.h>

namespace addin {
namespace {

// Logs the hook calls in order. The hooks refer to the Recorder and the form, so they must be
// replaced before either is destroyed.
struct Recorder {
    QStringList calls;
    QString statusDuringBackup;
    MaintenanceHooks hooks(frmSynchronise& form) {
        return {[this] { calls << "templates"; }, [this] { calls << "documents"; },
                [this, &form] {
                    calls << "contacts";
                    // Read inside the hook, because run() sets this text after the documents
                    // backup and just before this one.
                    statusDuringBackup = form.lbl_status->text();
                },
                [this](bool busy) { calls << (busy ? "busy" : "done"); }};
    }
};

TEST(Synchronise, CopySomeFilesRunsTheBackupsAndLeavesTheContactsOfTheCorporateSet) {
    struct Case {
        qint32 user;
        QStringList calls;
    };
    // User 5 gets the contacts backup, user -1 does not, and both cases end with the flag cleared.
    for (const Case& c :
         {Case{5, {"templates", "documents", "contacts", "done"}}, Case{-1, {"templates", "documents", "done"}}}) {
        publieken().CurrentUserId = c.user;
        auto* form = new frmSynchronise;
        Recorder recorder;
        setMaintenanceHooks(recorder.hooks(*form));
        form->SynchroniseMode = "CopySomeFiles";
        form->LoadForm();
        form->Activate();
        EXPECT_EQ(recorder.calls, c.calls) << c.user;
        if (c.user == 5) {
            EXPECT_EQ(recorder.statusDuringBackup, "Backup Outlook contacts");
        }
        EXPECT_TRUE(form->isHidden());
        setMaintenanceHooks({});
        delete form;
    }
    publieken().CurrentUserId = 0;
}

TEST(Synchronise, AModalShowReturnsOnceTheWorkIsDone) {
    // No modal runner: the program's own modal show, as the backup command opens it.
    publieken().CurrentUserId = 5;
    Recorder recorder;
    auto& form = DefaultInstance<frmSynchronise>::get();
    setMaintenanceHooks(recorder.hooks(form));
    form.SynchroniseMode = "CopySomeFiles";
    bool hung = false;
    QTimer watchdog;
    // The single shot fires inside the modal loop, so a hang fails the test after 3000 ms instead
    // of blocking it for ever.
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;  // waiting for a window that unloaded itself: end the loop and fail
        // With the mode cleared, an activation caused by show() runs no second backup.
        form.SynchroniseMode.clear();
        form.show();
        form.hide();
    });
    watchdog.start(3000);
    form.ShowModal();
    EXPECT_FALSE(hung);
    EXPECT_EQ(recorder.calls, (QStringList{"templates", "documents", "contacts", "done"}));
    EXPECT_FALSE(DefaultInstance<frmSynchronise>::exists());  // unloaded, made anew on next use
    setMaintenanceHooks({});
    QCoreApplication::processEvents();
    publieken().CurrentUserId = 0;
}

TEST(Synchronise, ARefusedSynchronisationIsShownAndTheWindowStillGoes) {
    publieken().CurrentUserId = -1;
    Recorder recorder;
    frmSynchronise form;
    setMaintenanceHooks(recorder.hooks(form));
    testsupport::ScriptedDialogs dialogs;
    // Announced first, since the error box opens during Activate.
    dialogs.expect(platform::dialogs::Kind::Error);
    form.SynchroniseMode = "Import Contacts";
    form.LoadForm();
    form.Activate();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("corporate")) << dialogs.seen()[0].text.toStdString();
    EXPECT_TRUE(recorder.calls.isEmpty());  // the maintenance window is not told it is done
    EXPECT_TRUE(form.isHidden());
    // The label was set before the call that failed, and nothing clears it.
    EXPECT_EQ(form.lbl_status->text(), "Synchronising");
    setMaintenanceHooks({});
    publieken().CurrentUserId = 0;
}

TEST(Synchronise, AnUnknownModeDoesNothing) {
    Recorder recorder;
    frmSynchronise form;
    setMaintenanceHooks(recorder.hooks(form));
    form.SynchroniseMode = "Something";
    form.LoadForm();
    form.Activate();
    EXPECT_TRUE(recorder.calls.isEmpty());
    // run() has no branch for this mode, so not even the label is touched.
    EXPECT_TRUE(form.lbl_status->text().isEmpty());
    setMaintenanceHooks({});
}

class SynchroniseProgressTest : public duruduz::testing::DatabaseTest {};

TEST_P(SynchroniseProgressTest, ANewUsersImportShowsItsProgressInTheWindowAndTheStatusBar) {
    auto& state = publieken();
    // The fixture owns the connection; the empty deleter keeps the reset at the end from
    // destroying it.
    state.AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](auto*) {});
    state.CurrentUserId = 7;
    // A new folder name for each run keeps contacts from an earlier run out of the count.
    state.OutlookNamespace = platform::mailclient::Namespace::logon(testsupport::scratchDir() + "/mail-" +
                                                                    QUuid::createUuid().toString(QUuid::Id128));
    platform::mailclient::Folder contacts = state.OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts);
    // One name holds an apostrophe, which would break an SQL statement built without quoting.
    for (const char* name : {"Anne Bakker", "Sean O'Brien", "Jan Smit"}) {
        platform::mailclient::ContactItem item = contacts.add();
        item.set(platform::mailclient::ContactField::FullName, QString::fromUtf8(name));
        item.save();
    }
    platform::wordproc::Application word;
    platform::wordproc::HostWindow host(word);
    host.show();
    // A plain pointer to a local, so it is set back to null before word goes out of scope.
    state.WordApp = &word;

    setLibraryFolder(PICTURES_DIR);
    frmSynchronise form;
    form.SynchroniseMode = "Import Contacts_Start";
    form.LoadForm();
    form.show();
    QString labelMidway;
    QImage shot;
    QObject::connect(&word, &platform::wordproc::Application::statusBarChanged, [&](const QString& text) {
        // Waits for the second of the three contacts; a picture already taken stops further ones.
        if (text != "Contacts added: 2  contacts updated: 0" || !shot.isNull()) return;
        labelMidway = form.lbl_status->text();
        const QImage window = host.grab().toImage();
        shot = window.copy();
        QPainter painter(&shot);
        // The form is a separate window, so it is drawn onto the host's picture by hand, centred:
        // for a host 1000 wide and a form 288 wide, x is (1000 - 288) / 2 = 356.
        painter.drawImage((window.width() - form.width()) / 2, (window.height() - form.height()) / 2,
                          form.grab().toImage());
    });
    form.Activate();

    EXPECT_EQ(labelMidway, "Synchronising");
    ASSERT_TRUE(form.myAni->movie());
    EXPECT_EQ(form.myAni->movie()->state(), QMovie::Running);
    EXPECT_EQ(host.statusBar()->currentMessage(), "Contacts added: 3  contacts updated: 0");
    EXPECT_EQ(connection().execute("Select Id from Contacts where User_Id = 7 and Deleted = False").recordCount(), 3);
    EXPECT_TRUE(form.isHidden());
    ASSERT_FALSE(shot.isNull());
    const QString dir = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
    QDir().mkpath(dir);
    EXPECT_TRUE(shot.save(dir + "/synchronise_progress.png"));
    state.WordApp = nullptr;
    state.OutlookNamespace.reset();
    state.OutlookContactsFolder.reset();
    state.AdoConnection.reset();
    state.CurrentUserId = 0;
    setLibraryFolder(QString());
}

// Runs the import test once for each backend in the list.
INSTANTIATE_TEST_SUITE_P(Backends, SynchroniseProgressTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace addin
