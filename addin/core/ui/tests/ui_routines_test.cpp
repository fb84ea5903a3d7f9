/*
 * Exercises the add-in's string, message, question, colour and window routines with small tables
 * of inputs and expected results. Every test starts from the state the fixture sets up, then
 * changes the settings it depends on through publieken() and modRegistry(), which the routines
 * read when they are called. Message boxes and folder prompts are mostly answered by a
 * ScriptedDialogs object, which is told beforehand what to expect and afterwards lists what was
 * shown. One test installs the Qt dialogs instead, to watch a real box time out. Menu building is
 * replaced by lambdas that record the names they receive.
 */
#include "addin/core/state/state.h"
#include "addin/core/ui/colors.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/dialogs/dialogs_qt.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QTimer>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using testsupport::ScriptedDialogs;

namespace {

// Gives each test a reset state, the English string table and two different titles, so that a
// box's caption shows whether the personal or the corporate title was picked.
class UiRoutinesTest : public testing::Test {
protected:
    void SetUp() override {
        // Comes first, so that the reset cannot overwrite the values set here.
        resetState();
        publieken().LocaleId = "0409";
        modRegistry().PersonalTitle = "Mine";
        modRegistry().CorporateTitle = "Ours";
    }
};

// The locale changes between lookups, so LoadResString has to pick its table on each call and may
// not remember the first choice.
TEST_F(UiRoutinesTest, StringTableHasEnglishAndDutchByLocale) {
    struct Case {
        int id;
        const char* english;
        const char* dutch;
    };
    const Case cases[] = {
        {101, "Duruduz already exists in mailing", "Duruduz bestaat al in deze mailing"},
        {148, "You are noted as a new user", "U bent geregistreerd als nieuwe gebruiker"},
        {178, "Create document with this template ", "Document maken met dit sjabloon "},
        {212, "Don't show this screen again", "Dit scherm niet meer tonen"},
        {483, "Colors", "Kleuren"},
    };
    for (const Case& c : cases) {
        publieken().LocaleId = "0409";
        EXPECT_EQ(LoadResString(c.id), c.english) << c.id;
        publieken().LocaleId = "0413";
        EXPECT_EQ(LoadResString(c.id), QString::fromUtf8(c.dutch)) << c.id;
        publieken().LocaleId = "0813";  // Belgian Dutch keeps the English table
        EXPECT_EQ(LoadResString(c.id), c.english) << c.id;
    }
    // 100 and 485 lie just outside the range 101 to 484 that the loop below walks. An id out of
    // range gives an empty string, not an error.
    EXPECT_EQ(LoadResString(100), "");
    EXPECT_EQ(LoadResString(485), "");
    // Both tables carry the same ids.
    for (int id = 101; id <= 484; ++id) {
        // Only emptiness is compared: a gap in the numbering may exist as long as both languages
        // have it, while an id with text in one language alone fails.
        EXPECT_EQ(LoadResString(id, Language::English).isEmpty(), LoadResString(id, Language::Dutch).isEmpty()) << id;
    }
}

// The rows pin down the line breaks. A free text alone gets none, and after string 148 it starts a
// new line. Strings in the second and third place each bring a break in front, even when the first
// place is 0, hence the leading one in the last row. User id 3 gives the personal title and -1 the
// corporate one.
TEST_F(UiRoutinesTest, TimedMessageComposesTextsAndTitle) {
    struct Case {
        qint16 ids[4];
        const char* text;
        qint32 userId;
        QString message;
        const char* title;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, "just this", 3, "just this", "Mine"},
        {{148, 0, 0, 0}, "jan", 3, "You are noted as a new user\r\njan", "Mine"},
        {{0, 349, 219, 0}, "", -1, "\r\nPersonal work-environment\r\nPlease use next screen to fill in", "Ours"},
    };
    for (const Case& c : cases) {
        publieken().CurrentUserId = c.userId;
        ScriptedDialogs dialogs;
        // Scripted before the call, because the box is shown and answered inside ShowTimedMessage.
        // A new script for each row keeps seen() at one entry.
        dialogs.expect(Kind::Information);
        ShowTimedMessage(2000, c.ids[0], c.ids[1], c.ids[2], c.ids[3], c.text);
        // ASSERT rather than EXPECT, so that the test stops here instead of reading seen()[0] from
        // an empty list.
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_EQ(dialogs.seen()[0].text, c.message);
        EXPECT_EQ(dialogs.seen()[0].caption, c.title);
        EXPECT_EQ(dialogs.seen()[0].timeoutMs, 2000);
    }
}

// Needs the real Qt dialogs, since a scripted answer would say nothing about the timeout. The
// bystander is a second message box, open at the same time, so a timeout that closed whatever box
// it found on the screen would fail here.
TEST_F(UiRoutinesTest, TimedBoxClosesItselfAndNothingElse) {
    const platform::dialogs::Handler previous = platform::dialogs::installQtDialogs();
    QMessageBox bystander(QMessageBox::Information, "Other", "stays open");
    // Non-modal, so that it stands open without blocking the timed box.
    bystander.setModal(false);
    bystander.show();
    QElapsedTimer clock;
    clock.start();
    TimedMsgBox(300, "Mine", "closes by itself");
    // A coarse Qt timer may fire 5% early, which is 15 ms on 300, so the lower bound has to lie
    // under 300.
    EXPECT_GE(clock.elapsed(), 250);
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(bystander.isVisible());
    // Puts back the handler found at the start, so that later tests do not run with the Qt one. A
    // failed EXPECT does not leave the test, so this line is reached even then.
    platform::dialogs::setHandler(previous);
}

// With the safety setting off and no force, nothing is asked and the result is true, as if the
// user had agreed; force asks all the same. A question adds 36 to the style: 0 becomes 36 and 256
// becomes 292, while 36 stays 36. The 256 also moves the default button from Yes to No. With
// safety on, the question ends with a hint on how to switch the questions off, in the user's
// language.
TEST_F(UiRoutinesTest, AskQuestionTable) {
    struct Case {
        const char* safety;
        bool force;
        qint32 style;
        const char* locale;
        Button answer;
        bool asked;
        bool expected;
        qint32 styleAfter;
        Button defaultButton;
        const char* hint;  // text the question ends with
    };
    const Case cases[] = {
        {"No", false, 0, "0409", Button::No, false, true, 0, Button::Yes, nullptr},
        {"No", true, 0, "0409", Button::No, true, false, 36, Button::Yes, " ?"},
        {"Yes", false, 256, "0409", Button::Yes, true, true, 292, Button::No,
         "\r\nSelect Options-> Personal settings-> Misc-> \r\nSafety On <No>] to get rid of the questions"},
        {"Yes", false, 36, "0413", Button::Yes, true, true, 36, Button::Yes,
         "\r\nSelecteer Diversen-> Persoonlijke instellingen-> Diversen->\r\nVeiligheid Aan <Nee> om de vragen kwijt "
         "te raken !"},
    };
    for (const Case& c : cases) {
        modRegistry().SafetyOn = c.safety;
        publieken().LocaleId = c.locale;
        // A copy, because AskQuestion writes the completed style back into its argument and the
        // row is const.
        qint32 style = c.style;
        ScriptedDialogs dialogs;
        if (c.asked) {
            dialogs.expect(Kind::Question, c.answer);
        }
        EXPECT_EQ(AskQuestion(style, 110, 0, 0, 0, "", c.force), c.expected) << c.safety << c.style;
        EXPECT_EQ(style, c.styleAfter);
        if (c.asked) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            const auto& request = dialogs.seen()[0];
            EXPECT_TRUE(request.text.startsWith(LoadResString(110))) << request.text.toStdString();
            // The hint is null only in the row that does not ask, so it is never read there.
            EXPECT_TRUE(request.text.endsWith(c.hint)) << request.text.toStdString();
            EXPECT_EQ(request.defaultButton, c.defaultButton);
            EXPECT_EQ(request.caption, "Mine");
        }
    }
}

// A text takes the place of the closing " ?" and starts a new line. Without one, the blank that
// string 178 ends with is followed by " ?", which gives the two blanks in the expected result.
TEST_F(UiRoutinesTest, QuestionWithTextAddsItOnItsOwnLine) {
    // With safety on, the hint about switching the questions off would change the ending.
    modRegistry().SafetyOn = "No";
    EXPECT_EQ(composeQuestion(178, 0, 0, 0, "Offer"), "Create document with this template \r\nOffer");
    EXPECT_EQ(composeQuestion(178, 0, 0, 0, ""), "Create document with this template  ?");
}

// The result adds up: 1 for a superuser plus 2 for user id -1, so the rows give 0, 1, 2 and 3.
// Only the sum 2, user id -1 without superuser rights, brings the refusal.
TEST_F(UiRoutinesTest, CheckAccessModeTable) {
    struct Case {
        bool superuser;
        qint32 userId;
        qint16 expected;
        bool refusal;
    };
    const Case cases[] = {{false, 4, 0, false}, {true, 4, 1, false}, {false, -1, 2, true}, {true, -1, 3, false}};
    for (const Case& c : cases) {
        publieken().IsSuperuser = c.superuser;
        publieken().CurrentUserId = c.userId;
        ScriptedDialogs dialogs;
        if (c.refusal) {
            dialogs.expect(Kind::Information);
        }
        EXPECT_EQ(CheckAccessMode(2), c.expected);
        if (c.refusal) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].text, "No authorisation..");
            EXPECT_EQ(dialogs.seen()[0].timeoutMs, 1000);
        }
    }
}

// Holds a control for each rule of SetupForm: a label with a usable tag, two whose tags must be
// ignored, fields to colour, a control array and a group box found by name.
TEST_F(UiRoutinesTest, SetupFormDressesByTag) {
    modRegistry().NormalForeColor = 0x0000FF;  // red
    modRegistry().NormalBackColor = 0xD7FFFF;  // pale yellow
    QWidget window;
    window.setProperty("Tag", "DATAMAINTENANCE");
    auto* label = new QLabel("design", &window);
    label->setProperty("Tag", "LBL_308");
    auto* zero = new QLabel("kept", &window);
    // The tag's number is 0, which stands for no string, so the designed text stays.
    zero->setProperty("Tag", "LBL_000");
    auto* lower = new QLabel("kept too", &window);
    // The prefix test minds case, so this tag is ignored although 308 is a valid id.
    lower->setProperty("Tag", "lbl_308");
    auto* edit = new QLineEdit(&window);
    auto* list = new QListWidget(&window);
    auto* location = new QGroupBox(&window);
    location->setObjectName("frm_Location");
    // Place 0 stays unused, so that the subscript equals the Index property.
    QCheckBox* boxes[11] = {};
    for (int i = 1; i <= 10; ++i) {
        boxes[i] = new QCheckBox(&window);
        boxes[i]->setObjectName("Check1");
        boxes[i]->setProperty("Index", i);
    }
    QStringList built;
    setMenuBuilder({[&](QObject*, QWidget*, const QString& name) { built << "popup " + name; },
                    [&](const QString& name, QWidget*) { built << "toolbar " + name; }});
    QObject popup;
    // Only the first of the ten popup slots is filled; the others are null.
    SetupForm(&window, {&popup});
    // The registered builder outlives this test, while its lambdas refer to the local list, so it
    // is emptied before that list goes out of scope.
    setMenuBuilder({});
    EXPECT_EQ(window.windowTitle(), "Data maintenance");
    EXPECT_FALSE(window.windowIcon().isNull());
    EXPECT_EQ(label->text(), "Template");
    EXPECT_EQ(zero->text(), "kept");
    EXPECT_EQ(lower->text(), "kept too");
    // Box 1 shows string 369 and box 9 string 377; box 10 falls outside the run and shows 406.
    EXPECT_EQ(boxes[1]->text(), "Definition mailings");
    EXPECT_EQ(boxes[9]->text(), "Saving documents");
    EXPECT_EQ(boxes[10]->text(), "Outlook contacts");
    EXPECT_EQ(location->title(), "[ Backups present ]");
    // Comparing the whole list also fixes the order: popup menus before the toolbar.
    EXPECT_EQ(built, QStringList({"popup CompleteBackupMenu", "toolbar DataMaintenanceToolBar"}));
    for (QWidget* field : {static_cast<QWidget*>(edit), static_cast<QWidget*>(list)}) {
        EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Text), QColor(255, 0, 0));
        // The stored 0xD7FFFF has blue in its high byte: blue D7, green FF, red FF.
        EXPECT_EQ(field->palette().color(QPalette::Active, QPalette::Base), QColor(255, 255, 0xD7));
    }
}

// No dressing fits this tag, so title, menus and toolbar are left alone, but the walk over the
// child controls still takes place.
TEST_F(UiRoutinesTest, SetupFormOfAnUnknownTagSetsIconAndLabelsOnly) {
    QWidget window;
    window.setWindowTitle("As designed");
    window.setProperty("Tag", "SOMETHINGELSE");
    auto* label = new QLabel(&window);
    label->setProperty("Tag", "LBL_212");
    QStringList built;
    setMenuBuilder({[&](QObject*, QWidget*, const QString& name) { built << name; },
                    [&](const QString& name, QWidget*) { built << name; }});
    QObject popup;
    SetupForm(&window, {&popup});
    setMenuBuilder({});
    EXPECT_EQ(window.windowTitle(), "As designed");
    EXPECT_EQ(label->text(), "Don't show this screen again");
    EXPECT_TRUE(built.isEmpty());
}

// The edit and normal pairs differ, or the switch between them would not show.
TEST_F(UiRoutinesTest, FocusColoursSwitchAndSelectTheText) {
    modRegistry().EditForeColor = 255;
    modRegistry().EditBackColor = 16777175;
    modRegistry().NormalForeColor = 0;
    modRegistry().NormalBackColor = 16777215;
    QLineEdit edit("Jansen");
    FieldGotFocus(&edit);
    EXPECT_EQ(edit.selectedText(), "Jansen");
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Text), QColor(Qt::red));
    // 16777175 is 0xFFFFD7 with red in the low byte: red D7, green and blue FF.
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), QColor(0xD7, 0xFF, 0xFF));
    FieldLostFocus(&edit);
    EXPECT_EQ(edit.palette().color(QPalette::Active, QPalette::Base), QColor(Qt::white));
}

// The low byte is red, the next green and the third blue, so 0x00FF0000 is blue. The last line
// goes the other way: red 12, green 34, blue 56 become 0x563412.
TEST_F(UiRoutinesTest, StoredColoursAreBlueGreenRed) {
    EXPECT_EQ(colorFromStored(255), QColor(255, 0, 0));
    EXPECT_EQ(colorFromStored(0x00FF0000), QColor(0, 0, 255));
    EXPECT_EQ(colorFromStored(16777175), QColor(0xD7, 0xFF, 0xFF));
    EXPECT_EQ(storedFromColor(QColor(0x12, 0x34, 0x56)), 0x563412);
}

// When both ids are 0 the fixed text appears, without the corporate suffix even in corporate mode.
// A contact without a company leaves the company name empty, hence the leading blank in the last
// row.
TEST_F(UiRoutinesTest, MainCaptionTable) {
    struct Case {
        ActiveNames active;
        bool corporate;
        const char* expected;
    };
    const Case cases[] = {
        {{0, "", 0, ""}, false, "No contacts / companies selected"},
        {{0, "", 0, ""}, true, "No contacts / companies selected"},
        {{7, "Acme", 0, ""}, false, "Acme (Company only)"},
        {{7, "Acme", 9, "Jan Jansen"}, true, "Acme (Jan Jansen) / Corporate mode"},
        {{0, "", 9, "Jan Jansen"}, false, " (Jan Jansen)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(composeMainCaption(c.active, c.corporate), c.expected);
    }
}

TEST_F(UiRoutinesTest, SmallRoutineTables) {
    struct Name {
        const char *first, *middle, *last, *full;
    };
    // A part that is empty or holds only blanks drops out together with its separating blank.
    for (const Name& n : {Name{"Jan", "van", "Dijk", "Jan van Dijk"}, Name{"", "van", "Dijk", "van Dijk"},
                          Name{"  ", " ", "Dijk", "Dijk"}, Name{"Jan", "", "", "Jan"}, Name{"", "", "", ""}}) {
        EXPECT_EQ(ComposeFullName(n.first, n.middle, n.last), n.full);
    }
    struct Version {
        int platformId, major, minor;
        const char* name;
    };
    // Combinations the routine does not know give an empty name: NT 3 is accepted with minor 51
    // but not with 7, and platform 3 not at all.
    for (const Version& v : {Version{0, 3, 1, "32s"}, Version{1, 4, 10, "98"}, Version{1, 4, 0, "95"},
                             Version{2, 3, 51, "NT3.51"}, Version{2, 3, 7, ""}, Version{2, 4, 0, "NT4"},
                             Version{2, 5, 1, "NT5 (2000)"}, Version{2, 6, 0, ""}, Version{3, 5, 0, ""}}) {
        EXPECT_EQ(osVersionName(v.platformId, v.major, v.minor), v.name);
    }
    EXPECT_TRUE(GetOSVersionName().startsWith("NT"));
    // The NUL is added as a QChar, because one inside the literal would end the string there.
    EXPECT_EQ(TrimNul(QString("abc") + QChar(0) + "junk"), "abc");
    EXPECT_TRUE(FolderExists(testsupport::scratchDir()));
    EXPECT_FALSE(FolderExists(testsupport::scratchDir() + "/missing"));
    // QDir reads an empty path as the current directory, so this case must not slip through as an
    // existing folder.
    EXPECT_FALSE(FolderExists(""));
    EXPECT_EQ(GetLocaleValue(kSystemDefaultLocale, kLocaleLanguageId).size(), 4);
}

// Prompts and messages share one list: entry 0 is the first prompt, 1 the refusal, 2 the second
// prompt. The first call has no caption and takes the owner's title; the second shows that a given
// caption wins.
TEST_F(UiRoutinesTest, BrowseForFolderRefusesDriveA) {
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::FolderPrompt, platform::dialogs::Reply{Button::Ok, "A:\\"})
        .expect(Kind::Information)
        .expect(Kind::FolderPrompt, platform::dialogs::Reply{Button::Ok, "/home/jan/work"})
        .expect(Kind::FolderPrompt, Button::Cancel);
    QWidget window;
    window.setWindowTitle("Owner");
    EXPECT_EQ(BrowseForFolder(false, "", "Pick", &window), "");
    EXPECT_EQ(dialogs.seen()[1].text, "Drive A is not a valid location");
    EXPECT_EQ(BrowseForFolder(false, "Title", "Pick", &window), "/home/jan/work");
    EXPECT_EQ(BrowseForFolder(true, "Title", "Pick", nullptr), "");
    EXPECT_EQ(dialogs.seen()[0].caption, "Owner");
    EXPECT_EQ(dialogs.seen()[2].caption, "Title");
}

TEST_F(UiRoutinesTest, AnimateCloseHidesOnlyWhenSwitchedOn) {
    QWidget window;
    window.show();
    modRegistry().AnimationOn = "No";
    AnimateClose(&window);
    EXPECT_TRUE(window.isVisible());
    modRegistry().AnimationOn = "Yes";
    QElapsedTimer clock;
    clock.start();
    AnimateClose(&window);
    EXPECT_FALSE(window.isVisible());
    // The bound shows that the call waits for the fade of 360 ms instead of returning while it
    // runs.
    EXPECT_GE(clock.elapsed(), 300);
}

}  // namespace
