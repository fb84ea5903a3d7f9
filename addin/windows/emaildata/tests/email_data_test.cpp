/*
 * Drives the e-mail dialog through its widgets, key presses and toolbar, then checks the values
 * its opener reads. The plain tests create the form directly; the parameterised one adds a
 * database connection and menu builders, so that the toolbar is present. File dialogs are answered
 * from replies queued before the click. Sizes are compared with the height measured after loading,
 * since loading may enlarge the window.
 */
#include "addin/windows/emaildata/email_data.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace addin {
namespace {

using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::dialogs::Reply;

// Builds the answer of a user who picked these files and pressed Ok, for queueing in
// ScriptedDialogs.
Reply chosen(const QStringList& files) {
    Reply reply(Button::Ok);
    reply.files = files;
    return reply;
}

TEST(EmailData, SubjectOnlyModeConfirmsWithEnter) {
    frmEmailData form;
    form.SubjectOnly = true;
    form.PresetSubject = "   ";
    form.LoadForm();
    form.show();
    EXPECT_FALSE(form.txt_Body->isEnabled());
    EXPECT_EQ(form.txt_Body->toPlainText(), "Only a subject is neccesary");
    EXPECT_EQ(form.txt_Subject->text(), "");  // a blank preset leaves the box as it was
    // The key handler compares focusWidget() with the subject box, so Return confirms only while
    // the focus is there.
    form.txt_Subject->setFocus();
    QTest::keyClicks(form.txt_Subject, "O'Brien's order");
    QTest::keyClick(form.txt_Subject, Qt::Key_Return);
    EXPECT_TRUE(form.isHidden());
    EXPECT_FALSE(form.Cancelled);
    EXPECT_EQ(form.txt_Subject->text(), "O'Brien's order");  // typed text is kept as typed
}

TEST(EmailData, EnterInTheSubjectOfAnAttachmentMailOpensNoFileDialog) {
    // The test's answerer fails on any file dialog it was not told of.
    frmEmailData form;
    form.SubjectOnly = false;
    form.LoadForm();
    form.show();
    form.txt_Subject->setFocus();
    QTest::keyClicks(form.txt_Subject, "Offer");
    QTest::keyClick(form.txt_Subject, Qt::Key_Return);
    // SubjectOnly is off, so the Enter branch is skipped, and the file button is no auto-default
    // button that Return could press.
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.lst_Attachments->isHidden());
    EXPECT_EQ(form.lst_Attachments->count(), 0);
}

TEST(EmailData, FilesGrowTheListDeleteShrinksItAndCancelStillReportsThem) {
    frmEmailData form;
    form.PresetSubject = " Offer ";
    form.LoadForm();
    form.show();
    EXPECT_TRUE(form.txt_Body->isEnabled());
    EXPECT_EQ(form.txt_Subject->text(), " Offer ");
    EXPECT_TRUE(form.lst_Attachments->isHidden());
    // Taken after loading, because a tall toolbar has already stretched the form by then.
    const int startHeight = form.height();
    {
        testsupport::ScriptedDialogs dialogs;
        // One reply for each of the two clicks below: first a cancel, then three files.
        dialogs.expect(Kind::OpenFile, Reply(Button::Cancel));
        dialogs.expect(Kind::OpenFile, chosen({"/tmp/a.pdf", "/tmp/b.docx", "/tmp/c.txt"}));
        form.cmd_ShowFileDialog_Click();  // cancelled: nothing changes
        EXPECT_TRUE(form.lst_Attachments->isHidden());
        form.cmd_ShowFileDialog_Click();
    }
    EXPECT_FALSE(form.lst_Attachments->isHidden());
    EXPECT_EQ(form.lst_Attachments->count(), 3);
    // Three rows of 16 pixels are 48, times 15 twips is 720. The starting height already holds one
    // row, so the form grows by two.
    EXPECT_EQ(form.attachmentListTwips(), 720);
    EXPECT_EQ(form.height(), startHeight + 2 * 16);

    form.lst_Attachments->setFocus();
    // In the list's default single selection mode this also selects the row, which the Delete
    // handler requires. The row is b.docx, so a.pdf and c.txt remain.
    form.lst_Attachments->setCurrentRow(1);
    QTest::keyClick(form.lst_Attachments, Qt::Key_Delete);
    EXPECT_EQ(form.lst_Attachments->count(), 2);
    EXPECT_EQ(form.attachmentListTwips(), 480);
    EXPECT_EQ(form.height(), startHeight + 16);
    EXPECT_EQ(form.lst_Attachments->currentRow(), 0);

    form.lst_Attachments->clearSelection();
    // With row -1 the handler stops before it looks at the current item, which would be null here.
    form.lst_Attachments->setCurrentRow(-1);
    QTest::keyClick(form.lst_Attachments, Qt::Key_Delete);  // nothing selected: nothing goes
    EXPECT_EQ(form.lst_Attachments->count(), 2);

    // Cancelling still copies the list, so the two remaining paths are reported in their order
    // next to the Cancelled flag.
    form.cToolbar1_ButtonClick("Cancel");
    EXPECT_TRUE(form.Cancelled);
    EXPECT_TRUE(form.HasAttachments);
    EXPECT_EQ(form.AttachmentFiles, (QStringList{"/tmp/a.pdf", "/tmp/c.txt"}));
    EXPECT_TRUE(form.isHidden());
}

TEST(EmailData, ConfirmingAndTheCloseBox) {
    struct Case {
        const char* how;
        bool cancelled;
    };
    // Each way out gets a fresh form, so no flag carries over from the case before.
    for (const Case& c : {Case{"Ok", false}, Case{"close box", true}, Case{"Escape", true}}) {
        frmEmailData form;
        form.LoadForm();
        form.show();
        // A std::string makes the comparisons below test the text; comparing the char pointers
        // would test addresses.
        const std::string how = c.how;
        if (how == "Ok")
            form.cToolbar1_ButtonClick("Ok");
        else if (how == "close box")
            form.close();
        else
            QTest::keyClick(form.txt_Subject, Qt::Key_Escape);
        EXPECT_EQ(form.Cancelled, c.cancelled) << c.how;
        EXPECT_FALSE(form.HasAttachments) << c.how;
        EXPECT_TRUE(form.isHidden()) << c.how;
    }
}

class EmailDataToolbarTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked here
        // before the connection is used.
        if (IsSkipped()) return;
        resetState();
        // The fixture owns the connection. The empty deleter lets the global state hold it as a
        // shared_ptr without ever deleting it.
        publieken().AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](auto*) {});
        modRegistry().AnimationOn = "No";
        registerMenuBuilders();
    }
    void TearDown() override {
        // The global state is reset before the base class tears down, as it borrows the fixture's
        // connection.
        resetState();
        DatabaseTest::TearDown();
    }
};

// The toolbar comes from the "EmailToolBar" rows: "Cancel" cancels, the other button sends.
TEST_P(EmailDataToolbarTest, TheToolbarFromItsMenuRowsSendsOrCancelsAndRendersToPng) {
    for (const QString key : {"Ok", "Cancel"}) {
        frmEmailData form;
        form.PresetSubject = QString::fromUtf8("Offerte für O'Brien");
        form.LoadForm();
        form.show();
        auto* toolbar = form.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        ASSERT_TRUE(toolbar);
        QStringList keys;
        // Stays null when no action carries the key; the assertion before the trigger then ends
        // the test instead of calling through it.
        QAction* pressed = nullptr;
        for (QAction* action : toolbar->actions()) {
            keys << action->data().toString();
            if (action->data().toString() == key) pressed = action;
        }
        EXPECT_EQ(keys, QStringList({"Ok", "Cancel"}));
        EXPECT_LE(toolbar->sizeHint().height(), form.txt_Subject->y());  // captions under the pictures not cut off
        {
            testsupport::ScriptedDialogs dialogs;
            dialogs.expect(Kind::OpenFile,
                           chosen({"/home/anne/Letter 7.docx", "/home/anne/terms.pdf", "/home/anne/prices.xlsx"}));
            form.cmd_ShowFileDialog_Click();
        }
        form.txt_Body->setPlainText("Dear Mr O'Brien,\n\nplease find our offer attached.");
        // Both passes look alike up to here, so one picture is enough. The environment variable
        // chooses its folder, with the scratch folder as default.
        if (key == "Ok") {
            const QString dir = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
            QDir().mkpath(dir);
            QTest::qWait(50);  // item views lay out their rows from the event loop
            EXPECT_TRUE(form.grab().save(dir + "/email_data.png"));
        }
        ASSERT_TRUE(pressed);
        // Triggering the action, rather than calling the handler, also proves the connection made
        // in Form_Load. Both passes report three files; only Cancelled differs.
        pressed->trigger();
        EXPECT_EQ(form.Cancelled, key == "Cancel");
        EXPECT_TRUE(form.HasAttachments);
        EXPECT_EQ(form.AttachmentFiles.size(), 3);
        EXPECT_TRUE(form.isHidden());
    }
}

// Runs the toolbar test once for each database backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, EmailDataToolbarTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace addin
