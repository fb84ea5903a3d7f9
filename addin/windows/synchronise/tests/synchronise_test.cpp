#include "addin/windows/synchronise/synchronise.h"

#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"

#include <QLabel>
#include <gtest/gtest.h>

namespace addin {
namespace {

struct Recorder {
    QStringList calls;
    QString statusDuringBackup;
    MaintenanceHooks hooks(frmSynchronise& form) {
        return {[this] { calls << "templates"; }, [this] { calls << "documents"; },
                [this, &form] {
                    calls << "contacts";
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
    for (const Case& c : {Case{5, {"templates", "documents", "contacts", "done"}},
                          Case{-1, {"templates", "documents", "done"}}}) {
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

TEST(Synchronise, ARefusedSynchronisationIsShownAndTheWindowStillGoes) {
    publieken().CurrentUserId = -1;
    Recorder recorder;
    frmSynchronise form;
    setMaintenanceHooks(recorder.hooks(form));
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    form.SynchroniseMode = "Import Contacts";
    form.LoadForm();
    form.Activate();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("corporate")) << dialogs.seen()[0].text.toStdString();
    EXPECT_TRUE(recorder.calls.isEmpty());  // the maintenance window is not told it is done
    EXPECT_TRUE(form.isHidden());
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
    EXPECT_TRUE(form.lbl_status->text().isEmpty());
    setMaintenanceHooks({});
}

}  // namespace
}  // namespace addin
