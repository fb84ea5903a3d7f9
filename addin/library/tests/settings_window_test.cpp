#include "addin/library/settings_window.h"

#include "addin/core/state/state.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

using namespace addin;
using platform::registry::Key;
using platform::registry::Root;

namespace {

TEST(SettingsWindowTest, FirstTimeOffersNoCancelAndSaveStoresAndReloads) {
    resetState();
    qputenv("DURUDUZ_DATA_DIR", (testsupport::scratchDir() + "/data").toLocal8Bit());
    modRegistry().PersonalTitle = "Old title";
    modRegistry().PersonalFolder = "Not set";
    frmSettings window;
    window.bln_First_Time = true;
    QTimer::singleShot(0, [&window] {
        EXPECT_FALSE(window.cmdCancel->isEnabled());
        EXPECT_EQ(window.lbl_Path6->text(), "Old title");
        window.grab().save(qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir()) + "/settings.png");
        window.lbl_Path6->setText("Jansen & Co");
        window.cmd_Update_Settings->click();
    });
    EXPECT_EQ(window.exec(), QDialog::Accepted);
    EXPECT_EQ(Key::open(Root::CurrentUser, "Software\\Carrow & Tessel\\Misc")->readString("Personal_Dialog_Title"),
              "Jansen & Co");
    EXPECT_EQ(modRegistry().PersonalTitle, "Jansen & Co");
    EXPECT_EQ(modRegistry().PersonalFolder, testsupport::scratchDir() + "/data/Personal");
}

TEST(SettingsWindowTest, FromTheOptionsMenuItIsDressedAndCancels) {
    resetState();
    frmSettings window;
    QTimer::singleShot(0, [&window] {
        EXPECT_TRUE(window.cmdCancel->isEnabled());
        EXPECT_EQ(window.windowTitle(), "Personal settings");
        window.cmdCancel->click();
    });
    EXPECT_EQ(window.exec(), QDialog::Rejected);
}

}  // namespace
