/*
 * Runs the real splash window against the pictures folder and checks what it shows, what closes it
 * and what its box stores. Modal tests set Timer1's interval first, because exec() returns only
 * when something closes the window. The check box test reads the registry directly and compares it
 * with the unchanged add-in state.
 */
#include "addin/core/splash/splash.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMovie>
#include <QTest>
#include <QTimer>

using namespace addin;
using platform::registry::Key;
using platform::registry::Root;

namespace {

// Opens the key without creating it, so a setting that was never written shows up as a marker text
// instead of "Yes" or "No".
QString showScreen() {
    auto key = Key::open(Root::CurrentUser, "Software\\Carrow & Tessel\\Misc");
    return key ? key->readString("Personal_Show_Screen").value_or("<absent>") : "<no key>";
}

class SplashTest : public testing::Test {
protected:
    void SetUp() override {
        resetState();
        setLibraryFolder(PICTURES_DIR);
    }
};

TEST_F(SplashTest, ShowsLogoAnimationVersionAndClosesByItsTimer) {
    frmSplash splash;
    EXPECT_FALSE(splash.imgLogo->pixmap().isNull());
    ASSERT_NE(splash.DXAnimatedGIF1->movie(), nullptr);
    EXPECT_GT(splash.DXAnimatedGIF1->movie()->frameCount(), 1);
    EXPECT_EQ(splash.chk_start->text(), "Don't show this screen again");
    splash.Timer1->setInterval(400);
    QElapsedTimer clock;
    clock.start();
    // TARN_PNG_DIR keeps the picture for a look at it.
    const QString pictures = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
    // Fires inside the event loop that exec() runs, at 150 ms and so well before the timer closes
    // the window at 400 ms.
    QTimer::singleShot(150, [&splash, pictures] { splash.grab().save(pictures + "/splash.png"); });
    splash.exec();
    // Qt's default coarse timers may fire about 5% early, which is 380 ms here, so 350 leaves
    // room; the wide upper limit allows for a slow machine.
    EXPECT_GE(clock.elapsed(), 350);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(splash.Label1->text().startsWith("Version "));
    EXPECT_TRUE(QFile::exists(pictures + "/splash.png"));
}

TEST_F(SplashTest, MissingLogoStillShowsTheWindow) {
    // Must precede the construction of the window, since the constructor looks for the pictures.
    setLibraryFolder(testsupport::scratchDir() + "/nothing-here");
    frmSplash splash;
    EXPECT_TRUE(splash.imgLogo->pixmap().isNull());
    EXPECT_EQ(splash.DXAnimatedGIF1->movie(), nullptr);
    splash.Timer1->setInterval(50);
    splash.exec();
    EXPECT_EQ(splash.result(), QDialog::Accepted);
}

TEST_F(SplashTest, KeyPressAndLogoClickClose) {
    // Each way needs a window of its own, as the first one is closed by then. The interval is left
    // unset, so the timer cannot close the window in place of the key or the click.
    for (int way = 0; way < 2; ++way) {
        frmSplash splash;
        splash.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&splash));
        if (way == 0) {
            QTest::keyClick(&splash, Qt::Key_Space);
        } else {
            QTest::mouseClick(splash.imgLogo, Qt::LeftButton);
        }
        EXPECT_FALSE(splash.isVisible()) << way;
    }
}

TEST_F(SplashTest, CheckBoxWritesTheStartSetting) {
    frmSplash splash;
    splash.chk_start->click();
    EXPECT_EQ(showScreen(), "No");
    splash.chk_start->click();
    EXPECT_EQ(showScreen(), "Yes");
    // Two more clicks pass through "No" and end at "Yes" again, showing that each click writes and
    // not just the first pair.
    splash.chk_start->click();
    splash.chk_start->click();
    EXPECT_EQ(showScreen(), "Yes");
    EXPECT_EQ(modRegistry().ShowSplash, "Yes");  // the loaded value waits for the next start
}

}  // namespace
