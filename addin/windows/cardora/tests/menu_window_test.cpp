// The menu window on a real database (both back ends): which items it shows for the
// current contact, company and active document, and what each command does, with the
// windows it opens answered by script.
#include "addin/core/db/database.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/office/mailings/testing/letters_fixture.h"
#include "addin/office/picker/template_picker.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "addin/windows/cardora/menu_window.h"
#include "addin/windows/emaildata/email_data.h"
#include "addin/windows/history/history_window.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/mailclient/testing/maildir_reader.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/host_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <memory>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

using namespace addin;
using platform::dialogs::Button;
using platform::dialogs::Kind;
using platform::wordproc::Document;
using platform::wordproc::PropertyType;

namespace {

// Each test starts with company 9, whose fax is 010-555, and two of its contacts: 4 is Eva, with
// an e-mail address, and 5 is Jan, without one. Eva is current until a test calls makeCurrent.
class MenuWindowTest : public addin::testing::LettersTest {
protected:
    void SetUp() override {
        LettersTest::SetUp();
        // A skip in the base SetUp returns only from that method, so it has to be checked here
        // before the fixture is used further.
        if (IsSkipped()) return;
        registerMenuBuilders();
        platform::wordproc::installPrinting(app_);
        // With any other value FaxActiveDocument returns without a word and the fax checks would
        // have nothing to see.
        modRegistry().FaxInstalled = "Yes";
        addCompany(9, "Noordzee Visserij", "010-555");
        addContact(4, "Eva", "Berg", 9, "eva@noordzee.nl");
        addContact(5, "Jan", "Smit", 9);
        addTemplate(22, "Letter");
        // Comes last because it reads the rows added above.
        makeCurrent(4, 9);
    }
    void makeCurrent(qint32 contact, qint32 company) {
        // The id is set first because it selects the row that the read then loads; the contact
        // follows the same order.
        publieken().CurrentCompany->setLng_Company_Id(company);
        publieken().CurrentCompany->Read_From_Recordset();
        publieken().CurrentContact->setContact_Id(contact);
        publieken().CurrentContact->Read_From_Recordset();
    }
    // A letter as the add-in produces and files it, made for `contact`, open in the word processor.
    Document* openProducedLetter(qint32 contact, const QString& name = "101.Doc") {
        const QString path = documentsFolder() + "/" + name;
        // The second paragraph lies inside the "StartTyping" bookmark, so selecting the bookmark
        // selects exactly "Body".
        auto letter = Document::fromPackage(
            Document::packageWithBody(
                "<w:p><w:r><w:t>Dear Eva,</w:t></w:r></w:p><w:p><w:bookmarkStart w:id=\"0\" "
                "w:name=\"StartTyping\"/><w:r><w:t>Body</w:t></w:r><w:bookmarkEnd w:id=\"0\"/></w:p>"),
            path);
        // The menu code depends on these properties: the contact id decides whose letter it is,
        // the company id keeps the sending items, and the presence of "Db SentAsEmail" lets a sent
        // mail be marked.
        letter->setCustomProperty({"Db Contact_Id", PropertyType::Number, contact, false});
        letter->setCustomProperty({"Db Company_Id", PropertyType::Number, 9, false});
        letter->setCustomProperty({"Db Filed", PropertyType::String, "Yes", false});
        letter->setCustomProperty({"Db SentAsEmail", PropertyType::String, "No", false});
        letter->saveAs(path);
        // The letter built above only serves to write the file. The caller gets the document the
        // word processor opened from it, which is now the active one.
        return app_.openDocument(path);
    }
    // Shows the menu once: answers what it showed ("Parent/Item" for sub-menu items) and
    // picks the item with the caption `pick` (none when empty).
    QStringList runMenu(const QString& pick = {}) {
        QStringList shown;
        // Stands in for the popup on the screen: it gets the complete menu and answers the number
        // of the chosen item, counted from 1, or 0 for none.
        const auto previous = PopupMenu::setRunner([&](PopupMenu& menu, QPoint, int) {
            int chosen = 0;
            // In the order the shown menu lists them: each item followed by its sub-menu.
            std::function<void(int, const QString&)> walk = [&](int parent, const QString& prefix) {
                for (int i = 1; i <= menu.count(); ++i) {
                    // Top-level items have parent 0, so the walk starts there and descends with
                    // the item's own number as the new parent.
                    if (menu.parent(i) != parent) continue;
                    // Example: item "Fax" below "Send" is listed as "Send/Fax", which is also the
                    // form that pick must have.
                    const QString caption = prefix + menu.caption(i);
                    shown.append(caption);
                    bool hasItems = false;
                    for (int j = 1; j <= menu.count(); ++j) hasItems = hasItems || menu.parent(j) == i;
                    // An item with a sub-menu is listed but cannot be picked, as it runs no
                    // command itself.
                    if (hasItems) {
                        walk(i, caption + "/");
                    } else if (caption == pick) {
                        chosen = i;
                    }
                }
            };
            walk(0, QString());
            const QString shots = qEnvironmentVariable("TARN_TEST_SHOTS");
            // Takes a picture of the menu when the variable names a folder, and just in runs that
            // choose nothing.
            if (!shots.isEmpty() && pick.isEmpty()) {
                std::unique_ptr<QMenu> shownMenu(menu.createMenu(menu.owner()));
                shownMenu->popup(QPoint(0, 0));
                QApplication::processEvents();
                shownMenu->grab().save(shots + "/main_menu.png");
                shownMenu->hide();
            }
            return chosen;
        });
        {
            // Shown directly and not through ShowMainMenu, so the window is a local object and not
            // the default instance. The popup, the chosen command and the windows it opens have
            // all run by the time the events are processed.
            frmMenu menu;
            menu.show();
            QApplication::processEvents();
            EXPECT_FALSE(menu.isVisible());  // the window goes whether or not something was chosen
        }
        // The runner above refers to local variables and must not stay installed after they are
        // gone.
        PopupMenu::setRunner(previous);
        return shown;
    }
    qint32 historyRows = 0;
    // The location is built from the id, so id 101 points at the "101.Doc" that openProducedLetter
    // writes by default.
    void fileHistory(qint32 id, qint32 contact) {
        connection().execute(QString("insert into DocumentHistory (Doc_Id, Description, DateCreated, TimeCreated, "
                                     "Location, Contact_Id, Company_Id, Template_Id, User_Id, Company_Doc) values "
                                     "(%1, 'Order', '2026-11-02', '09:15:00', '%2', %3, 9, 22, 3, false)")
                                 .arg(id)
                                 .arg(duruduz::SqlQuote(documentsFolder() + "/" + QString::number(id) + ".Doc"))
                                 .arg(contact));
        // runHistory stops at a message unless this is set. The company was read before the row
        // existed, so it is set by hand.
        publieken().CurrentCompany->setBlnDocumentHistory(true);
    }
};

TEST_P(MenuWindowTest, ShowsOnlyTheItemsThatApply) {
    const QStringList always = {"Make document", "Execute mailing"};
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList shown;
    };
    // The cases build on each other and must stay in this order: documents and history rows from
    // one case are still there in the next. The last case shows "History" because of the row filed
    // in the third.
    const std::vector<Case> cases = {
        {"no document", [] {}, always + QStringList{"Duruduz"}},
        {"a foreign document", [&] { app_.addDocument(); }, always + QStringList{"Duruduz"}},
        {"a produced letter with history",
         [&] {
             openProducedLetter(4);
             fileHistory(101, 4);
         },
         always + QStringList{"History", "Send", "Send/Fax", "Send/E-mail", "Send/E-mail as attachment", "Send/Printer",
                              "Duruduz"}},
        {"a contact without e-mail whose company faxes",
         [&] {
             // Jan has no address, so both e-mail items disappear, while the company's number
             // keeps "Send/Fax".
             openProducedLetter(5);
             makeCurrent(5, 9);
         },
         always + QStringList{"History", "Send", "Send/Fax", "Send/Printer", "Duruduz"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Without a pick the menu is only read and no command runs.
        EXPECT_EQ(runMenu(), c.shown);
    }
}

TEST_P(MenuWindowTest, TheListDropsDownUnderTheCardoraButton) {
    // Where the word processor shows the button, and nowhere (no window shows the bar).
    auto* button = app_.menuBar()->add(platform::wordproc::CommandBarButton::kTypeButton, 1, true);
    button->setTag("Cardora");
    // The drop point is the lower left corner of the button: 200 + 24 = 224. Without a place the
    // window's own position counts, 40 / 15 = 2 and 640 / 15 = 42.
    const struct {
        const char* name;
        QRect place;
        QPoint expected;  // on the screen
    } cases[] = {{"shown at 300,200", QRect(300, 200, 80, 24), QPoint(300, 224)},
                 {"not shown", QRect(), QPoint(frmMenu::kLeftTwips / 15, frmMenu::kTopTwips / 15)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app_.menuBar()->setLocator([&](const platform::wordproc::CommandBarButton& control) {
            // Other controls get an empty rectangle, so a position can come from the tagged button
            // alone.
            return &control == button ? c.place : QRect();
        });
        QPoint shownAt;
        const auto previous = PopupMenu::setRunner([&](PopupMenu& menu, QPoint point, int) {
            // The popup's point is relative to its owner. It is turned into a screen position
            // here, while the window still exists.
            shownAt = menu.owner()->mapToGlobal(point);
            return 0;
        });
        {
            frmMenu menu;
            menu.show();
            QApplication::processEvents();
        }
        PopupMenu::setRunner(previous);
        EXPECT_EQ(shownAt, c.expected);
    }
    // The locator refers to the loop's case, which no longer exists, so it is taken away before
    // anything else can ask it.
    app_.menuBar()->setLocator(nullptr);
}

TEST_P(MenuWindowTest, EmptyTablesAndNoHistoryAreSaidAndOpenNothing) {
    // Mailings need no such step, as this test adds none.
    connection().execute("delete from Template_Definition");
    addin::testing::ScriptedModal modal;  // nothing may open
    testsupport::ScriptedDialogs dialogs;
    // The timed messages arrive as information dialogs: one each for templates, mailings and
    // history.
    dialogs.expect(Kind::Information).expect(Kind::Information).expect(Kind::Information);
    frmMenu menu;
    // Loaded but never shown, so no popup drops down and the commands are called by key.
    menu.LoadForm();
    menu.MainMenu_Click("Maak document");
    menu.MainMenu_Click("Maak mailing");
    publieken().CurrentCompany->setBlnDocumentHistory(false);
    menu.MainMenu_Click("Geschiedenis");
    // Stops the test if a message is missing, as the lines below index the list.
    ASSERT_EQ(dialogs.seen().size(), 3u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains("Create templates first"));
    EXPECT_TRUE(dialogs.seen()[1].text.contains("Create mailings first"));
    EXPECT_TRUE(dialogs.seen()[2].text.contains("No history yet"));
    EXPECT_EQ(modal.shown(), 0);
}

TEST_P(MenuWindowTest, PickersRunTheirChoiceAndACancelledOneRunsNothing) {
    // The mailing uses template 22 and addresses both contacts, although Eva alone is current.
    addMailing(31, "Spring", 1, 22, {4, 5});
    {
        addin::testing::ScriptedModal modal;
        modal.then([](QDialog& dialog) {
            // The cast to a reference throws for another type, so it also proves that the right
            // picker opened. The other steps below rely on this too.
            auto& picker = dynamic_cast<office::frmChooseMailingFromWord&>(dialog);
            QTest::keyClick(picker.lst_Mailings, Qt::Key_Escape);
        });
        runMenu("Execute mailing");
    }
    // Escape must leave neither an open document nor a merged file on disk.
    EXPECT_EQ(app_.documentCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(documentsFolder() + "/Mailing.doc"));
    {
        addin::testing::ScriptedModal modal;
        modal.then([](QDialog& dialog) {
            auto& picker = dynamic_cast<office::frmChooseMailingFromWord&>(dialog);
            QTest::keyClick(picker.lst_Mailings, Qt::Key_Return);
        });
        runMenu("Execute mailing");
    }
    ASSERT_NE(app_.activeDocument(), nullptr);
    EXPECT_EQ(app_.activeDocument()->name(), "Mailing.doc");
    // Jan is not the current contact, so his name shows that the mailing's own list was used.
    EXPECT_TRUE(app_.activeDocument()->content().contains("Jan Smit of Noordzee Visserij"));

    // A letter from a template, for the current contact.
    {
        addin::testing::ScriptedModal modal;
        modal.then([](QDialog& dialog) {
            auto& picker = dynamic_cast<office::frmChooseTemplateInWord&>(dialog);
            QTest::keyClick(picker.lst_Templates, Qt::Key_Return);
        });
        runMenu("Make document");
    }
    // Each "\r" ends a paragraph, so the two in a row stand for an empty one. The text must be
    // Eva's, as the template picker works for the current contact.
    EXPECT_EQ(app_.activeDocument()->content(), "Dear Eva,\r\rEva Berg of Noordzee Visserij\r");
}

TEST_P(MenuWindowTest, ADocumentMadeForAnotherContactIsAskedAboutEvenWithQuestionsOff) {
    openProducedLetter(5);  // made for Jan; Eva is current
    testsupport::ScriptedDialogs dialogs;
    // Answers the question with No, which makes sendCommand return before EmailActiveDocument is
    // called.
    dialogs.expect(Kind::Question, Button::No);
    addin::testing::ScriptedModal modal;  // No: the e-mail dialog never opens
    runMenu("Send/E-mail");
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text,
              "This document was made for another contact\r\nDocument was made for <Jan Smit>\r\nContinue ?");
    EXPECT_TRUE(platform::mailclient::testing::readMaildir(outbox()).isEmpty());

    // A contact that is gone shows as "?"; a document without the property is nobody's.
    app_.activeDocument()->setCustomProperty({"Db Contact_Id", PropertyType::Number, 77, false});
    // Needs no show: DocumentMadeForText works from the active document and the shared state.
    frmMenu menu;
    EXPECT_EQ(menu.DocumentMadeForText(), "Document was made for <?>");
    // Missing differs from unknown: without the property there is nobody to name and the answer is
    // empty.
    app_.activeDocument()->deleteCustomProperty("Db Contact_Id");
    EXPECT_EQ(menu.DocumentMadeForText(), "");
}

TEST_P(MenuWindowTest, EmailWithEmptySubjectAndBodyGetsTheDefaultsAndMarksTheLetterSent) {
    // Made for the current contact, so no question is asked and one information dialog is enough
    // in the script.
    Document* letter = openProducedLetter(4);
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);  // "Mail put in outbox"
    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& dialog) {
        auto& data = dynamic_cast<frmEmailData&>(dialog);
        // Sending as an attachment asks for a body as well as a subject.
        EXPECT_FALSE(data.SubjectOnly);
        data.cToolbar1_ButtonClick("Ok");
    });
    runMenu("Send/E-mail as attachment");
    const QJsonArray messages = platform::mailclient::testing::readMaildir(outbox());
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject message = messages[0].toObject();
    EXPECT_EQ(message["to"].toString(), "eva@noordzee.nl");
    // "Subject" here and "Text" below are the default strings, used because both boxes were left
    // empty.
    EXPECT_EQ(message["subject"].toString(), "Subject");
    EXPECT_TRUE(message["body"].toString().contains("Text"));
    // The letter itself is the single attachment, as the script adds no files.
    EXPECT_EQ(message["attachments"].toArray().size(), 1);
    EXPECT_EQ(letter->customPropertyValue("Db SentAsEmail").toString(), "Yes");
    // Read again from disk: the letter had no unsaved edits before the mark was set, so
    // EmailActiveDocument also saved it.
    EXPECT_EQ(Document::open(letter->fullName())->customPropertyValue("Db SentAsEmail").toString(), "Yes");
}

TEST_P(MenuWindowTest, HistoryActionsOpenFaxMailAndPrintTheChosenDocument) {
    openProducedLetter(4, "101.Doc");
    // Closed so that the history action has to open the file itself.
    app_.closeDocument(app_.activeDocument());
    fileHistory(101, 4);
    QStringList faxed;
    // Takes the place of the real fax service and notes the number and file name. The empty answer
    // tells FaxActiveDocument that the fax succeeded.
    office::mailingServices().faxMergeDocument = [&](const duruduz::SendEntry& entry, bool) {
        faxed.append(entry.faxNumber + " " + QFileInfo(entry.documentPath).fileName());
        return QString();
    };
    const QString pdfs = root_ + "/printed";
    QDir().mkpath(pdfs);
    // Sends printed output to this folder as PDF files, so a print can be checked by looking for
    // "101.pdf".
    qputenv("TARN_PRINT_PDF_DIR", pdfs.toUtf8());
    const auto chooseInHistory = [](std::function<void(frmHistoryTotal&)> choose) {
        return [choose](QDialog& dialog) { choose(dynamic_cast<frmHistoryTotal&>(dialog)); };
    };
    // Runs "History" once. The first step answers the history window; the optional second one
    // answers a window opened by the chosen action, such as the e-mail dialog.
    auto history = [&](addin::testing::ScriptedModal::Step step, addin::testing::ScriptedModal::Step then = {}) {
        addin::testing::ScriptedModal modal;
        modal.then(std::move(step));
        if (then) modal.then(std::move(then));
        publieken().CurrentCompany->setBlnDocumentHistory(true);
        runMenu("History");
    };

    // 1: opened read-only with the cursor on "StartTyping".
    history(chooseInHistory([](frmHistoryTotal& w) { QTest::keyClick(w.FG, Qt::Key_Return); }));
    ASSERT_NE(app_.activeDocument(), nullptr);
    EXPECT_TRUE(app_.activeDocument()->readOnly());
    // "Body" is the text inside the bookmark, so the selection was set from it.
    EXPECT_EQ(app_.activeDocument()->selection().text(), "Body");
    // The next action then opens the file afresh, without the read-only state of this one.
    app_.closeDocument(app_.activeDocument());

    // 2: faxed to the contact's number (the company's fax, as Eva has none).
    testsupport::ScriptedDialogs dialogs;
    // No means the fax is not scheduled for later; it is still sent.
    dialogs.expect(Kind::Question, Button::No);  // "Schedule fax"
    dialogs.expect(Kind::Information);           // "Mail put in outbox", below
    history(chooseInHistory([](frmHistoryTotal& w) { w.HistoryMenu_Click("Fax"); }));
    EXPECT_EQ(faxed, QStringList{"010-555 101.Doc"});
    app_.closeDocument(app_.activeDocument());

    // 3: e-mailed as the message text.
    history(chooseInHistory([](frmHistoryTotal& w) { w.HistoryMenu_Click("Email"); }), [](QDialog& dialog) {
        auto& data = dynamic_cast<frmEmailData&>(dialog);
        // "Email" mails the letter as the message text, so the dialog asks for no body.
        EXPECT_TRUE(data.SubjectOnly);
        data.txt_Subject->setText("Your order");
        data.cToolbar1_ButtonClick("Ok");
    });
    const QJsonArray messages = platform::mailclient::testing::readMaildir(outbox());
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].toObject()["subject"].toString(), "Your order");
    // The body comes from the letter's own text, not from a default string.
    EXPECT_TRUE(messages[0].toObject()["body"].toString().contains("Dear Eva,"));
    app_.closeDocument(app_.activeDocument());

    // 5: printed.
    history(chooseInHistory([](frmHistoryTotal& w) { w.HistoryMenu_Click("Printer"); }));
    EXPECT_TRUE(QFileInfo::exists(pdfs + "/101.pdf"));
    // Removed so that finding it again later could only mean a second print.
    QFile::remove(pdfs + "/101.pdf");
    app_.closeDocument(app_.activeDocument());

    // The close box after a print does nothing: the earlier action is not repeated.
    history(chooseInHistory([](frmHistoryTotal& w) { w.close(); }));
    // Closing leaves the action at the 0 set when the menu was activated. Without that reset the 5
    // of the print would still stand and the letter would be printed again.
    EXPECT_FALSE(QFileInfo::exists(pdfs + "/101.pdf"));
    EXPECT_EQ(app_.documentCount(), 0);
    // The environment belongs to the whole process, so later tests would otherwise print into this
    // folder.
    qunsetenv("TARN_PRINT_PDF_DIR");
}

// Repeats each test of the fixture for each database back end, with the back end's name in the
// test name.
INSTANTIATE_TEST_SUITE_P(Backends, MenuWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
