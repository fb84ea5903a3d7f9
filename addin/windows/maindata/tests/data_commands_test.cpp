// The commands of the main data window: who may run them by menu, key and mouse, what
// the keys and the right button of each list do, linking, and deleting after questions.
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/current_records.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/splash/splash.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/office/lookup/fast_lookup.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "addin/windows/maindata/data_window.h"
#include "addin/windows/maindata/record_dialogs.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>

using addin::frmData;
using addin::LoadResString;
using addin::PopupMenu;
using addin::publieken;
using platform::dialogs::Button;
using platform::dialogs::Kind;

namespace {

using namespace maindata_testing;

// The fixture under the command tests. Its helpers fill the tables, open the window over them and
// keep the new ids in members, so a test can compare stored links with anna_, alfa_ or news_. The
// tests are parameterised, and each runs against one database backend at a time.
class DataCommandsTest : public DataWindowTest {
protected:
    // One company "Alfa" with contact "Anna", a second contact "Bert", a mailing "News"
    // with member Bert, a template "Letter" and a mailing printing it; in the data set
    // of `owner`.
    void makeRows(qint32 owner) {
        // Contacts come first because the company, the link and the mailing member below need
        // their ids. In the same way the template must exist before the mailings that print it.
        anna_ = contact("Anna", owner);
        bert_ = contact("Bert", owner);
        alfa_ = company("Alfa", owner, anna_);
        link(anna_, alfa_);
        // Template_Id is left out of this insert and filled two statements later. User_Id ties the
        // row to the data set being tested.
        exec("Insert into Template_Definition (Template_Name, Deleted, User_Id) Values('Letter', false, " +
             QString::number(owner) + ")");
        // The id is looked up by name, so there must be just one "Letter" row at this point. A
        // caller that makes the rows again has to empty Template_Definition first.
        letter_ = qint32(scalar("Select Id from Template_Definition where Template_Name = 'Letter'"));
        // The template commands find a template by Template_Id, not by Id, so the two are made
        // equal here. letter_ then serves as the template number in the mailings below.
        exec("Update Template_Definition set Template_Id = Id");
        news_ = mailing("News", owner, letter_);
        // A second mailing on the same template, without members. It outlives the deletion of
        // "News", so the later template deletion still has one mailing to count and take along.
        mailing("Also letter", owner, letter_);
        member(bert_, news_);
    }
    // An owner of -1 stands for the corporate data set and turns personal mode off; other owners
    // turn it on. Mode and rows must both be in place before open(), so that the window starts
    // with them.
    frmData& openIn(qint32 owner) {
        setActiveValue("Personal_Work_Mode", owner == -1 ? "No" : "Yes");
        makeRows(owner);
        return open();
    }
    // A failed assertion here leaves only this helper, not the calling test, which then goes on
    // with the old selection. With several items of the same name the first one is taken.
    void select(QListWidget* list, const QString& text) {
        const auto found = list->findItems(text, Qt::MatchExactly);
        ASSERT_FALSE(found.isEmpty()) << text.toStdString();
        list->setCurrentItem(found.first());
    }
    // The argument is pasted straight after "from", so it may carry a condition as well as a table
    // name: "Contacts where not deleted" counts the rows that are not flagged as deleted.
    qint64 rows(const char* table) { return scalar(QString("Select count(*) from ") + table); }

    qint32 anna_ = 0, bert_ = 0, alfa_ = 0, news_ = 0, letter_ = 0;
};

// What a command does when it runs: a dialog opens (closed unsaved here), or a question
// comes (answered No), or a row changes.
enum class Sign { Dialog, Question, RowGone };

// One way to start a command. act gets the open window and the scripted menu user, sign says what
// shows that the command ran, and byMenu decides how a refusal looks: no message for a disabled
// menu item, an information box for a key or a double-click.
struct AccessCase {
    const char* what;
    Sign sign;
    std::function<void(frmData&, MenuUser&)> act;
    bool byMenu;  // a menu item a browsing user finds disabled
};

// Runs nine ways of starting a command under three kinds of user, with new rows and a new window
// for each pairing. Dialogs are closed unsaved and questions answered No, so even an allowed
// command leaves the row counts alone, except the double-click that removes a mailing member.
TEST_P(DataCommandsTest, DataChangingCommandsRunOnlyForUsersWhoMayChangeTheDataSet) {
    const std::vector<AccessCase> cases = {
        {"company menu edit", Sign::Dialog,
         [](frmData& w, MenuUser& m) {
             // The choice is set before the click, because the menu opens and is answered while
             // the click is being handled.
             m.choose = "EditCompany";
             QTest::mouseClick(w.lst_Companies->viewport(), Qt::RightButton, {}, QPoint(5, 5));
         },
         true},
        {"company Insert", Sign::Dialog, [](frmData& w, MenuUser&) { w.List_KeyDown(w.lst_Companies, 45, 0); }, false},
        {"company Enter", Sign::Dialog, [](frmData& w, MenuUser&) { w.List_KeyDown(w.lst_Companies, 13, 0); }, false},
        {"company double-click", Sign::Dialog, [](frmData& w, MenuUser&) { w.List_DblClick(w.lst_Companies); }, false},
        {"contact Delete", Sign::Question, [](frmData& w, MenuUser&) { w.List_KeyDown(w.lst_Contacts, 46, 0); }, false},
        {"contact menu delete", Sign::Question,
         [](frmData& w, MenuUser& m) {
             m.choose = "DeleteContact";
             // Calls the handler directly with button 2, the right button, instead of sending a
             // mouse event as the company case does.
             w.List_MouseDown(w.lst_Contacts, 2, 5, 5);
         },
         true},
        {"template Delete", Sign::Question,
         [](frmData& w, MenuUser&) {
             w.ShowListPage(w.lst_Templates);
             w.List_KeyDown(w.lst_Templates, 46, 0);
         },
         false},
        {"template menu new", Sign::Dialog,
         [](frmData& w, MenuUser& m) {
             w.ShowListPage(w.lst_Templates);
             m.choose = "NewTemplate";
             w.List_MouseDown(w.lst_Templates, 2, 5, 5);
         },
         true},
        {"member double-click", Sign::RowGone,
         [](frmData& w, MenuUser&) {
             // The mailings page has to be in front and "News" current before its member can be
             // picked. "News" has Bert as its one member, so row 0 is his; "Also letter" would
             // give an empty list.
             w.ShowListPage(w.lst_Mailingen);
             w.lst_Mailingen->setCurrentItem(w.lst_Mailingen->findItems("News", Qt::MatchExactly).first());
             w.lst_Mailing_Contacts->setCurrentRow(0);
             w.List_DblClick(w.lst_Mailing_Contacts);
         },
         false},
    };
    struct Mode {
        const char* name;
        qint32 owner;
        bool superuser;
        bool allowed;
    };
    // A personal data set may be changed by its owner without being superuser; in the corporate
    // one it takes the superuser flag. The third mode is therefore the one where commands must be
    // refused.
    for (const Mode& mode : {Mode{"personal", kOwn, false, true}, Mode{"corporate manager", -1, true, true},
                             Mode{"corporate browser", -1, false, false}}) {
        for (const AccessCase& c : cases) {
            SCOPED_TRACE(std::string(mode.name) + ": " + c.what);
            // Emptying the tables keeps the rows of the previous pass out of the counts, and keeps
            // makeRows from finding an older "Letter" when it looks the template up by name.
            exec("Delete from Contacts");
            exec("Delete from Companies");
            exec("Delete from RelationContactsAndCompanies");
            exec("Delete from RelationContactsAndMailing");
            exec("Delete from Mailing_Definition");
            exec("Delete from Template_Definition");
            // Set before the window opens, so that the window starts out with this user's rights.
            publieken().IsSuperuser = mode.superuser;
            frmData& w = openIn(mode.owner);
            // Counted after makeRows and before the command. The order matters, since the checks
            // at the end use these positions: contacts, companies, mailing members, templates.
            const qint64 before[] = {rows("Contacts where not deleted"), rows("Companies"),
                                     rows("RelationContactsAndMailing"), rows("Template_Definition where not deleted")};
            MenuUser menus;
            testsupport::ScriptedDialogs dialogs;
            addin::testing::ScriptedModal modal;
            // The answers are queued before the command starts, because a dialog or question holds
            // up the call until it is answered. For a refused menu item nothing is queued: neither
            // a box nor a dialog is expected.
            if (mode.allowed) {
                if (c.sign == Sign::Dialog) modal.then([](QDialog& d) { d.close(); });
                if (c.sign == Sign::Question) dialogs.expect(Kind::Question, Button::No);
            } else if (!c.byMenu) {
                dialogs.expect(Kind::Information);
            }
            c.act(w, menus);
            if (!mode.allowed && !c.byMenu) {
                // Stops the test here if no box came, since the next line reads the first one
                // seen.
                ASSERT_EQ(dialogs.seen().size(), 1u);
                EXPECT_TRUE(dialogs.seen()[0].text.contains(LoadResString(338)));
            }
            // A member goes only when the double-click is allowed: makeRows gives one member, so
            // the count falls from 1 to 0 for the owner and the manager and stays 1 for the
            // browsing user.
            const bool gone = mode.allowed && c.sign == Sign::RowGone;
            EXPECT_EQ(rows("Contacts where not deleted"), before[0]);
            EXPECT_EQ(rows("Companies"), before[1]);
            EXPECT_EQ(rows("RelationContactsAndMailing"), before[2] - (gone ? 1 : 0));
            EXPECT_EQ(rows("Template_Definition where not deleted"), before[3]);
            // Closes this pass with its window, and clears the pointer so that it does not keep
            // pointing at a freed object when the next pass opens another.
            delete window_;
            window_ = nullptr;
        }
    }
}

TEST_P(DataCommandsTest, TheRightButtonOpensEachListsMenuWithItsDefaultBesideTheMouse) {
    frmData& w = openIn(kOwn);
    // Names a list, the page that must be in front and the menu expected there. The page is needed
    // because lst_Contacts appears on two of them, with ContactsMenu beside the companies and
    // ContactsMailingMenu beside the mailings.
    struct Case {
        QListWidget* frmData::*list;
        QListWidget* frmData::*page;
        PopupMenu* frmData::*menu;  // nullptr: no menu
        const char* defaultKey;
        QPoint at;
    };
    // Mouse at (10, 20) pixels of the list: X + offset and Y + 1000 twips, 15 to a pixel.
    const Case cases[] = {
        {&frmData::lst_Contacts, &frmData::lst_Companies, &frmData::ContactsMenu, "NewContact", {10, 86}},
        {&frmData::lst_Companies, &frmData::lst_Companies, &frmData::CompaniesMenu, "NewCompany", {183, 86}},
        {&frmData::lst_Company_Contacts,
         &frmData::lst_Companies,
         &frmData::CompanyContactsMenu,
         "SelectAndReturn",
         {410, 86}},
        {&frmData::lst_Contacts, &frmData::lst_Mailingen, &frmData::ContactsMailingMenu, "MoveToMailing", {10, 86}},
        {&frmData::lst_Mailingen, &frmData::lst_Mailingen, &frmData::MailingMenu, "NewMailing", {183, 86}},
        {&frmData::lst_Mailing_Contacts,
         &frmData::lst_Mailingen,
         &frmData::MailingContactsMenu,
         "RemoveFromMailing",
         {410, 86}},
        {&frmData::lst_Templates, &frmData::lst_Templates, &frmData::TemplateMenu, "NewTemplate", {183, 86}},
    };
    for (const Case& c : cases) {
        QListWidget* list = w.*c.list;
        SCOPED_TRACE(list->objectName().toStdString() + " on " + (w.*c.page)->objectName().toStdString());
        w.ShowListPage(w.*c.page);
        MenuUser menus;
        menus.shot = "datawindow_" + (w.*c.menu)->objectName();
        QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(10, 20));
        EXPECT_EQ(menus.shown, w.*c.menu);
        EXPECT_EQ(menus.defaultKey, c.defaultKey);
        // For y, 20 pixels are 300 twips, plus 1000 makes 1300, and 1300 / 15 = 86.67 is cut to
        // 86. For x, the leftmost list adds nothing to the 10 pixels, while 183 and 410 place the
        // other lists 173 and 400 pixels further right.
        EXPECT_EQ(menus.at, c.at);
    }
    // The company's contacts offer no menu while none is selected.
    w.ShowListPage(w.lst_Companies);
    // Row -1 leaves the list without a current item, though Anna is still shown in it.
    w.lst_Company_Contacts->setCurrentRow(-1);
    MenuUser menus;
    QTest::mouseClick(w.lst_Company_Contacts->viewport(), Qt::RightButton, {}, QPoint(10, 20));
    EXPECT_EQ(menus.shown, nullptr);
}

// The lookup stays shut for Alt alone, but Alt with Shift opens it, so the modifiers must be
// compared as a whole and not tested for the Alt bit. With the lookup setting on "No", even a
// plain letter opens nothing.
TEST_P(DataCommandsTest, LettersOpenTheFastLookupUnlessAltIsHeldAlone) {
    frmData& w = openIn(kOwn);
    struct Case {
        Qt::KeyboardModifiers modifiers;
        const char* lookup;  // "Yes" or "No"
        bool opens;
    };
    for (const Case& c : {Case{Qt::NoModifier, "Yes", true}, Case{Qt::ShiftModifier, "Yes", true},
                          Case{Qt::ControlModifier, "Yes", true}, Case{Qt::AltModifier, "Yes", false},
                          Case{Qt::AltModifier | Qt::ShiftModifier, "Yes", true}, Case{Qt::NoModifier, "No", false}}) {
        SCOPED_TRACE(std::to_string(int(c.modifiers)) + c.lookup);
        addin::modRegistry().FastLookupOn = c.lookup;
        addin::testing::ScriptedModal modal;
        // Filled in while the dialog is up and compared afterwards, since the dialog need not
        // outlive the key press.
        QString started;
        QListWidget* searched = nullptr;
        if (c.opens) {
            modal.then([&](QDialog& d) {
                // A cast to a reference throws if some other dialog opened, so the wrong window
                // cannot pass for the lookup.
                auto& lookup = dynamic_cast<addin::office::frmFastLookup&>(d);
                started = lookup.strLookupStart;
                searched = lookup.objLookupList;
                d.hide();
            });
        }
        w.lst_Companies->setFocus();
        QTest::keyClick(w.lst_Companies, Qt::Key_B, c.modifiers);
        EXPECT_EQ(modal.shown(), c.opens ? 1 : 0);
        if (c.opens) {
            // The start text is a capital B whether or not Shift was held.
            EXPECT_EQ(started, "B");
            EXPECT_EQ(searched, w.lst_Companies);
        }
    }
}

// A contact belongs to one company at a time, so linking it again replaces the old link. A mailing
// can hold many contacts, but the same one only once.
TEST_P(DataCommandsTest, LinkingMovesAContactAndAMailingTakesAMemberOnce) {
    frmData& w = openIn(kOwn);
    // Made after the window opened, so the company list does not know it until the lists are
    // refilled.
    const qint32 beta = company("Beta", kOwn);
    w.ToolbarClick("Personal");  // refills the lists with Beta
    select(w.lst_Companies, "Beta");
    select(w.lst_Contacts, "Anna");
    w.List_KeyDown(w.lst_Contacts, 13, 0);  // Enter links
    // Anna began at Alfa. A count of 1 shows that the old link went, and the next check that the
    // remaining one points to Beta; either alone would miss a link that was added or left
    // unchanged.
    EXPECT_EQ(scalar("Select count(*) from RelationContactsAndCompanies where Contact_Id = " + QString::number(anna_)),
              1);
    EXPECT_EQ(
        scalar("Select Company_Id from RelationContactsAndCompanies where Contact_Id = " + QString::number(anna_)),
        beta);
    EXPECT_EQ(texts(w.lst_Company_Contacts), QStringList{"Anna"});
    EXPECT_EQ(selectedText(w.lst_Company_Contacts), "Anna");

    // With this page in front, the same contact list adds to the selected mailing instead of
    // linking to a company.
    w.ShowListPage(w.lst_Mailingen);
    select(w.lst_Mailingen, "News");
    select(w.lst_Contacts, "Bert");
    testsupport::ScriptedDialogs dialogs;
    // Bert is already in "News" from makeRows, so adding him again must end in a message and leave
    // the member count at 1.
    dialogs.expect(Kind::Information);
    w.List_DblClick(w.lst_Contacts);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, "Duruduz already exists in mailing\r\nCannot be added");
    EXPECT_EQ(scalar("Select count(*) from RelationContactsAndMailing where Mailing_Id = " + QString::number(news_)),
              1);
    select(w.lst_Contacts, "Anna");
    // "News" now holds Bert and Anna. On the company list the same key opens a dialog instead.
    w.List_KeyDown(w.lst_Contacts, 45, 0);  // Insert adds on the mailings page
    EXPECT_EQ(texts(w.lst_Mailing_Contacts).size(), 2);
    EXPECT_TRUE(texts(w.lst_Mailing_Contacts).contains("Anna"));
}

TEST_P(DataCommandsTest, AContactEditedFromTheCompanyIsRenamedInEveryList) {
    frmData& w = openIn(kOwn);
    // Puts Anna in the mailing too, so that her name stands in three lists: all contacts, Alfa's
    // contacts and the members of "News".
    member(anna_, news_);
    // "News" is chosen before going back to the companies page, so the rename also has to reach a
    // member list that is not in front at that moment.
    w.ShowListPage(w.lst_Mailingen);
    select(w.lst_Mailingen, "News");
    w.ShowListPage(w.lst_Companies);
    select(w.lst_Companies, "Alfa");
    select(w.lst_Company_Contacts, "Anna");
    MenuUser menus;
    menus.choose = "EditContact";
    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& d) {
        auto& dialog = dynamic_cast<addin::frmEditContact&>(d);
        dialog.Text1[0]->setText("Anna");
        dialog.Text1[2]->setText("O'Hara");
        // The full name box is filled last, so this text stands whatever the changes to the other
        // boxes did to it.
        dialog.Text1[3]->setText("Anna O'Hara");
        dialog.ToolbarClick("SaveAndClose");
    });
    QTest::mouseClick(w.lst_Company_Contacts->viewport(), Qt::RightButton, {}, QPoint(5, 5));
    // The apostrophe is doubled for SQL, while the lists show it single. A save that did not quote
    // the name would fail on it.
    EXPECT_EQ(scalar("Select count(*) from Contacts where Fullname = 'Anna O''Hara'"), 1);
    EXPECT_EQ(selectedText(w.lst_Company_Contacts), "Anna O'Hara");
    EXPECT_TRUE(texts(w.lst_Contacts).contains("Anna O'Hara"));
    EXPECT_TRUE(texts(w.lst_Mailing_Contacts).contains("Anna O'Hara"));
    // The match is on the whole text, so "Anna O'Hara" does not count as "Anna". This shows that
    // the old entry was replaced and not joined by a second one.
    EXPECT_FALSE(texts(w.lst_Contacts).contains("Anna"));
}

// A new contact or company takes its place in name order, as the lists are filled.
TEST_P(DataCommandsTest, NewContactsAndCompaniesAreShownInNameOrder) {
    frmData& w = openIn(kOwn);
    ASSERT_EQ(texts(w.lst_Contacts), (QStringList{"Anna", "Bert"}));
    // The names land in the middle, at the front and at the end. "ben" is in lower case on
    // purpose: ignoring case it belongs between "Anna" and "Bert", whereas by character code it
    // would follow "Zoe".
    for (const QString& name : {QString("ben"), QString("Aaron"), QString("Zoe")}) {
        addin::testing::ScriptedModal modal;
        modal.then([&](QDialog& d) {
            auto& dialog = dynamic_cast<addin::frmEditContact&>(d);
            dialog.Text1[0]->setText(name);
            dialog.Text1[2]->setText("");
            dialog.Text1[3]->setText(name);
            dialog.ToolbarClick("SaveAndClose");
        });
        w.EditContact(true, w.lst_Contacts);
    }
    EXPECT_EQ(texts(w.lst_Contacts), (QStringList{"Aaron", "Anna", "ben", "Bert", "Zoe"}));

    addin::testing::ScriptedModal modal;
    modal.then([](QDialog& d) {
        auto& dialog = dynamic_cast<addin::frmEditCompany&>(d);
        dialog.Text1[0]->setText("Aa Bouw");
        dialog.ToolbarClick("SaveAndClose");
    });
    w.EditCompany(true);
    // "Aa Bouw" sorts before "Alfa" because a comes before l, so the new company must appear
    // first, not at the end.
    EXPECT_EQ(texts(w.lst_Companies).first(), "Aa Bouw");
}

// The cases build on one another in a single window, so their order matters: those that keep a row
// come before the one that deletes it.
TEST_P(DataCommandsTest, DeletesAskAndNoKeepsEveryRow) {
    frmData& w = openIn(kOwn);
    struct Case {
        const char* what;
        std::vector<Button> answers;
        const char* lastQuestion;  // what the last question says besides its title
        bool deleted;
    };
    // Counts companies not flagged as deleted. Alfa is the only one, so the result is 1 until both
    // questions are answered Yes.
    auto companies = [&] { return scalar("Select count(*) from Companies where not deleted"); };
    // A company by the Delete key: two questions, No to either keeps it.
    for (const Case& c :
         {Case{"no first", {Button::No}, "", false}, Case{"no second", {Button::Yes, Button::No}, "", false},
          Case{"yes twice", {Button::Yes, Button::Yes}, "", true}}) {
        SCOPED_TRACE(c.what);
        testsupport::ScriptedDialogs dialogs;
        // "no first" queues a single answer, as the second question must not follow a No.
        for (Button answer : c.answers) dialogs.expect(Kind::Question, answer);
        w.ShowListPage(w.lst_Companies);
        select(w.lst_Companies, "Alfa");
        w.List_KeyDown(w.lst_Companies, 46, 0);
        EXPECT_EQ(companies(), c.deleted ? 0 : 1);
        // No has to be the default on both questions, so that pressing Enter without reading keeps
        // the company.
        for (const auto& asked : dialogs.seen()) EXPECT_EQ(asked.defaultButton, Button::No);
    }
    // A mailing and a template, by menu and by key: one question with what goes with it.
    const auto members = [&] { return scalar("Select count(*) from RelationContactsAndMailing"); };
    // Mailings are counted without a condition because deleting one removes its row. A deleted
    // template keeps its row with the Deleted flag set, hence the condition in the next count.
    const auto mailings = [&] { return scalar("Select count(*) from Mailing_Definition"); };
    const auto templates = [&] { return scalar("Select count(*) from Template_Definition where not deleted"); };
    struct Delete {
        const char* what;
        QListWidget* frmData::*list;
        const char* item;
        const char* menuKey;  // nullptr: the Delete key
        QString question;
        Button answer;
        qint64 mailingsAfter, membersAfter, templatesAfter;
    };
    // "News" has Bert as its one member, so the question announces 1.
    const QString newsQuestion = "Delete mailing\r\n" + LoadResString(134) + ": 1";
    // Two mailings print "Letter" at first, but "News" is deleted before the template is reached.
    // Only "Also letter" is left to go with it, so the number is 1 and not 2.
    const QString letterQuestion = "Delete template\r\n" + LoadResString(369) + ": 1";
    // Each case starts from what the one before left. Mailings run 2, 1, 1, 0: "News" goes with
    // the second case, "Also letter" with the template. Members run 1, 0, 0, 0, as Bert's
    // membership goes with "News", and templates 1, 1, 1, 0.
    for (const Delete& d :
         {Delete{"mailing menu no", &frmData::lst_Mailingen, "News", "DeleteMailing", newsQuestion, Button::No, 2, 1,
                 1},
          Delete{"mailing key yes", &frmData::lst_Mailingen, "News", nullptr, newsQuestion, Button::Yes, 1, 0, 1},
          Delete{"template key no", &frmData::lst_Templates, "Letter", nullptr, letterQuestion, Button::No, 1, 0, 1},
          Delete{"template menu yes", &frmData::lst_Templates, "Letter", "DeleteTemplate", letterQuestion, Button::Yes,
                 0, 0, 0}}) {
        SCOPED_TRACE(d.what);
        QListWidget* list = w.*d.list;
        w.ShowListPage(list);
        select(list, d.item);
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Question, d.answer);
        if (d.menuKey) {
            MenuUser menus;
            menus.choose = d.menuKey;
            QTest::mouseClick(list->viewport(), Qt::RightButton, {}, QPoint(5, 5));
        } else {
            w.List_KeyDown(list, 46, 0);
        }
        ASSERT_EQ(dialogs.seen().size(), 1u);
        // Only the beginning is compared, so the question may go on after the number.
        EXPECT_TRUE(dialogs.seen()[0].text.startsWith(d.question)) << dialogs.seen()[0].text.toStdString();
        EXPECT_EQ(dialogs.seen()[0].defaultButton, Button::No);
        EXPECT_EQ(mailings(), d.mailingsAfter);
        EXPECT_EQ(members(), d.membersAfter);
        EXPECT_EQ(templates(), d.templatesAfter);
        // The item must leave the list on Yes and stay on No, which ties what the user sees to the
        // stored rows counted above.
        EXPECT_EQ(list->findItems(d.item, Qt::MatchExactly).isEmpty(), d.answer == Button::Yes);
    }
}

TEST_P(DataCommandsTest, ToolbarMenusDropBelowTheirButtonsAndRunTheirItems) {
    frmData& w = openIn(kOwn);
    auto* toolbar = w.findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    // Gives the button's position counted from 1, as RunToolbarButton expects it. 0 means that no
    // action carries the key.
    auto index = [&](const char* key) {
        const QList<QAction*> actions = toolbar->actions();
        for (int i = 0; i < actions.size(); ++i) {
            if (actions[i]->data().toString() == key) return i + 1;
        }
        return 0;
    };
    // The lower left corner of the button in window coordinates, where its menu should open. The
    // key must belong to a button on the toolbar.
    auto below = [&](const char* key) {
        QWidget* button = nullptr;
        for (QAction* action : toolbar->actions()) {
            if (action->data().toString() == key) button = toolbar->widgetForAction(action);
        }
        return button->mapTo(&w, QPoint(0, button->height()));
    };
    {
        MenuUser menus;
        menus.choose = "Templates";
        menus.shot = "datawindow_ListsMenu";
        w.RunToolbarButton(index("Lists"));
        EXPECT_EQ(menus.shown, w.ListsMenu);
        EXPECT_EQ(menus.defaultKey, "Companies");
        EXPECT_EQ(menus.at, below("Lists"));
        // Choosing "Templates" has to swap the pages: the new list is visible and the companies
        // list, the menu's default, is hidden.
        EXPECT_TRUE(w.lst_Templates->isVisible());
        EXPECT_FALSE(w.lst_Companies->isVisible());
    }
    {
        // The about box stays until it is closed.
        MenuUser menus;
        menus.choose = "Info";
        addin::testing::ScriptedModal modal;
        // Starts at -1 so that the 0 expected below can only come from the dialog's timer.
        int interval = -1;
        modal.then([&](QDialog& d) {
            interval = dynamic_cast<addin::frmSplash&>(d).Timer1->interval();
            d.hide();
        });
        w.RunToolbarButton(index("Help"));
        EXPECT_EQ(menus.defaultKey, "HelpIndex");
        EXPECT_EQ(interval, 0);
    }
    // The options run the windows registered for them; a maintenance that changed data
    // closes this window when the menu returns.
    QStringList ran;
    bool changed = false;
    // The callbacks stand in the order maintenance, settings, superuser. They hold references to
    // ran and changed, so they are taken out again before these locals go.
    addin::setDataWindowOptions({[&](frmData&) {
                                     ran << "maintenance";
                                     return changed;
                                 },
                                 [&](frmData&) {
                                     ran << "settings";
                                     return false;
                                 },
                                 [&](frmData&) { ran << "superuser"; }});
    struct Case {
        const char* key;
        bool changes;
        bool closes;
    };
    // The case that closes the window comes last, as the others need it open. Maintenance runs
    // twice to show that its return value, not the choice of the item, closes the window.
    for (const Case& c : {Case{"Settings", false, false}, Case{"Data maintenance", false, false},
                          Case{"Data maintenance", true, true}}) {
        SCOPED_TRACE(c.key);
        changed = c.changes;
        MenuUser menus;
        menus.choose = c.key;
        w.RunToolbarButton(index("Options"));
        EXPECT_EQ(menus.defaultKey, "Data maintenance");
        EXPECT_EQ(w.isVisible(), !c.closes);
    }
    addin::setDataWindowOptions({});
    window_ = nullptr;  // closed: the test's instance is no default one and stays to be freed
    // The entries show that each menu key reached its own callback, in the order chosen, and that
    // the superuser one was not called.
    EXPECT_EQ(ran, (QStringList{"settings", "maintenance", "maintenance"}));
    delete &w;
}

// A restore under the window gives every row its lists show a new id; closing then stores
// the current records (which followed their rows), never the lists' stale ids. The
// maintenance window's modal show ends by activating this window again, as a user's
// closing of it does: that activation must not select from the stale lists either.
TEST_P(DataCommandsTest, ClosingAfterARestoreStoresTheRenumberedRecords) {
    frmData& w = openIn(kOwn);
    select(w.lst_Companies, "Alfa");
    ASSERT_EQ(publieken().CurrentCompany->lng_Company_Id(), alfa_);
    // Taken before the renumbering, as the later checks expect this id plus 100. It must not be 0,
    // which would mean that there is no current contact to follow.
    const qint32 contact = publieken().CurrentContact->Contact_Id();
    ASSERT_NE(contact, 0);
    auto* toolbar = w.findChild<QToolBar*>("Toolbar1");
    ASSERT_NE(toolbar, nullptr);
    int options = 0;
    for (int i = 0; i < toolbar->actions().size(); ++i)
        if (toolbar->actions()[i]->data().toString() == "Options") options = i + 1;
    addin::setDataWindowOptions(
        {[&](frmData&) {
             // What a restore does: new ids, the current records following.
             exec("Update Companies set Company_Id = Company_Id + 100");
             exec("Update Contacts set Contact_Id = Contact_Id + 100");
             // The links move with the rows at both ends; otherwise Anna and Alfa would no longer
             // be connected under their new numbers.
             exec(
                 "Update RelationContactsAndCompanies set Contact_Id = Contact_Id + 100, "
                 "Company_Id = Company_Id + 100");
             // Pairs of old and new id, contacts first and then companies. The current records are
             // renumbered before the activation below, so they already hold the new ids when the
             // window wakes.
             addin::records::FollowRenumbering({{anna_, anna_ + 100}, {bert_, bert_ + 100}}, {{alfa_, alfa_ + 100}});
             // The modal runner activates the opener once the window goes.
             w.Activate();
             // Reports changed data, which makes the window close as soon as the menu returns.
             return true;
         },
         {},
         {}});
    MenuUser menus;
    menus.choose = "Data maintenance";
    w.RunToolbarButton(options);
    addin::setDataWindowOptions({});
    EXPECT_FALSE(w.isVisible());
    window_ = nullptr;  // closed: the test's instance is no default one and stays to be freed
    // The records in memory are checked first and the stored values after them, so a failure shows
    // whether the renumbering or the storing on closing went wrong.
    EXPECT_EQ(publieken().CurrentCompany->lng_Company_Id(), alfa_ + 100);
    EXPECT_EQ(publieken().CurrentContact->Contact_Id(), contact + 100);
    EXPECT_EQ(activeValue("ACTIVE_COMPANY_ID"), QString::number(alfa_ + 100));
    EXPECT_EQ(activeValue("ACTIVE_CONTACT_ID"), QString::number(contact + 100));
    delete &w;
}

// Runs the whole suite once for each backend in the list, with the backend's name in the test
// name.
INSTANTIATE_TEST_SUITE_P(Backends, DataCommandsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
