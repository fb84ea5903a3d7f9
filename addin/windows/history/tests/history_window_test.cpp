// The history window on a real database (both back ends): what it lists and in which
// order, its filters, the choice it hands back, deleting and describing documents.
#include "addin/core/db/database.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/office/mailings/testing/letters_fixture.h"
#include "addin/windows/history/history_window.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTableWidget>
#include <QTest>
#include <QToolBar>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::wordproc::Document;

namespace {

class HistoryWindowTest : public addin::testing::LettersTest {
protected:
    void SetUp() override {
        LettersTest::SetUp();
        if (IsSkipped()) return;
        registerMenuBuilders();
        addCompany(9, "Noordzee Visserij", "010-555");
        addContact(4, "Eva", "Berg", 9, "eva@noordzee.nl");
        addContact(5, "Jan", "Smit", 9);  // no e-mail address
        addTemplate(22, "Letter");
        addTemplate(23, "Offer");
        publieken().CurrentCompany->setLng_Company_Id(9);
        publieken().CurrentCompany->Read_From_Recordset();
        // (doc, description, date, time, contact, template, user, company document)
        addDocument(101, "Order", "2026-11-02", "09:15:00", 4, 22, kUser, false);
        addDocument(102, "Reminder", "2026-11-02", "16:40:00", 5, 23, kUser, false);
        addDocument(103, "Old offer", "2026-10-30", "11:00:00", 77, 22, kUser, false);  // contact purged
        addDocument(104, "Price list", "2026-11-05", "08:00:00", 4, 55, kUser, false);  // template purged
        addDocument(105, "Shared", "2026-11-06", "08:00:00", 4, 22, 8, true);           // another user's
    }
    void addDocument(qint32 id, const QString& description, const QString& date, const QString& time, qint32 contact,
                     qint32 templateId, qint32 user, bool companyDocument) {
        const QString location = documentsFolder() + "/" + QString::number(id) + ".Doc";
        Document::fromPackage(Document::packageWithBody("<w:p><w:r><w:t>" + description + "</w:t></w:r></w:p>"),
                              location)
            ->saveAs(location);
        connection().execute(QString("insert into DocumentHistory (Doc_Id, Description, DateCreated, TimeCreated, "
                                     "Location, Contact_Id, Company_Id, Template_Id, User_Id, Company_Doc) values "
                                     "(%1, '%2', '%3', '%4', '%5', %6, 9, %7, %8, %9)")
                                 .arg(id)
                                 .arg(description, date, time, duruduz::SqlQuote(location))
                                 .arg(contact)
                                 .arg(templateId)
                                 .arg(user)
                                 .arg(companyDocument ? "true" : "false"));
    }
    static QStringList column(const frmHistoryTotal& window, int c) {
        QStringList cells;
        for (int r = 0; r < window.FG->rowCount(); ++r) cells.append(window.FG->item(r, c)->text());
        return cells;
    }
    bool rowExists(qint32 id) {
        platform::ado::Recordset rs =
            connection().execute("select Doc_Id from DocumentHistory where Doc_Id = " + QString::number(id));
        return !(rs.bof() && rs.eof());
    }
};

TEST_P(HistoryWindowTest, ListsTheCompanysDocumentsNewestFirst) {
    frmHistoryTotal window;
    window.LoadForm();
    window.show();
    EXPECT_EQ(window.windowTitle(), "History for: Noordzee Visserij");
    EXPECT_TRUE(window.FG->isColumnHidden(frmHistoryTotal::ColDocId));
    // A purged template's document stays listed with an empty cell; a purged contact's too.
    EXPECT_EQ(column(window, frmHistoryTotal::ColDocId), (QStringList{"104", "102", "101", "103"}));
    EXPECT_EQ(column(window, frmHistoryTotal::ColDate),
              (QStringList{"05-11-2026", "02-11-2026", "02-11-2026", "30-10-2026"}));
    EXPECT_EQ(column(window, frmHistoryTotal::ColTime), (QStringList{"08:00", "16:40", "09:15", "11:00"}));
    EXPECT_EQ(column(window, frmHistoryTotal::ColContact), (QStringList{"Eva Berg", "Jan Smit", "Eva Berg", ""}));
    EXPECT_EQ(column(window, frmHistoryTotal::ColTemplate), (QStringList{"", "Offer", "Letter", "Letter"}));
    const QString shots = qEnvironmentVariable("TARN_TEST_SHOTS");
    if (!shots.isEmpty() && GetParam() == platform::ado::testing::Backend::SQLite) {
        QApplication::processEvents();
        window.grab().save(shots + "/history_window.png");
    }
    // The toolbar: delete only for system managers; "All documents" pressed.
    QToolBar* bar = window.toolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->actions()[1]->isEnabled());
    EXPECT_TRUE(bar->actions()[6]->isChecked());

    // The corporate data set lists the company documents only.
    publieken().CurrentUserId = -1;
    window.FillHistoryGrid();
    EXPECT_EQ(column(window, frmHistoryTotal::ColDocId), QStringList{"105"});
}

// The caption and column headers are the user's language, English included.
TEST_P(HistoryWindowTest, CaptionAndHeadersComeFromTheStringTableOfTheUsersLanguage) {
    struct Case {
        const char* locale;
        QString caption, description, date, time;
    };
    const Case cases[] = {
        {"0409", "History for: Noordzee Visserij", "Description", "Date", "Time"},
        {"0413", "Geschiedenis voor: Noordzee Visserij", "Omschrijving", "Datum", "Tijd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        publieken().LocaleId = c.locale;
        frmHistoryTotal window;
        window.LoadForm();
        EXPECT_EQ(window.windowTitle(), c.caption);
        const QString headers[] = {window.FG->horizontalHeaderItem(frmHistoryTotal::ColDescription)->text(),
                                   window.FG->horizontalHeaderItem(frmHistoryTotal::ColDate)->text(),
                                   window.FG->horizontalHeaderItem(frmHistoryTotal::ColTime)->text()};
        EXPECT_EQ(headers[0], c.description);
        EXPECT_EQ(headers[1], c.date);
        EXPECT_EQ(headers[2], c.time);
    }
}

TEST_P(HistoryWindowTest, FiltersByContactAndTemplate) {
    frmHistoryTotal window;
    window.LoadForm();
    window.show();
    struct Case {
        int row;  // selected before the command
        const char* key;
        QStringList ids;
    };
    const Case cases[] = {
        {3, "Duruduz", {"103"}},  // the purged contact's own document stays
        {0, "ShowAll", {"104", "102", "101", "103"}},
        {2, "Duruduz", {"104", "101"}},  // Eva Berg's
        {0, "ShowAll", {"104", "102", "101", "103"}},
        {2, "Template", {"101", "103"}},  // "Letter"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        window.FG->setCurrentCell(c.row, 1);
        window.RunHistoryCommand(c.key);
        EXPECT_EQ(column(window, frmHistoryTotal::ColDocId), c.ids);
    }
}

TEST_P(HistoryWindowTest, TheChosenActionAndDocumentGoBackThroughTheCurrentCompany) {
    struct Case {
        std::function<void(frmHistoryTotal&)> choose;
        qint16 action;
    };
    const std::vector<Case> cases = {
        {[](frmHistoryTotal& w) { QTest::keyClick(w.FG, Qt::Key_Return); }, 1},
        {[](frmHistoryTotal& w) { w.HistoryMenu_Click("Fax"); }, 2},
        {[](frmHistoryTotal& w) { w.HistoryMenu_Click("Email"); }, 3},
        {[](frmHistoryTotal& w) { w.HistoryMenu_Click("EmailAttm"); }, 4},
        {[](frmHistoryTotal& w) { w.HistoryMenu_Click("Printer"); }, 5},
        {[](frmHistoryTotal& w) { w.RunHistoryCommand("Close"); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        publieken().CurrentContact->setContact_Id(0);
        publieken().CurrentCompany->setIntActionToPerform(9);
        frmHistoryTotal window;
        window.LoadForm();
        EXPECT_EQ(publieken().CurrentCompany->IntActionToPerform(), 0);  // reset when the window loads
        window.show();
        window.FG->setFocus();
        window.FG->setCurrentCell(2, 1);
        c.choose(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(publieken().CurrentCompany->IntActionToPerform(), c.action);
        EXPECT_EQ(publieken().CurrentCompany->strDocumentForMerge(), documentsFolder() + "/101.Doc");
        EXPECT_EQ(publieken().CurrentContact->Contact_Id(), 4);
        EXPECT_EQ(publieken().CurrentContact->StrFullName(), "Eva Berg");
    }
}

TEST_P(HistoryWindowTest, SendItemsFollowTheSelectedDocumentsContact) {
    frmHistoryTotal window;
    window.LoadForm();
    window.show();
    PopupMenu& menu = *window.HistoryMenu;
    window.FG->setCurrentCell(1, 1);  // Jan Smit: no e-mail address
    EXPECT_EQ(menu.count(), 4);
    EXPECT_FALSE(menu.enabled(menu.find("Email")));
    window.FG->setCurrentCell(2, 1);  // Eva Berg: the items come back
    EXPECT_EQ(menu.count(), 4);
    EXPECT_TRUE(menu.enabled(menu.find("Email")));

    // "Send" drops the popup; the chosen item ends the window with its action.
    const auto previous = PopupMenu::setRunner([](PopupMenu& shown, QPoint, int) {
        for (int i = 1; i <= shown.count(); ++i) {
            if (shown.caption(i).startsWith("Printer")) return i;
        }
        return 0;
    });
    window.RunHistoryCommand("Send");
    PopupMenu::setRunner(previous);
    EXPECT_EQ(publieken().CurrentCompany->IntActionToPerform(), 5);
    EXPECT_FALSE(window.isVisible());
}

TEST_P(HistoryWindowTest, DeletingAsksClosesTheOpenCopyAndRemovesFileThenRow) {
    publieken().IsSuperuser = true;
    frmHistoryTotal window;
    window.LoadForm();
    window.show();
    const QString file = documentsFolder() + "/102.Doc";
    Document* open = app_.openDocument(file);
    open->replaceRange({0, 0}, "edited ");
    window.FG->setCurrentCell(1, 1);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::No);
        window.RunHistoryCommand("DocumentDelete");
        EXPECT_TRUE(dialogs.seen()[0].text.contains("Reminder"));
    }
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_TRUE(rowExists(102));
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Information);  // "Document deleted..."
        window.RunHistoryCommand("DocumentDelete");
    }
    EXPECT_EQ(app_.documentCount(), 0);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_FALSE(rowExists(102));
    EXPECT_EQ(column(window, frmHistoryTotal::ColDocId), (QStringList{"104", "101", "103"}));

    // A file that cannot be deleted (here a folder stands in its place) keeps its row.
    QFile::remove(documentsFolder() + "/104.Doc");
    QDir().mkpath(documentsFolder() + "/104.Doc/inside");
    window.FG->setCurrentCell(0, 1);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes).expect(Kind::Information);
        window.RunHistoryCommand("DocumentDelete");
        EXPECT_TRUE(dialogs.seen()[1].text.contains("Error deleting document"));
    }
    EXPECT_TRUE(rowExists(104));

    // A file that is gone already only loses its row; the last row closes the window.
    QDir(documentsFolder() + "/104.Doc").removeRecursively();
    QFile::remove(documentsFolder() + "/101.Doc");
    for (int i = 0; i < 3; ++i) {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, Button::Yes);
        if (i == 2) dialogs.expect(Kind::Information).expect(Kind::Information);  // deleted, "No documents present"
        window.FG->setCurrentCell(0, 1);
        window.RunHistoryCommand("DocumentDelete");
    }
    EXPECT_TRUE(window.NoDocuments);
    EXPECT_FALSE(window.isVisible());
}

TEST_P(HistoryWindowTest, ADescriptionIsStoredAsTyped) {
    frmHistoryTotal window;
    window.LoadForm();
    window.show();
    window.FG->setCurrentCell(2, 1);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::TextPrompt, platform::dialogs::Reply(Button::Ok, "O'Brien's order"));
        window.EditDescription();
        EXPECT_EQ(dialogs.seen()[0].text, "New description document");
    }
    EXPECT_EQ(window.FG->item(2, frmHistoryTotal::ColDescription)->text(), "O'Brien's order");
    EXPECT_EQ(window.FG->currentRow(), 2);
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::TextPrompt, platform::dialogs::Reply(Button::Cancel));
        window.EditDescription();
    }
    EXPECT_EQ(window.FG->item(2, frmHistoryTotal::ColDescription)->text(), "O'Brien's order");
}

INSTANTIATE_TEST_SUITE_P(Backends, HistoryWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
