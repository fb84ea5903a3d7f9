// The log viewer on a real database (both back ends): the grid's order, the detail lines,
// one-topic mode, the print-out read back from its PDF, and deleting the log.
#include "addin/admin/logging/log_viewer.h"

#include "addin/admin/logging/testing/admin_window_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/state/state.h"
#include "addin/office/mailings/mailings.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/testsupport/test_env.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableWidget>
#include <QToolBar>
#include <QUuid>
#include <gtest/gtest.h>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;

namespace {

// The window runs as kUser; kOther owns one topic and one line in the same two tables, told apart
// only by User_Id, to show that listing, printing and deleting leave another data set alone.
constexpr qint32 kUser = 4;
constexpr qint32 kOther = 9;

// Each test gets a window on real tables filled by SetUp, and reads the outcome from the widgets,
// from the printed PDF or from the tables themselves.
class LogViewerTest : public addin::testing::AdminWindowTest {
protected:
    // The tests count on these rows: four topics (1, 2, 3, 5) and six lines (11, 12, 13, 21, 22,
    // 31) for kUser, one of each for kOther. Adding a row here changes the expected figures in the
    // delete tests and the grid order in the first one. When the back end is skipped there is no
    // connection to fill, so nothing may run after the early return.
    void SetUp() override {
        if (!setUpFor(kUser)) return;
        // Topic 3 is the oldest date; 1 and 2 share a date, 2 the later time. Topic 5 has
        // no lines. Topic 4 belongs to another data set.
        addTopic(1, "2026-11-02", "09:15:00", "Backup created", kUser);
        addTopic(2, "2026-11-02", "16:40:00", "Mailing executed", kUser);
        addTopic(3, "2026-10-30", "11:00:00", "Restore executed", kUser);
        addTopic(4, "2026-11-01", "08:00:00", "Someone else's", kOther);
        addTopic(5, "2026-11-03", "07:00:00", "Cleanup cancelled", kUser);
        // Written out of order on purpose: the lines must come by Id, not as stored.
        addLine(12, 1, 1, "Tables: ## Lines saved");
        addLine(11, 1, 0, "To folder: /backups/02-11-26-09-15");
        addLine(13, 1, 2, "12\tContacts");
        addLine(21, 2, 0, "Mailing: Spring");
        addLine(22, 2, -1, "Odd indent");
        addLine(31, 3, 0, "From Folder: /backups/30-10-26-11-00");
        addLine(41, 4, 0, "Not ours", kOther);
    }
    // The mailing services are one shared object that registerLogViewer fills, so they are emptied
    // here before the next test starts.
    void TearDown() override {
        office::mailingServices() = {};
        AdminWindowTest::TearDown();
    }
    // The topic goes through SqlQuote because one of them, "Someone else's", holds an apostrophe
    // that would end the SQL text early. Date and time go in as written, in ISO form, and the
    // window is expected to reformat them.
    void addTopic(qint32 id, const char* date, const char* time, const QString& topic, qint32 user) {
        connection().execute(QString("Insert into Logging (Id, Topic, Datum, Tijd, User_Id) values (%1, '%2', '%3', "
                                     "'%4', %5)")
                                 .arg(id)
                                 .arg(duruduz::SqlQuote(topic), date, time)
                                 .arg(user));
    }
    void addLine(qint32 id, qint32 topic, int indent, const QString& text, qint32 user = kUser) {
        connection().execute(QString("Insert into LoggingDetails (Id, Topic_Id, Indent, LineMessage, User_Id) values "
                                     "(%1, %2, %3, '%4', %5)")
                                 .arg(id)
                                 .arg(topic)
                                 .arg(indent)
                                 .arg(duruduz::SqlQuote(text))
                                 .arg(user));
    }
    // Works for both log tables because each carries the data set in User_Id.
    int count(const QString& table, qint32 user) {
        return connection().execute(QString("Select Id from %1 where User_Id = %2").arg(table).arg(user)).recordCount();
    }
    // Reads a column from the top row down. Hiding a column leaves its items in place, so the
    // hidden topic id can be read too, but each cell asked for must hold an item.
    static QStringList column(const frmLogging& window, int c) {
        QStringList cells;
        for (int r = 0; r < window.grd_Topics->rowCount(); ++r) cells << window.grd_Topics->item(r, c)->text();
        return cells;
    }
    // Finds a button by the key in its data, the same key RunLoggingCommand takes, so the caption
    // plays no part. The callers use the result unchecked and so rely on the key being on the
    // toolbar.
    static QAction* button(frmLogging& window, const QString& key) {
        for (QAction* action : window.toolbar()->actions())
            if (action->data().toString() == key) return action;
        return nullptr;
    }
    // A new folder for each call: the print-out has the same file name each time, and a PDF left
    // by another test or back end must not be read as this one's.
    QString pdfFolder() {
        const QString dir = testsupport::scratchDir() + "/print-" + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(dir);
        return dir;
    }
    // The PDF as pdftotext lays it out.
    static QString pdfText(const QString& file) {
        // The pdftotext program must be installed. "-layout" keeps the horizontal position of the
        // text, which the indent checks measure, and "-" sends the result to standard output.
        QProcess text;
        text.start("pdftotext", {"-layout", file, "-"});
        EXPECT_TRUE(text.waitForFinished(30000));
        return QString::fromUtf8(text.readAllStandardOutput());
    }
};

TEST_P(LogViewerTest, ListsTheDataSetsTopicsByDateWithTheLatestTimeFirstAndTheLinesInWrittenOrder) {
    frmLogging window;
    window.LoadForm();
    window.show();
    EXPECT_EQ(window.windowTitle(), "Logging");
    EXPECT_TRUE(window.grd_Topics->isColumnHidden(frmLogging::ColTopicId));
    // Topic 3 has the oldest date; 2 and 1 share the next one, with 16:40 before 09:15; 5 is the
    // newest. Topic 4, dated between them, is missing because it is kOther's.
    EXPECT_EQ(column(window, frmLogging::ColTopicId), (QStringList{"3", "2", "1", "5"}));
    EXPECT_EQ(column(window, frmLogging::ColDatum),
              (QStringList{"30-10-2026", "02-11-2026", "02-11-2026", "03-11-2026"}));
    EXPECT_EQ(column(window, frmLogging::ColTijd), (QStringList{"11:00", "16:40", "09:15", "07:00"}));
    EXPECT_EQ(window.grd_Topics->horizontalHeaderItem(frmLogging::ColDatum)->text(), "Date");
    EXPECT_EQ(window.grd_Topics->horizontalHeaderItem(frmLogging::ColTijd)->text(), "Time");
    EXPECT_EQ(window.Picture1->toPlainText(), "From Folder: /backups/30-10-26-11-00");  // row 1 on activation

    window.grd_Topics->setCurrentCell(2, frmLogging::ColDatum);
    EXPECT_EQ(window.Picture1->toPlainText(),
              "To folder: /backups/02-11-26-09-15\nTables: ## Lines saved\n12\tContacts");
    // Row 3 is topic 5, which has no lines: the pane must be emptied and not keep topic 1's text.
    window.grd_Topics->setCurrentCell(3, frmLogging::ColDatum);
    EXPECT_EQ(window.Picture1->toPlainText(), "");
    EXPECT_TRUE(button(window, "Delete")->isEnabled());

    // A picture is saved only when the variable names a folder, and on one back end only, since
    // both runs would write the same file name.
    const QString shots = qEnvironmentVariable("TARN_TEST_SHOTS");
    if (!shots.isEmpty() && GetParam() == platform::ado::testing::Backend::SQLite) {
        window.grd_Topics->setCurrentCell(2, frmLogging::ColDatum);
        QApplication::processEvents();
        window.grab().save(shots + "/log_viewer.png");
    }
}

TEST_P(LogViewerTest, OneTopicModeShowsThatTopicOnlyAndOffersNoDelete) {
    struct Case {
        qint32 topic;
        QStringList rows;
        QString details;
    };
    for (const Case& c : {Case{2, {"2"}, "Mailing: Spring\nOdd indent"},
                          Case{4, {}, ""},  // another data set's topic and lines are not shown
                          Case{77, {}, ""}}) {
        frmLogging window;
        window.bln_One_Topic = true;
        window.lng_Topic_Id = c.topic;
        window.LoadForm();
        window.show();
        EXPECT_EQ(column(window, frmLogging::ColTopicId), c.rows) << c.topic;
        EXPECT_EQ(window.Picture1->toPlainText(), c.details) << c.topic;
        EXPECT_FALSE(button(window, "Delete")->isEnabled()) << c.topic;
    }
}

TEST_P(LogViewerTest, PrintsBannersTopicsWithLinesAndOneTabStopPerIndent) {
    const QString dir = pdfFolder();
    // With this variable set the print ends up as Logging.pdf in the folder named, where the test
    // can read it.
    qputenv("TARN_PRINT_PDF_DIR", dir.toUtf8());
    frmLogging window;
    window.LoadForm();
    window.show();
    {
        testsupport::ScriptedDialogs dialogs;
        // "No" to printing only this subject means the whole log; the information box that follows
        // is the report of success.
        dialogs.expect(Kind::Question, Button::No).expect(Kind::Information);  // the whole log
        window.RunLoggingCommand("Print");
        ASSERT_EQ(dialogs.seen().size(), 2u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Print only this subject"));
        EXPECT_EQ(dialogs.seen()[1].text, "Details sent to printer");
    }
    const QString text = pdfText(dir + "/Logging.pdf");
    if (!qEnvironmentVariable("TARN_TEST_SHOTS").isEmpty() && GetParam() == platform::ado::testing::Backend::SQLite) {
        QFile::copy(dir + "/Logging.pdf", qEnvironmentVariable("TARN_TEST_SHOTS") + "/Logging.pdf");
    }
    const QStringList lines = text.split('\n');
    // Gives the first line that holds the text, or -1, so a result of -1 below means the text was
    // not printed.
    auto lineWith = [&](const QString& needle) {
        for (int i = 0; i < lines.size(); ++i)
            if (lines[i].contains(needle)) return i;
        return -1;
    };
    EXPECT_GE(lineWith("Printing logfile (all topics)"), 0) << text.toStdString();
    EXPECT_GE(lineWith("*** END ***"), 0);
    EXPECT_EQ(lineWith("Cleanup cancelled"), -1);  // a topic without lines is not printed
    EXPECT_EQ(lineWith("Someone else's"), -1);
    EXPECT_EQ(lineWith("Not ours"), -1);
    // Newest topic id first; within a topic the lines by Id.
    const int restore = lineWith(": Restore executed"), mailing = lineWith(": Mailing executed"),
              backup = lineWith(": Backup created");
    // The order asked for is 3, 2, 1. This one is an ASSERT because the heading's line number is
    // used below to reach the lines above and under it.
    ASSERT_GE(restore, 0);
    EXPECT_LT(restore, mailing);
    EXPECT_LT(mailing, backup);
    // A topic's heading stands between two rules of 50 equal signs; trimming removes the blanks
    // pdftotext puts in for the page margin.
    EXPECT_EQ(lines[restore - 1].trimmed(), QString(50, '='));
    EXPECT_EQ(lines[restore + 1].trimmed(), QString(50, '='));
    const int l0 = lineWith("To folder:"), l1 = lineWith("Tables: ## Lines saved"), l2 = lineWith("Contacts");
    EXPECT_LT(l0, l1);
    EXPECT_LT(l1, l2);
    EXPECT_TRUE(lines[l2].contains(QRegularExpression("12 +Contacts"))) << lines[l2].toStdString();  // one line
    // Each step of indent moves the line one tab stop right; an indent below 0 is none.
    const auto start = [&](int line) { return lines[line].indexOf(QRegularExpression("\\S")); };
    // The rule above a heading starts at the left margin, so its first character gives the column
    // the indents are measured from.
    const int margin = start(restore - 1);
    EXPECT_EQ(start(l0), margin);
    EXPECT_GT(start(l1), margin);
    EXPECT_GT(start(l2), start(l1));
    EXPECT_EQ(start(lineWith("Odd indent")), margin);
    // The environment belongs to the whole process, so the folder is taken out again for the tests
    // that follow.
    qunsetenv("TARN_PRINT_PDF_DIR");
}

TEST_P(LogViewerTest, PrintsTheCurrentTopicAlone) {
    const QString dir = pdfFolder();
    qputenv("TARN_PRINT_PDF_DIR", dir.toUtf8());
    frmLogging window;
    window.LoadForm();
    window.show();
    // Row 1 holds topic 2, as the grid order is 3, 2, 1, 5. The print takes its topic from the
    // current row.
    window.grd_Topics->setCurrentCell(1, frmLogging::ColDatum);  // topic 2
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Information);
    window.PrintTXTFile();
    const QString text = pdfText(dir + "/Logging.pdf");
    EXPECT_TRUE(text.contains("Printing logfile (only selected topic)")) << text.toStdString();
    EXPECT_TRUE(text.contains("Mailing: Spring"));
    EXPECT_FALSE(text.contains("Restore executed"));
    EXPECT_FALSE(text.contains("Backup created"));
    qunsetenv("TARN_PRINT_PDF_DIR");
}

// Two ways to end without paper, told apart by the kind of dialog: a printer that cannot start is
// an error, an empty log is only information.
TEST_P(LogViewerTest, APrintThatCannotBeMadeOrHasNothingToPrintSaysSo) {
    // A file where the print's folder must be: the printer cannot start.
    const QString blocked = pdfFolder() + "/not-a-folder";
    // Opening for writing creates an empty file under that name, so no folder can be made or used
    // there.
    QFile(blocked).open(QIODevice::WriteOnly);
    qputenv("TARN_PRINT_PDF_DIR", blocked.toUtf8());
    frmLogging window;
    window.LoadForm();
    window.show();
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No).expect(Kind::Error);
        window.PrintTXTFile();
        ASSERT_EQ(dialogs.seen().size(), 2u);
        EXPECT_TRUE(dialogs.seen()[1].text.contains("not printed")) << dialogs.seen()[1].text.toStdString();
        // The message must name the path, so that the user can see which folder is at fault.
        EXPECT_TRUE(dialogs.seen()[1].text.contains(blocked)) << dialogs.seen()[1].text.toStdString();
    }
    // An empty log prints nothing and says so.
    const QString dir = pdfFolder();
    qputenv("TARN_PRINT_PDF_DIR", dir.toUtf8());
    // Only the lines go; the topics stay. As a topic without lines is not printed, that is enough
    // to make the log empty. The window was loaded before this, so the print has to look at the
    // table again.
    connection().execute("Delete from LoggingDetails");
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No).expect(Kind::Information);
        window.PrintTXTFile();
        ASSERT_EQ(dialogs.seen().size(), 2u);
        EXPECT_TRUE(dialogs.seen()[1].text.contains("no lines to print"));
    }
    // The empty print must not leave a file behind either.
    EXPECT_FALSE(QFile::exists(dir + "/Logging.pdf"));
    qunsetenv("TARN_PRINT_PDF_DIR");
}

TEST_P(LogViewerTest, DeleteAsksAlwaysAndRemovesOnlyTheDataSetsLogInOneGo) {
    modRegistry().SafetyOn = "No";  // the question is asked all the same
    struct Case {
        Button answer;
        int topicsLeft, linesLeft;
    };
    // The two cases share one database, so "No" has to come first: it must leave all 4 topics and
    // 6 lines for "Yes" to remove.
    for (const Case& c : {Case{Button::No, 4, 6}, Case{Button::Yes, 0, 0}}) {
        frmLogging window;
        window.LoadForm();
        window.show();
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, c.answer);
        if (c.answer == Button::Yes) dialogs.expect(Kind::Information);
        window.RunLoggingCommand("Delete");
        // "No" is the default button, so that pressing Enter without reading keeps the log.
        EXPECT_EQ(dialogs.seen()[0].defaultButton, Button::No);
        EXPECT_EQ(count("Logging", kUser), c.topicsLeft);
        EXPECT_EQ(count("LoggingDetails", kUser), c.linesLeft);
        EXPECT_EQ(count("Logging", kOther), 1);
        EXPECT_EQ(count("LoggingDetails", kOther), 1);
        // After the deletion the window closes itself, as it has nothing left to show; after "No"
        // it stays open.
        EXPECT_EQ(window.isVisible(), c.answer == Button::No);
    }
}

TEST_P(LogViewerTest, DeleteIsRefusedWithoutTheRightAndUndoneWhenAStatementFails) {
    publieken().CurrentUserId = -1;  // the corporate set, and no system manager
    addTopic(6, "2026-11-04", "10:00:00", "Corporate", -1);
    addLine(61, 6, 0, "Corporate line", -1);
    {
        frmLogging window;
        window.LoadForm();
        testsupport::ScriptedDialogs dialogs;
        // Only an information box is scripted: the right is checked before the question, so no
        // question may appear.
        dialogs.expect(Kind::Information);
        window.RunLoggingCommand("Delete");
        EXPECT_EQ(dialogs.seen()[0].text, "No authorisation..");
        EXPECT_EQ(count("Logging", -1), 1);
    }
    publieken().CurrentUserId = kUser;
    {
        frmLogging window;
        window.LoadForm();
        window.show();
        // The second statement finds no table: the first one's deletion must be undone.
        connection().execute("ALTER TABLE LoggingDetails RENAME TO LoggingDetailsAway");
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Error);
        AddinForm::guarded([&] { window.RunLoggingCommand("Delete"); });  // as a toolbar click runs it
        // Only the topics can be counted here, as the lines' table now has another name. Four
        // topics mean that both deletions run in one transaction.
        EXPECT_EQ(count("Logging", kUser), 4);                            // the topics are back
        EXPECT_TRUE(window.isVisible());
    }
}

TEST_P(LogViewerTest, TheMailingRunOpensTheViewerOnItsTopic) {
    registerLogViewer();
    ASSERT_TRUE(office::mailingServices().showLogTopic);
    QStringList shown;
    QString details;
    {
        addin::testing::ScriptedModal modal;
        // Runs while the viewer is shown modally. The results are copied out, because the window
        // is gone by the time the expectations run.
        modal.then([&](QDialog& dialog) {
            auto& window = static_cast<frmLogging&>(dialog);
            shown = column(window, frmLogging::ColTopicId);
            details = window.Picture1->toPlainText();
            // Closing ends the modal show; without it the call to showLogTopic below would not
            // return.
            window.RunLoggingCommand("Close");
        });
        office::mailingServices().showLogTopic(2);
    }
    EXPECT_EQ(shown, QStringList{"2"});
    EXPECT_EQ(details, "Mailing: Spring\nOdd indent");
}

// Runs each test above once for each back end, with the back end's name in the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, LogViewerTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
