/*
 * Checks the mailing dialog on the backends of the suite: which names it refuses, what it stores,
 * which fields each kind of mailing shows and how it closes. The fixture's open() passes the input
 * through the dialog's public fields, loads it and shows it without blocking. The tests then set
 * widgets, send toolbar names and compare the dialog's result fields with the row in
 * Mailing_Definition. SetUp adds one template, since the dialog closes at once when there is none.
 */
#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/windows/maindata/mailing_dialog.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolBar>
#include <QtTest/QTest>

using addin::frmEditMailing;
using maindata_testing::kOwn;
using platform::dialogs::Kind;

namespace {

class MailingDialogTest : public maindata_testing::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop too
        // before it uses a connection.
        if (IsSkipped()) return;
        publieken().IsWindowsNT = true;
        connection().execute(
            "Insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) values (11, 'Offerte', "
            "false, 5)");
    }
    static addin::Publieken& publieken() { return addin::publieken(); }
    QString text(const QString& sql) {
        auto rs = connection().execute(sql);
        return rs.eof() ? QString("<none>") : duruduz::ReadMemoField(rs.field(0));
    }
    // The three fields are the dialog's input and must be set before LoadForm. A new mailing has
    // no id yet and passes 0.
    void open(frmEditMailing& d, bool isNew, const QString& name, qint32 id = 0) {
        d.blnNewMailing = isNew;
        d.strMailingName = name;
        d.lngMailingId = id;
        d.LoadForm();
        d.ShowModeless();
    }
    // Finds the save button by position: it must remain the first action of the toolbar.
    bool saveEnabled(frmEditMailing& d) { return d.findChild<QToolBar*>("Toolbar1")->actions().at(0)->isEnabled(); }
};

TEST_P(MailingDialogTest, NewMailingNamesAndWhatIsStored) {
    connection().execute(
        "Insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, User_Id) "
        "values (1, 11, 'Taken', 5)");
    struct Case {
        const char* typed;
        qint16 refusal;  // 0: stored
    };
    // Names are compared after trimming. The first equals the proposed name apart from case and
    // the second is empty, so both give 160; " Taken " matches the stored mailing and gives 161.
    for (const Case& c : {Case{" new mailing name ", 160}, Case{"   ", 160}, Case{" Taken ", 161},
                          Case{" Nieuwjaar O'Brien \xC2\xBB \xF0\x9F\x98\x80 ", 0}}) {
        SCOPED_TRACE(c.typed);
        frmEditMailing d;
        open(d, true, "New Mailing Name");
        d.txt_MailingName->setText(QString::fromUtf8(c.typed));
        d.opt_Email_Attm->setChecked(true);
        // An empty subject and a blank body are not refused: the row gets "Subject" and "Bodytext"
        // instead.
        d.txt_Subject->clear();
        d.txt_Body->setPlainText(" ");
        testsupport::ScriptedDialogs dialogs;
        if (c.refusal) dialogs.expect(Kind::Information);
        d.ToolbarClick("SaveAndClose");
        if (c.refusal) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_TRUE(dialogs.seen()[0].text.contains(addin::LoadResString(c.refusal)));
            EXPECT_TRUE(d.isVisible());
            // After a refusal the dialog stays open with saving switched off.
            EXPECT_FALSE(saveEnabled(d));
            continue;
        }
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.blnNewCancelled);
        const QString stored = QString::fromUtf8(c.typed).trimmed();
        EXPECT_EQ(d.strSavedMailingName, stored);
        const QString id = QString::number(d.lngNewMailingId);
        EXPECT_EQ(text("Select Mailing_Name from Mailing_Definition where Mailing_Id = " + id), stored);
        EXPECT_EQ(text("Select EmailSubject from Mailing_Definition where Mailing_Id = " + id), "Subject");
        EXPECT_EQ(text("Select EmailBody from Mailing_Definition where Mailing_Id = " + id), "Bodytext");
        // The test never picks a template, so the 11 shows that a new mailing starts with the one
        // available.
        EXPECT_EQ(text("Select Template_Id from Mailing_Definition where Mailing_Id = " + id), "11");
    }
}

TEST_P(MailingDialogTest, ALongBodyWithLineBreaksSurvivesAnEdit) {
    QString body;
    while (body.size() < 3000) body += QString::fromUtf8("  Regel \xE2\x82\xAC met 'quote' \xF0\x9F\x98\x80\r\n");
    // Spaces at the very end, like those at the start, would be lost if the body were trimmed
    // anywhere on its way.
    body += "   ";
    connection().execute(
        "Insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, Standard, Fax, Email, Email_Attm, "
        "EmailSubject, EmailBody, User_Id) values (3, 11, 'Brief', false, false, false, true, 'Onderwerp', '" +
        duruduz::SqlQuote(body) + "', 5)");
    frmEditMailing d;
    open(d, false, "Brief", 3);
    EXPECT_TRUE(d.opt_Email_Attm->isChecked());
    EXPECT_TRUE(d.txt_Body->isVisible());
    // The text editor keeps line breaks as a single line feed, so CR LF does not come back,
    // neither here nor in the saved row.
    EXPECT_EQ(d.txt_Body->toPlainText(), QString(body).replace("\r\n", "\n"));
    // Only the subject is edited, so the body is written back just as the editor holds it.
    d.txt_Subject->setText("Nieuw onderwerp");
    d.ToolbarClick("SaveAndClose");
    EXPECT_FALSE(d.blnChangeCancelled);
    EXPECT_EQ(text("Select EmailBody from Mailing_Definition where Mailing_Id = 3"),
              QString(body).replace("\r\n", "\n"));
    EXPECT_EQ(text("Select EmailSubject from Mailing_Definition where Mailing_Id = 3"), "Nieuw onderwerp");
}

// The mailing refers to template 99, which does not exist, so nothing is selected and saving is
// blocked until a template is chosen.
TEST_P(MailingDialogTest, KindsShowTheirFieldsAndADeletedTemplateBlocksSaving) {
    connection().execute(
        "Insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, Standard, User_Id) "
        "values (4, 99, 'Orphan', true, 5)");
    frmEditMailing d;
    open(d, false, "Orphan", 4);
    EXPECT_EQ(d.cbo_Templates->currentIndex(), -1);
    EXPECT_FALSE(saveEnabled(d));
    // Inside this test the name hides the dialog kind imported at the top of the file.
    struct Kind {
        QRadioButton* option;
        bool subject;
        bool body;
    };
    for (const Kind& k : {Kind{d.opt_email, true, false}, Kind{d.opt_Email_Attm, true, true},
                          Kind{d.opt_Fax, false, false}, Kind{d.opt_standard, false, false}}) {
        k.option->setChecked(true);
        EXPECT_EQ(d.txt_Subject->isVisible(), k.subject) << k.option->text().toStdString();
        EXPECT_EQ(d.txt_Body->isVisible(), k.body) << k.option->text().toStdString();
    }
    // This call does not go through the disabled button, so the command itself has to refuse as
    // well.
    d.ToolbarClick("SaveAndClose");  // refused: no template
    EXPECT_TRUE(d.isVisible());
    d.cbo_Templates->setCurrentIndex(0);
    EXPECT_TRUE(saveEnabled(d));
    d.ToolbarClick("SaveAndClose");
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(text("Select Template_Id from Mailing_Definition where Mailing_Id = 4"), "11");
}

TEST_P(MailingDialogTest, LeavingWithoutSavingWritesNothing) {
    // The toolbar, closing the window and the Escape key must all end as cancelled.
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        frmEditMailing d;
        open(d, true, "New Mailing Name");
        d.txt_MailingName->setText("Unsaved");
        testsupport::ScriptedDialogs dialogs;
        if (way == 0) d.ToolbarClick("DontSaveAndClose");
        if (way == 1) d.close();
        if (way == 2) QTest::keyClick(&d, Qt::Key_Escape);
        EXPECT_TRUE(d.blnNewCancelled);
        EXPECT_FALSE(d.isVisible());
    }
    // Counted after all three rounds, so a row written by any of them would show.
    EXPECT_EQ(text("Select count(*) from Mailing_Definition"), "0");
}

TEST_P(MailingDialogTest, WithoutTemplatesTheDialogSaysSoAndCloses) {
    connection().execute("Delete from Template_Definition");
    frmEditMailing d;
    testsupport::ScriptedDialogs dialogs;
    // Announced before open(), because the box already appears while the dialog is being opened.
    dialogs.expect(Kind::Information);
    open(d, true, "New Mailing Name");
    EXPECT_TRUE(d.blnNoTemplates);
    EXPECT_FALSE(d.isVisible());
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(addin::LoadResString(158)));
}

// Without this line the parameterised tests above would have no backend to run on.
INSTANTIATE_TEST_SUITE_P(Backends, MailingDialogTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
