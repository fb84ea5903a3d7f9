/*
 * Drives the settings window as a user would and compares three things: what its controls show,
 * which values land in the registry, and what the add-in state holds afterwards. Modal runs hand a
 * script to ScriptedModal, which works on the open dialog while the opening call is still waiting.
 * Message boxes and prompts inside the window are answered by ScriptedDialogs in the order they
 * were queued. The fixture gives every test a fresh state, an emptied registry branch and its own
 * folder, so a test must set its state and stored values before it opens the window.
 */
#include "addin/admin/settings/settings_window.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;
using platform::registry::Key;
using platform::registry::Root;
using testsupport::ScriptedDialogs;

namespace {

// Ends with a separator, so a sub-key name is appended directly. The saving test also relies on
// its length to cut a full key path down to the sub-key.
const QString kRoot = "Software\\Carrow & Tessel\\";

// Gives nullopt both when the sub-key is absent and when only the value is. A stored empty text
// still counts as present, so EXPECT_FALSE(stored(...)) means "never written", not "blank".
std::optional<QString> stored(const QString& subKey, const QString& name) {
    const auto key = Key::open(Root::CurrentUser, kRoot + subKey);
    return key ? key->readString(name) : std::nullopt;
}

// Must return void, because ASSERT_TRUE leaves a function with a bare return. A failure ends only
// this helper: the test is marked failed but carries on.
void store(const QString& subKey, const QString& name, const QString& value) {
    ASSERT_TRUE(SetRegistryValue(kRoot + subKey, name, value));
}

// Starting point for the tests: animation off, a personal folder below the test's own data folder,
// and the NT flag on so that fax scheduling can be used.
class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Comes before the assignments below, which would otherwise be wiped again.
        resetState();
        // Takes away the whole branch, so that a key found later proves that the test itself wrote
        // it.
        Key::remove(Root::CurrentUser, "Software\\Carrow & Tessel");
        // Named after the running test, so tests do not share files. It is emptied first because
        // an earlier run may have left folders or blocker files in it.
        dataDir_ = testsupport::scratchDir() + "/" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        QDir(dataDir_).removeRecursively();
        QDir().mkpath(dataDir_);
        qputenv("DURUDUZ_DATA_DIR", dataDir_.toLocal8Bit());
        modRegistry().AnimationOn = "No";
        modRegistry().PersonalFolder = dataDir_ + "/Personal";
        publieken().IsWindowsNT = true;
    }
    // Resets only the state in memory. Registry values and files stay behind until the next SetUp
    // clears them.
    void TearDown() override { resetState(); }

    QString dataDir_;
};

// Start-up shows the window when the personal folder cannot be made. Saving without a
// usable folder says why and keeps the window (nothing written); the folder then chosen is
// the one used, and saving closes the window: it never asks for a folder again.
TEST_F(SettingsWindowTest, FirstTimeSaveUsesTheChosenFolderOrSaysWhyNot) {
    modRegistry().PersonalTitle = "Old title";
    // Replaces the fixture's usable folder with the text that saving has to refuse.
    modRegistry().PersonalFolder = "Not set";
    const QString chosen = dataDir_ + "/elsewhere/My work";
    addin::testing::ScriptedModal modal;
    modal.then([&](QDialog& dialog) {
        auto& window = static_cast<frmSettings&>(dialog);
        EXPECT_FALSE(window.cmdCancel->isEnabled());
        EXPECT_EQ(window.lbl_Path[6]->text(), "Old title");
        EXPECT_EQ(window.lbl_Path[4]->text(), "Not set");
        // Lives for the whole script, and seen() keeps growing: 0 is the title prompt, 1 the
        // error, 2 the folder prompt.
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::TextPrompt, Reply(Button::Ok, "Jansen & O'Brien"));
        window.Command1_Click("PersonalDialogTitle");
        dialogs.expect(Kind::Error);
        window.cmd_Update_Settings->click();
        // Stops the script here if a dialog is missing, before seen()[1] is indexed.
        ASSERT_EQ(dialogs.seen().size(), 2u);
        EXPECT_EQ(dialogs.seen()[1].text,
                  "\"Not set\" cannot be your personal work-environment: no folder has been "
                  "chosen.\r\nChoose a folder with the \"...\" button beside it.");
        EXPECT_TRUE(window.isVisible());
        // Page 3 is Dirs, so after the refusal the user is looking at the folder and its button.
        EXPECT_EQ(window.pages->currentWidget(), window.SelScreen[3]);
        // The title was already accepted into its label, yet a refused folder holds back every
        // value, not just its own.
        EXPECT_FALSE(stored("Misc", "Personal_Dialog_Title"));

        dialogs.expect(Kind::FolderPrompt, Reply(Button::Ok, chosen));
        window.Command1_Click("PersonalDocuments");
        window.cmd_Update_Settings->click();
        EXPECT_EQ(dialogs.seen().size(), 3u);  // no message: saved and closed
    });
    frmSettings::showFirstTime();
    EXPECT_EQ(modal.shown(), 1);
    EXPECT_EQ(stored("Misc", "Personal_Dialog_Title"), "Jansen & O'Brien");
    EXPECT_EQ(stored("Dirs", "Personal_Environment"), chosen);
    EXPECT_EQ(modRegistry().PersonalTitle, "Jansen & O'Brien");
    EXPECT_EQ(modRegistry().PersonalFolder, chosen);
    // Nobody typed this path: it follows from the chosen folder, so it shows that the state was
    // brought up to date after the save.
    EXPECT_EQ(modRegistry().UserDocumentsFolder, chosen + "/Documents");
    for (const char* sub : {"Documents", "Templates", "Backups"}) EXPECT_TRUE(QDir(chosen + "/" + sub).exists()) << sub;
}

// Changes a text and a switch before cancelling. SetUp removed the branch, so the mere absence of
// the Fax and Misc keys proves that nothing was written.
TEST_F(SettingsWindowTest, FromTheOptionsMenuItIsDressedAndCancelStoresNothing) {
    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& dialog) {
        auto& window = static_cast<frmSettings&>(dialog);
        EXPECT_TRUE(window.cmdCancel->isEnabled());
        EXPECT_EQ(window.windowTitle(), "Personal settings");
        EXPECT_EQ(window.cmdMenu[1]->text(), "Miscell.");
        EXPECT_EQ(window.Label1[2]->text(), "End");
        window.cmdMenu_Click(2);
        EXPECT_EQ(window.pages->currentWidget(), window.SelScreen[2]);
        window.txt_Prefix->setText("0");
        window.opt_S_Yes->setChecked(true);
        window.cmdCancel->click();
    });
    // False because no colour button was used; the result does not tell whether the user saved or
    // cancelled.
    EXPECT_FALSE(ShowPersonalSettings(nullptr));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, kRoot + "Fax"));
    EXPECT_FALSE(Key::exists(Root::CurrentUser, kRoot + "Misc"));
    EXPECT_EQ(modRegistry().SafetyOn, "No");
}

// The close box is Cancel in both modes; in first-time mode the folder stays "Not set"
// for start-up to load as its default.
TEST_F(SettingsWindowTest, CloseBoxCancelsAlsoInFirstTimeMode) {
    store("Dirs", "Personal_Environment", "Not set");
    addin::testing::ScriptedModal modal;
    // Goes through the window's close rather than the Cancel button, which is disabled in
    // first-time mode.
    modal.then([](QDialog& dialog) { dialog.close(); });
    frmSettings::showFirstTime();
    EXPECT_EQ(stored("Dirs", "Personal_Environment"), "Not set");
    EXPECT_FALSE(stored("Misc", "Personal_Dialog_Title"));
}

// One call of the window's writeValue, kept in the order of arrival with the full key path.
struct Written {
    QString keyPath;
    QString name;
    QString value;
};

// One row of the save table. storedSchedule is put into the state before the window opens;
// schedule is what must be stored and held in the state afterwards.
struct SaveCase {
    const char* label;
    bool faxInstalled;
    const char* storedSchedule;
    bool windowsNT;
    bool timesWritten;
    const char* schedule;
};

TEST_F(SettingsWindowTest, SavingWritesEveryValueInOrder) {
    // The times are written only when the schedule is on and the system is NT. The second row
    // shows that switching the modem off does not matter for that, though its controls are then
    // hidden.
    const SaveCase cases[] = {
        {"fax on, scheduled, NT", true, "Yes", true, true, "Yes"},
        {"fax off still writes prefix and schedule", false, "Yes", true, true, "Yes"},
        {"fax on, not scheduled", true, "No", true, false, "No"},
        {"not NT: never scheduled", true, "Yes", false, false, "No"},
    };
    for (const SaveCase& c : cases) {
        SCOPED_TRACE(c.label);
        Key::remove(Root::CurrentUser, "Software\\Carrow & Tessel");
        // A marker that differs from both the 20 in the state and the 18 set below. Finding 21
        // afterwards proves that the start hour was not written.
        store("Fax", "Personal_Fax_Start_Hour", "21");
        ModRegistry& reg = modRegistry();
        reg.FaxInstalled = c.faxInstalled ? "Yes" : "No";
        reg.FaxSchedule = c.storedSchedule;
        reg.FaxPrefix = "00";
        reg.FaxWindow = {20, 0, 7, 5};
        publieken().IsWindowsNT = c.windowsNT;

        std::vector<Written> written;
        frmSettings window;
        // Records the call and then really writes, because saving loads the settings again from
        // the registry and the checks below read them there.
        window.writeValue = [&written](const QString& keyPath, const QString& name, const QString& value) {
            written.push_back({keyPath, name, value});
            return SetRegistryValue(keyPath, name, value);
        };
        window.show();
        EXPECT_EQ(window.chk_Schedule->isEnabled(), c.windowsNT);
        window.ScrollMinutes[0]->setValue(0);
        window.ScrollHours[0]->setValue(18);
        window.cmd_Update_Settings->click();
        EXPECT_TRUE(window.isHidden());

        // The order is part of the contract, so a new or moved value must be changed here too. The
        // animation switch is stored under Colors, not under Misc with the other switches.
        std::vector<QString> expected = {"Colors:Personal_Normal_ForegroundColor",
                                         "Colors:Personal_Normal_BackgroundColor",
                                         "Colors:Personal_Edit_ForegroundColor",
                                         "Colors:Personal_Edit_BackgroundColor",
                                         "Colors:Personal_Animation",
                                         "Dirs:Personal_Environment",
                                         "Misc:Personal_Fastlookup_In_Lists",
                                         "Misc:Personal_safety_On",
                                         "Misc:Personal_Dialog_Title",
                                         "Misc:Personal_Show_Screen",
                                         "Fax:Personal_Fax_Installed",
                                         "Fax:Personal_Fax_Prefix"};
        if (c.timesWritten) {
            // Both hours come before both minutes, not start before end.
            for (const char* name : {"Personal_Fax_Start_Hour", "Personal_Fax_End_Hour", "Personal_Fax_Start_Minute",
                                     "Personal_Fax_End_Minute"}) {
                expected.push_back(QString("Fax:") + name);
            }
        }
        // Comes last and is written in every case, also as "No", so an older "Yes" cannot survive.
        expected.push_back("Fax:Personal_Fax_Schedule");
        std::vector<QString> names;
        // Reduces a record to sub-key and name: "Software\Carrow & Tessel\Fax" with
        // Personal_Fax_Prefix becomes "Fax:Personal_Fax_Prefix".
        for (const Written& w : written) names.push_back(w.keyPath.mid(kRoot.size()) + ":" + w.name);
        EXPECT_EQ(names, expected);

        EXPECT_EQ(stored("Fax", "Personal_Fax_Prefix"), "00");
        EXPECT_EQ(stored("Fax", "Personal_Fax_Schedule"), c.schedule);
        EXPECT_EQ(stored("Fax", "Personal_Fax_Start_Hour"), c.timesWritten ? "18" : "21");
        EXPECT_EQ(reg.FaxSchedule, c.schedule);
        if (c.timesWritten) {
            EXPECT_EQ(stored("Fax", "Personal_Fax_Start_Minute"), "0");
            // The end minute was left at 5 and comes back as "5", without a leading zero.
            EXPECT_EQ(stored("Fax", "Personal_Fax_End_Minute"), "5");
            EXPECT_EQ(reg.FaxWindow.StartHour, 18);
        }
    }
}

TEST_F(SettingsWindowTest, SafetySwitchIsReadBackUnderItsOtherSpelling) {
    frmSettings window;
    window.show();
    window.cmdMenu_Click(1);
    window.opt_S_Yes->setChecked(true);
    window.opt_Screen_No->setChecked(true);
    window.cmd_Update_Settings->click();
    const auto misc = Key::open(Root::CurrentUser, kRoot + "Misc");
    ASSERT_TRUE(misc);
    // Registry value names ignore case, so spellings that differ only in case must end up as one
    // value, not two.
    EXPECT_EQ(misc->valueNames().filter("personal_safety_on", Qt::CaseInsensitive).size(), 1);
    // Forgets what saving put into the state, so the values checked below can only come from the
    // registry.
    resetState();
    ASSERT_TRUE(LoadPersonalSettings());
    EXPECT_EQ(modRegistry().SafetyOn, "Yes");
    EXPECT_EQ(modRegistry().ShowSplash, "No");
}

// A folder that cannot be used (a file in its place or in its path) is named with the
// reason; nothing is written and the window stays open with the state as it was.
TEST_F(SettingsWindowTest, UnusableFolderIsNamedAndNothingIsWritten) {
    // An ordinary file standing where a folder is wanted. Below it serves both as the chosen
    // folder itself and as a parent in the path.
    QFile blocker(dataDir_ + "/blocker");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // In the second row the reason names the blocking file, not the longer path that was chosen. A
    // relative path is treated as if no folder had been chosen.
    const struct {
        QString folder;
        QString reason;
    } cases[] = {
        {dataDir_ + "/blocker", dataDir_ + "/blocker is a file, not a folder"},
        {dataDir_ + "/blocker/inside", dataDir_ + "/blocker is a file, not a folder"},
        {"relative/folder", "no folder has been chosen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        addin::testing::ScriptedModal modal;
        modal.then([&](QDialog& dialog) {
            auto& window = static_cast<frmSettings&>(dialog);
            ScriptedDialogs dialogs;
            dialogs.expect(Kind::FolderPrompt, Reply(Button::Ok, c.folder)).expect(Kind::Error);
            window.Command1_Click("PersonalDocuments");
            window.cmd_Update_Settings->click();
            ASSERT_EQ(dialogs.seen().size(), 2u);
            EXPECT_TRUE(dialogs.seen()[1].text.startsWith("\"" + c.folder + "\" cannot be your personal"))
                << dialogs.seen()[1].text.toStdString();
            EXPECT_TRUE(dialogs.seen()[1].text.contains(c.reason)) << dialogs.seen()[1].text.toStdString();
            EXPECT_TRUE(window.isVisible());
            // The refused save left the window open, so the script has to end the modal run
            // itself.
            window.cmdCancel->click();
        });
        ShowPersonalSettings(nullptr);
        EXPECT_FALSE(Key::exists(Root::CurrentUser, kRoot + "Dirs"));
        EXPECT_EQ(modRegistry().PersonalFolder, dataDir_ + "/Personal");
    }
}

// A write that fails midway: what was written before gets its old value back (or goes
// again), the add-in state is untouched, the user is told which value failed, and the
// window stays open.
TEST_F(SettingsWindowTest, FailedWriteChangesNothingAndSaysWhich) {
    // Gives the first write an old value to go back to. The other values have none, so undoing
    // them means removing them.
    store("Colors", "Personal_Normal_ForegroundColor", "123");
    modRegistry().PersonalTitle = "Before";
    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& dialog) {
        auto& window = static_cast<frmSettings&>(dialog);
        int calls = 0;
        window.writeValue = [&calls](const QString& keyPath, const QString& name, const QString& value) {
            // Eight writes succeed: four colours, animation, folder, fast lookup and safety. The
            // ninth, the dialog title, fails, and so would any later call, so the undoing checked
            // below cannot depend on this writer.
            return ++calls < 9 && SetRegistryValue(keyPath, name, value);
        };
        window.opt_Yes->setChecked(true);
        window.lbl_Path[6]->setText("After");
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        window.cmd_Update_Settings->click();
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Personal_Dialog_Title"));
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Carrow & Tessel\\Misc"));
        EXPECT_TRUE(window.isVisible());
        window.cmdCancel->click();
    });
    ShowPersonalSettings(nullptr);
    EXPECT_EQ(stored("Colors", "Personal_Normal_ForegroundColor"), "123");
    // Three values written before the failure, and the failing one itself.
    for (const auto& [sub, name] : {std::pair{"Colors", "Personal_Animation"},
                                    {"Dirs", "Personal_Environment"},
                                    {"Misc", "Personal_Fastlookup_In_Lists"},
                                    {"Misc", "Personal_Dialog_Title"}}) {
        EXPECT_FALSE(stored(sub, name)) << name;
    }
    EXPECT_EQ(modRegistry().PersonalTitle, "Before");
    EXPECT_EQ(modRegistry().FastLookupOn, "No");
}

// A colour is in use at once and stays when the window is cancelled; only saving
// writes it. Colours travel as 0x00BBGGRR.
TEST_F(SettingsWindowTest, PickedColourIsUsedAtOnceAndSavedOnlyBySave) {
    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& dialog) {
        auto& window = static_cast<frmSettings&>(dialog);
        Reply picked(Button::Ok);
        // Qt order, 0xAARRGGBB: red 11, green 22, blue 33. With the alpha dropped and the bytes
        // turned round, the state holds 0x332211.
        picked.colour = 0xFF112233;
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Colour, Reply(Button::Cancel)).expect(Kind::Colour, picked);
        window.Command1_Click("ForeGroundEdit");
        // 255 is 0x0000FF, pure red in the state's byte order, and the cancelled dialog left it
        // alone.
        EXPECT_EQ(modRegistry().EditForeColor, 255);
        EXPECT_TRUE(window.bln_Color_Changed);  // used, though cancelled
        window.Command1_Click("BackGroundEdit");
        // Red D7, green FF, blue FF with full alpha, which is 0xFFFFD7 in the state's order.
        EXPECT_EQ(dialogs.seen()[1].colour, 0xFFD7FFFFu);  // starts from the colour in use
        EXPECT_EQ(modRegistry().EditBackColor, 0x332211);
        EXPECT_EQ(window.txt_ViewColor[1]->palette().color(QPalette::Window), QColor(0x11, 0x22, 0x33));
        window.cmdCancel->click();
    });
    EXPECT_TRUE(ShowPersonalSettings(nullptr));
    EXPECT_EQ(modRegistry().EditBackColor, 0x332211);
    EXPECT_FALSE(stored("Colors", "Personal_Edit_BackgroundColor"));

    // A second run with a new window, whose flag starts false again. It picks nothing, so the
    // colour it saves is the one the cancelled run left in the state.
    modal.then([](QDialog& dialog) {
        auto& window = static_cast<frmSettings&>(dialog);
        EXPECT_FALSE(window.bln_Color_Changed);
        window.cmd_Update_Settings->click();
    });
    EXPECT_FALSE(ShowPersonalSettings(nullptr));
    // Stored as decimal text: 0x332211 is written as "3351057".
    EXPECT_EQ(stored("Colors", "Personal_Edit_BackgroundColor"), QString::number(0x332211));
}

TEST_F(SettingsWindowTest, FolderAndTitleAnswersThatChangeNothing) {
    modRegistry().PersonalTitle = "Mine";
    frmSettings window;
    window.show();
    const QString folder = window.lbl_Path[4]->text();
    ScriptedDialogs dialogs;
    // Five answers, used up in this order by the five button presses below.
    dialogs.expect(Kind::FolderPrompt, Button::Cancel)
        .expect(Kind::FolderPrompt, Reply(Button::Ok, "/srv/o'brien's files"))
        .expect(Kind::TextPrompt, Reply(Button::Ok, "   "))
        .expect(Kind::TextPrompt, Button::Cancel)
        .expect(Kind::TextPrompt, Reply(Button::Ok, "  Padded  "));
    window.Command1_Click("PersonalDocuments");
    EXPECT_EQ(window.lbl_Path[4]->text(), folder);
    window.Command1_Click("PersonalDocuments");
    // Choosing only fills the label. Whether the folder can be used is not judged until saving.
    EXPECT_EQ(window.lbl_Path[4]->text(), "/srv/o'brien's files");
    EXPECT_EQ(dialogs.seen()[0].text, "Select your personal work-environment");
    window.Command1_Click("PersonalDialogTitle");
    window.Command1_Click("PersonalDialogTitle");
    // Holds after two prompts: one answered with blanks only, one cancelled.
    EXPECT_EQ(window.lbl_Path[6]->text(), "Mine");
    window.Command1_Click("PersonalDialogTitle");
    // Only an answer that is entirely blank is refused; blanks around real text are kept.
    EXPECT_EQ(window.lbl_Path[6]->text(), "  Padded  ");
    EXPECT_EQ(dialogs.seen()[2].text, "Give personal text for dialogs");
    EXPECT_EQ(dialogs.seen()[2].caption, "Mine");
    EXPECT_EQ(dialogs.seen()[2].initialText, "Mine");
    // The folder and title buttons share Command1_Click with the colour buttons but must not make
    // the opener repaint its lists.
    EXPECT_FALSE(window.bln_Color_Changed);
}

TEST_F(SettingsWindowTest, FaxControlsFollowTheModemAndScheduleSwitches) {
    modRegistry().FaxInstalled = "No";
    modRegistry().FaxSchedule = "Yes";
    frmSettings window;
    window.show();
    window.cmdMenu_Click(2);
    // Uses isHidden, which looks at the control's own flag; isVisible would also depend on the
    // page and window around it. One field and one row label stand for the whole group.
    const auto scheduleShown = [&window] { return !window.TextHours[1]->isHidden() && !window.Label1[2]->isHidden(); };
    EXPECT_TRUE(window.txt_Prefix->isHidden());
    EXPECT_TRUE(window.chk_Schedule->isHidden());
    // The schedule is on in the state, but without a modem its controls stay hidden as well.
    EXPECT_FALSE(scheduleShown());
    window.opt_Fax_Yes->click();
    EXPECT_FALSE(window.txt_Prefix->isHidden());
    // The tick survived while hidden, so the times return together with the modem.
    EXPECT_TRUE(scheduleShown());
    window.chk_Schedule->click();
    EXPECT_FALSE(scheduleShown());
    EXPECT_FALSE(window.txt_Prefix->isHidden());
    window.ScrollMinutes[1]->setValue(7);
    EXPECT_EQ(window.TextMinutes[1]->text(), "7");
}

// The four pages and their captions, as PNGs for a look.
TEST_F(SettingsWindowTest, PagesRenderWithTheirControls) {
    modRegistry().FaxInstalled = "Yes";
    modRegistry().FaxSchedule = "Yes";
    modRegistry().PersonalTitle = "Personal Dialog Title";
    frmSettings window;
    window.show();
    const QString dir = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
    // In page order, matching the indexes of cmdMenu and SelScreen.
    const char* names[4] = {"colors", "misc", "fax", "dirs"};
    for (int i = 0; i < 4; ++i) {
        window.cmdMenu[size_t(i)]->click();
        // Needs the window to be shown: a page is visible only when it is in front and its window
        // is open.
        EXPECT_TRUE(window.SelScreen[size_t(i)]->isVisible());
        const QImage shot = window.grab().toImage();
        EXPECT_FALSE(shot.isNull());
        shot.save(dir + "/settings-" + names[i] + ".png");
    }
}

}  // namespace
