// The template name dialog: every way out, on a new and an existing template, and what
// its members tell the opener.
#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "addin/windows/templates/edit_template.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QtTest/QTest>

using addin::frmEditTemplate;
using addin::modRegistry;
using platform::dialogs::Button;
using platform::dialogs::Kind;

namespace {

using maindata_testing::kOwn;

// Seeds the rows that each name in kCases meets: three templates owned by kOwn and one owned by
// user -1. The tests set the dialog's input members, show it, drive it by ToolbarClick or keys,
// then compare the members it leaves behind.
class EditTemplateTest : public maindata_testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this return the
        // inserts below would still run.
        if (IsSkipped()) return;
        // Each string is a ready piece of SQL, quotes included. The doubled quote stores Other
        // O'Brien, which the cases type with a single one. Gone is marked deleted, so its name
        // counts as free.
        for (const char* row : {"'Letter', false", "'Other O''Brien', false", "'Gone', true"}) {
            connection().execute(QString("Insert into Template_Definition (Template_Name, Deleted, User_Id) Values(") +
                                 row + ", " + QString::number(kOwn) + ")");
        }
        // The corporate data set's template of the same name does not count here.
        connection().execute(
            "Insert into Template_Definition (Template_Name, Deleted, User_Id) Values('Shared', false, -1)");
    }
};

// Expected values of the dialog's four result members once it has closed, in the order
// expectOutcome compares them. An empty saved name matches both a null and an empty QString, as Qt
// compares the two as equal.
struct Outcome {
    bool newCancelled;
    bool changeCancelled;
    bool editInWord;
    const char* saved;
};

// One pass through the dialog: typed replaces the text in the name box, as UTF-8, and key is
// handed to ToolbarClick.
struct Case {
    bool isNew;
    const char* typed;
    const char* key;
    bool refused;  // a message tells why
    Outcome outcome;
};

// A refusal ends like a cancel: the second row asks for Word with the proposed name untouched,
// gets a message, and leaves newCancelled true and editInWord false. The proposed name is matched
// with its case, so the third row is accepted. Letter is refused for a new template but accepted
// when the template being renamed is Letter itself.
const Case kCases[] = {
    // A new template.
    {true, "New template name", "SaveAndClose", true, {true, false, false, ""}},
    {true, "New template name", "EditTemplateInWord", true, {true, false, false, ""}},
    {true, "new template name", "SaveAndClose", false, {false, false, false, "new template name"}},
    {true, "Other O'Brien", "EditTemplateInWord", true, {true, false, false, ""}},
    {true, "Letter", "SaveAndClose", true, {true, false, false, ""}},
    {true, "Gone", "SaveAndClose", false, {false, false, false, "Gone"}},
    {true, "Shared", "SaveAndClose", false, {false, false, false, "Shared"}},
    {true, "   ", "EditTemplateInWord", true, {true, false, false, ""}},
    {true,
     "Brief \xC2\xBB \xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE",
     "EditTemplateInWord",
     false,
     {false, false, true, "Brief \xC2\xBB \xD0\x9F\xD0\xB8\xD1\x81\xD1\x8C\xD0\xBC\xD0\xBE"}},
    {true, "Fresh", "DontSaveAndClose", false, {true, false, false, ""}},
    // Renaming "Letter".
    {false, "Letter", "SaveAndClose", false, {false, false, false, "Letter"}},
    {false, "Other O'Brien", "EditTemplateInWord", true, {false, true, false, ""}},
    {false, "", "EditTemplateInWord", true, {false, true, false, ""}},
    {false, "Renamed", "EditTemplateInWord", false, {false, false, true, "Renamed"}},
    {false, "Renamed", "DontSaveAndClose", false, {false, true, false, ""}},
};

// Uses EXPECT rather than ASSERT, so one failing row reports all the members that differ.
void expectOutcome(const frmEditTemplate& d, const Outcome& o) {
    EXPECT_EQ(d.blnNewCancelled, o.newCancelled);
    EXPECT_EQ(d.blnChangeCancelled, o.changeCancelled);
    EXPECT_EQ(d.blnEditInWord, o.editInWord);
    EXPECT_EQ(d.strSavedTemplateName, QString::fromUtf8(o.saved));
}

TEST_P(EditTemplateTest, EachToolbarKeySetsTheOutcomeTheOpenerActsOn) {
    for (const Case& c : kCases) {
        // All rows run in one test, so the trace is what tells which of them failed.
        SCOPED_TRACE(std::string(c.isNew ? "new " : "existing ") + c.typed + " " + c.key);
        frmEditTemplate d;
        // The opener's inputs go in before ShowModeless, because showing the dialog fills the name
        // box from them. The check below covers both sources: the proposed name for a new
        // template, the current name otherwise.
        d.blnNewTemplate = c.isNew;
        d.strTemplateName = c.isNew ? QString() : QString("Letter");
        d.ShowModeless();
        EXPECT_EQ(d.txt_TemplateName->text(), c.isNew ? "New template name" : "Letter");
        d.txt_TemplateName->setText(QString::fromUtf8(c.typed));
        testsupport::ScriptedDialogs dialogs;
        if (c.refused) dialogs.expect(Kind::Information);
        d.ToolbarClick(c.key);
        // Holds for refused rows too: the dialog shows its message and still closes.
        EXPECT_FALSE(d.isVisible());
        expectOutcome(d, c.outcome);
    }
}

// Escape and the close box end differently. A confirmed Escape sets both cancel flags whatever
// isNew says, while closing the window sets only the flag that belongs to the case.
TEST_P(EditTemplateTest, EscapeAsksAndTheCloseBoxDropsTheCase) {
    struct EscCase {
        bool isNew;
        const char* safety;
        Button answer;  // None: not asked
        bool closed;
        Outcome outcome;
    };
    // SafetyOn decides whether Escape asks first: with Yes the answer counts, with No the dialog
    // closes at once. The first row stays open, so its Outcome is not compared and only the two
    // cancel flags are checked.
    for (const EscCase& c : {EscCase{true, "Yes", Button::No, false, {false, false, false, ""}},
                             EscCase{true, "Yes", Button::Yes, true, {true, true, false, ""}},
                             EscCase{false, "No", Button::None, true, {true, true, false, ""}}}) {
        SCOPED_TRACE(std::string(c.isNew ? "new " : "existing ") + c.safety);
        modRegistry().SafetyOn = c.safety;
        frmEditTemplate d;
        d.blnNewTemplate = c.isNew;
        d.strTemplateName = c.isNew ? QString() : QString("Letter");
        d.ShowModeless();
        // Starting from true lets the editInWord comparison show that leaving by Escape clears the
        // flag.
        d.blnEditInWord = true;  // as if a refused request had been left set
        d.txt_TemplateName->setFocus();
        testsupport::ScriptedDialogs dialogs;
        if (c.answer != Button::None) dialogs.expect(Kind::Question, c.answer);
        QTest::keyClick(d.txt_TemplateName, Qt::Key_Escape);
        EXPECT_EQ(d.isVisible(), !c.closed);
        if (c.closed) {
            expectOutcome(d, c.outcome);
        } else {
            EXPECT_FALSE(d.blnNewCancelled);
            EXPECT_FALSE(d.blnChangeCancelled);
        }
    }
    // The last row above left this at No, and the registry state outlives the dialogs, so it is
    // set back before the next part.
    modRegistry().SafetyOn = "Yes";
    for (bool isNew : {true, false}) {
        frmEditTemplate d;
        d.blnNewTemplate = isNew;
        d.strTemplateName = isNew ? QString() : QString("Letter");
        d.ShowModeless();
        d.txt_TemplateName->setFocus();
        testsupport::ScriptedDialogs none;  // Alt+Escape asks nothing and stays
        QTest::keyClick(d.txt_TemplateName, Qt::Key_Escape, Qt::AltModifier);
        EXPECT_TRUE(d.isVisible());
        // Stands for the close box. No dialog is scripted for it, and the name box still holds its
        // first text.
        d.close();
        EXPECT_FALSE(d.isVisible());
        expectOutcome(d, isNew ? Outcome{true, false, false, ""} : Outcome{false, true, false, ""});
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, EditTemplateTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
