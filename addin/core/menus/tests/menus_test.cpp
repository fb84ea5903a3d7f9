/*
 * Checks how rows of the Menus table become popup menus and toolbars, and how the popup model
 * behaves by itself. The database tests add rows or use the seeded ones, set the global state
 * (user, locale, superuser), call a builder and compare the resulting items, actions or pictures.
 * The model tests at the end of the popup part need no database: they fill a PopupMenu by hand,
 * and a runner stands in for the user's choice. Global state, the registry settings and the
 * installed runner outlive a single call, so each test sets what it depends on.
 */
#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/image_list.h"
#include "addin/core/menus/menus.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/testsupport/test_env.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <gtest/gtest.h>

using addin::PopupMenu;
using addin::publieken;
using platform::ado::Connection;

namespace {

// Gives each test a database and a fresh global state that points to it, with user 5 as the
// current data set.
class MenusBuildTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base's SetUp only leaves that function, so without this test the lines
        // below would go on and use the connection.
        if (IsSkipped()) return;
        addin::resetState();
        // The deleter does nothing because the fixture keeps ownership: the state only borrows the
        // connection, and dropping the pointer must not delete it.
        publieken().AdoConnection = std::shared_ptr<Connection>(&connection(), [](Connection*) {});
        publieken().CurrentUserId = 5;
    }
    void TearDown() override {
        // Goes before the base's TearDown, so that the state is reset while the connection it
        // borrows is still the fixture's.
        addin::resetState();
        DatabaseTest::TearDown();
    }
    // The arg calls follow the numbered places in the SQL, not the parameter order: type comes
    // second here but fills %7, the MenuType column. SideBar and Checked are False in every row
    // added this way.
    void addRow(const QString& menu, int type, int resource, const QString& literal, int picture, int order,
                const QString& key, bool superuserOnly = false, const QString& tip = {}) {
        connection().execute(QString("Insert into Menus (MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,"
                                     "SideBar,MenuType,Superuser_Only,ButtonTip,Checked) Values('%1',%2,'%3',%4,%5,"
                                     "'%6',False,%7,%8,'%9',False)")
                                 .arg(menu)
                                 .arg(resource)
                                 .arg(literal)
                                 .arg(picture)
                                 .arg(order)
                                 .arg(key)
                                 .arg(type)
                                 .arg(superuserOnly ? "True" : "False")
                                 .arg(tip),
                             nullptr, -1);
    }
    // "caption[key]" per item, sub-items indented by their level.
    static QStringList items(const PopupMenu& popup) {
        QStringList out;
        for (int i = 1; i <= popup.count(); ++i) {
            // A sub-item at level 1 gets two spaces in front, as in "  Then Edit contact[Sub]", so
            // one string list checks nesting, captions and keys together.
            out << QString(popup.level(i) * 2, ' ') + popup.caption(i) + "[" + popup.key(i) + "]";
        }
        return out;
    }
};

}  // namespace

TEST_P(MenusBuildTest, PopupItemsFromTheRows) {
    // Rows of every kind in one menu of our own.
    addRow("ProbeMenu", 1, 0, "Orphan", 3, 10, "Orphan");  // a sub-item before any parent: top level
    // Type 2 trims its literal and puts the resource text straight behind it, giving "ListsExecute
    // mailing"; its tag is dropped, hence the empty key. The type 1 row after it becomes its
    // sub-item, with a space between the two texts.
    addRow("ProbeMenu", 2, 266, "  Lists ", -1, 20, "ignored");
    addRow("ProbeMenu", 1, 214, "Then", 4, 30, "Sub");
    // A type the builder does not know adds no item, so this row appears in none of the expected
    // lists.
    addRow("ProbeMenu", 7, 0, "Unknown kind", 0, 40, "Unknown");
    // For type 0 the resource text takes the place of the literal, which is why the Dutch case
    // shows "Geschiedenis". The last argument hides the row unless IsSuperuser is set.
    addRow("ProbeMenu", 0, 227, "History", 2, 50, "Geschiedenis", true);
    addRow("TemplateFields_9_Menu", 0, 227, "History", 2, 10, "stored key");

    const struct {
        const char* name;
        const char* menu;
        bool superuser;
        const char* locale;
        QStringList expected;
    } cases[] = {
        {"not a system manager", "ProbeMenu", false, "0409",
         {"Orphan[Orphan]", "ListsExecute mailing[]", "  Then Edit contact[Sub]"}},
        {"system manager", "ProbeMenu", true, "0409",
         {"Orphan[Orphan]", "ListsExecute mailing[]", "  Then Edit contact[Sub]", "History[Geschiedenis]"}},
        {"Dutch", "ProbeMenu", true, "0413",
         {"Orphan[Orphan]", "ListsMailing uitvoeren[]", "  Then Contactpersoon bewerken[Sub]",
          "Geschiedenis[Geschiedenis]"}},
        {"template fields: the caption is the key", "TemplateFields_9_Menu", false, "0409", {"History[History]"}},
        {"seeded options menu hides corporate settings", "OptionsMenu", false, "0409",
         {"Data maintenance[Data maintenance]", "Personal settings[Settings]"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        publieken().IsSuperuser = c.superuser;
        publieken().LocaleId = c.locale;
        PopupMenu popup;
        QWidget owner;
        addin::BuildPopupMenu(popup, &owner, c.menu, false, false);
        EXPECT_EQ(items(popup), c.expected);
        EXPECT_EQ(popup.owner(), &owner);
        // The build must leave the shared recordset closed, whichever rows it kept or left out.
        EXPECT_FALSE(publieken().SharedRecordset->isOpen());
    }
}

TEST_P(MenusBuildTest, MainMenuWithItsSideBarAndAnUnknownMenu) {
    publieken().LocaleId = "0409";
    QWidget owner;
    auto* bar = new QLabel(&owner);
    // The builder finds the box to paint by this object name; the fixed width leaves the height
    // free for the build to set.
    bar->setObjectName("picSideBar");
    bar->setFixedWidth(20);
    PopupMenu popup;
    addin::BuildPopupMenu(popup, &owner, "MainMenu");
    // Nine items in all: the five top-level ones and the four in the sub-menu that are counted
    // separately below.
    ASSERT_EQ(popup.count(), 9);
    EXPECT_EQ(popup.caption(2), "Execute mailing");
    EXPECT_EQ(popup.parent(popup.find("Fax")), popup.find("Versturen"));
    EXPECT_TRUE(popup.sideBar(1));
    EXPECT_FALSE(popup.sideBar(popup.find("Fax")));
    // Sub-items open in a menu of their own, so only level 0 adds to the length of the bar. The
    // sum must equal the bar's height exactly, or the picture would not line up with the items
    // beside it.
    int topLevelHeight = 0;
    for (int i = 1; i <= popup.count(); ++i) {
        if (popup.level(i) == 0) topLevelHeight += popup.height(i);
    }
    EXPECT_GT(topLevelHeight, 0);
    EXPECT_EQ(bar->height(), topLevelHeight);
    EXPECT_FALSE(bar->pixmap().isNull());

    // The menu as shown: sub-items in a sub-menu, pictures from the image list.
    std::unique_ptr<QMenu> menu(popup.createMenu());
    ASSERT_EQ(menu->actions().size(), 5);
    // The actions count from 0 while the model counts from 1, so this is the fourth top-level
    // entry. Its sub-menu hangs on the action.
    QMenu* send = menu->actions()[3]->menu();
    ASSERT_NE(send, nullptr);
    EXPECT_EQ(send->actions().size(), 4);
    EXPECT_FALSE(menu->actions()[0]->icon().isNull());

    // Must stand before the build, which reports a menu without rows in an information message;
    // the script expects exactly that kind.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Information);
    PopupMenu missing;
    addin::BuildPopupMenu(missing, &owner, "NoSuchMenu", true, false);
    EXPECT_EQ(missing.count(), 0);
    EXPECT_EQ(dialogs.seen()[0].text, "Menu: NoSuchMenu not present, please warn system mananger!");

    // Every row filtered out: a side bar of height 0, no failure.
    addRow("ManagersOnly", 0, 0, "Secret", 1, 10, "Secret", true);
    PopupMenu filtered;
    addin::BuildPopupMenu(filtered, &owner, "ManagersOnly", true, false);
    EXPECT_EQ(filtered.count(), 0);
    // The same box got the main menu's height earlier in this test, so a build that leaves no
    // items has to bring it down to 0.
    EXPECT_EQ(bar->height(), 0);
}

TEST_P(MenusBuildTest, ActionAvailabilityFollowsContactAndCompany) {
    publieken().LocaleId = "0409";
    // The order of these keys is the order of the words in each expected string: the fourth word,
    // for example, tells what became of Fax.
    const QString keys[] = {"Maak document", "Maak mailing", "Geschiedenis", "Fax", "Email", "EmailAttm"};
    // What became of each key: "-" removed, "grey", "on", or "on:text".
    const auto state = [&](const PopupMenu& popup) {
        QStringList out;
        for (const QString& key : keys) {
            const int i = popup.find(key);
            // Greyed is tested before the text, so a disabled item reads "grey" even if it carries
            // a number or an address.
            out << (i == 0 ? "-" : !popup.enabled(i) ? "grey" : popup.text(i).isEmpty() ? "on" : "on:" + popup.text(i));
        }
        return out.join(' ');
    };
    struct Case {
        const char* name;
        qint32 contactId;
        QString email;
        QString fax;
        qint32 companyId;
        QString companyFax;
        bool history;
        QString faxInstalled;
        bool grey;
        bool companyStored;
        const char* expected;
    };
    // The contact's fax number comes before the company's, which serves only when the contact has
    // none: contact 3 without a fax and company 4 with "020-2" give "on:020-2". The e-mail items
    // depend on the contact's address alone. Without a stored company, documents and mailing go in
    // remove mode but stay on in grey mode.
    const Case cases[] = {
        {"nothing current, remove", 0, {}, {}, 0, {}, true, "Yes", false, true, "- - - - - -"},
        {"nothing current, grey", 0, {}, {}, 0, {}, true, "Yes", true, true, "grey grey grey grey grey grey"},
        {"contact with e-mail and fax", 3, "a@b.nl", "010-1", 0, {}, true, "Yes", false, true,
         "on on on on:010-1 on:a@b.nl on:a@b.nl"},
        {"contact without either; company fax", 3, {}, {}, 4, "020-2", true, "Yes", false, true,
         "on on on on:020-2 - -"},
        {"no fax anywhere, grey", 3, "a@b.nl", {}, 4, {}, false, "Yes", true, true,
         "on on grey grey on:a@b.nl on:a@b.nl"},
        {"fax setting No", 3, "a@b.nl", "010-1", 0, {}, true, "No", false, true, "on on on - on:a@b.nl on:a@b.nl"},
        {"no undeleted company, remove", 3, {}, {}, 0, {}, true, "Yes", false, false, "- - on - - -"},
        {"no undeleted company, grey keeps documents", 3, {}, {}, 0, {}, true, "Yes", true, false,
         "on on on grey grey grey"},
        {"company alone", 0, {}, {}, 4, "020-2", true, "No", false, true, "on on on on:020-2 - -"},
        {"company alone without fax or history", 0, {}, {}, 4, {}, false, "Yes", true, true,
         "on on grey grey grey grey"},
    };
    QWidget owner;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        connection().execute("Delete from Companies", nullptr, -1);
        if (c.companyStored) {
            // The row has Company_Id 0 whatever id the case gives its company object, so
            // companyStored varies only whether an undeleted company exists. User 5 is the data
            // set the fixture chose.
            connection().execute("Insert into Companies (Company_Id, User_Id, Bedrijfsnaam, Deleted) Values(0, 5, "
                                 "'Acme', False)",
                                 nullptr, -1);
        }
        addin::modRegistry().FaxInstalled = c.faxInstalled;
        addin::records::Duruduz contact;
        contact.setContact_Id(c.contactId);
        contact.setStrEmail(c.email);
        contact.setStrFax(c.fax);
        addin::records::Company company;
        company.setLng_Company_Id(c.companyId);
        company.setStrFaxNummer(c.companyFax);
        company.setBlnDocumentHistory(c.history);
        // Built anew for each case, since the update may remove items and the next case needs all
        // six keys again.
        PopupMenu popup;
        addin::BuildPopupMenu(popup, &owner, "MainMenu", false, false);
        addin::UpdateActionAvailability(contact, company, popup, c.grey);
        EXPECT_EQ(state(popup), c.expected);
        // Applied again on the next activation: nothing else goes, nothing fails.
        const int before = popup.count();
        // In remove mode this second call meets keys that are already gone, and find answers 0 for
        // them; it must not take another item instead.
        addin::UpdateActionAvailability(contact, company, popup, c.grey);
        EXPECT_EQ(state(popup), c.expected);
        EXPECT_EQ(popup.count(), before);
        // The print item belongs to none of the six keys, so it has to survive every case.
        EXPECT_NE(popup.find("Printer"), 0);
    }
}

TEST_P(MenusBuildTest, ToolbarButtonsFromTheRows) {
    publieken().LocaleId = "0409";
    addRow("ProbeToolBar", 0, 0, "Round one", 2, 10, "RoundOne", false, "Stored tip");
    addRow("ProbeToolBar", 1, 0, "", -1, 20, "");
    addRow("ProbeToolBar", 5, 214, "", 40, 30, "Drop");  // no such picture: none
    addRow("ProbeToolBar", 9, 227, "", 3, 40, "Odd");    // unknown style: a button

    const struct {
        qint32 user;
        // The index of the button that starts pressed: 0, personal, for an ordinary user and 1,
        // corporate, for user -1. The other of the two is then 1 - pressed.
        int pressed;
    } dataCases[] = {{5, 0}, {-1, 1}};
    for (const auto& c : dataCases) {
        publieken().CurrentUserId = c.user;
        QWidget window;
        auto* host = new QWidget(&window);
        // Starts as a child of the window so that the parent check below proves the builder moved
        // it into the host.
        QToolBar* toolbar = new QToolBar(&window);
        addin::BuildToolbar("DataToolBar", toolbar, host);
        EXPECT_EQ(toolbar->parentWidget(), host);
        EXPECT_EQ(toolbar->objectName(), "Toolbar1");
        const QList<QAction*> actions = toolbar->actions();
        ASSERT_EQ(actions.size(), 8);
        EXPECT_TRUE(actions[2]->isSeparator());
        EXPECT_EQ(actions[0]->text(), "Personal");
        EXPECT_EQ(actions[1]->text(), "Corporate mode");
        EXPECT_TRUE(actions[c.pressed]->isChecked());
        EXPECT_FALSE(actions[1 - c.pressed]->isChecked());
        // The two data-set buttons are one group: pressing one releases the other.
        actions[1 - c.pressed]->trigger();
        EXPECT_FALSE(actions[c.pressed]->isChecked());
        EXPECT_EQ(actions[0]->icon().pixmap(16).toImage(), addin::toolbarStrip().image(0).toImage());
    }

    QWidget window;
    QToolBar* toolbar = new QToolBar(&window);
    addin::BuildToolbar("ProbeToolBar", toolbar, nullptr);
    const QList<QAction*> actions = toolbar->actions();
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0]->text(), "Round one");
    EXPECT_EQ(actions[0]->toolTip(), "Stored tip");
    EXPECT_EQ(actions[0]->data().toString(), "RoundOne");
    EXPECT_TRUE(actions[1]->isSeparator());
    EXPECT_EQ(actions[2]->text(), "Edit contact");
    EXPECT_TRUE(actions[2]->icon().isNull());
    // The drop-down arrow is a property of the button, not of the action, so the button the
    // toolbar made for the action has to be fetched.
    auto* drop = qobject_cast<QToolButton*>(toolbar->widgetForAction(actions[2]));
    ASSERT_NE(drop, nullptr);
    EXPECT_EQ(drop->popupMode(), QToolButton::MenuButtonPopup);
    EXPECT_EQ(actions[3]->text(), "History");
    EXPECT_FALSE(actions[3]->isCheckable());

    // A toolbar without rows is empty, with no message.
    QToolBar empty;
    addin::BuildToolbar("NoSuchToolBar", &empty, nullptr);
    EXPECT_TRUE(empty.actions().isEmpty());
}

// Runs every MenusBuildTest once per database backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, MenusBuildTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

TEST(PopupMenuModel, RemovingAnItemTakesItsSubItemsAndRenumbers) {
    PopupMenu popup;
    popup.add("Send", 0, 3, "Send");
    popup.add("Fax", 1, 4, "Fax");
    popup.add("E-mail", 1, 5, "Email");
    popup.add("History", 0, 2, "History");
    popup.add("Late child", 4, -1, "Late");
    // 99 is no item at this point, so the new one becomes top-level; the answer 6 shows that it
    // was added all the same.
    EXPECT_EQ(popup.add("Bad parent", 99), 6);
    EXPECT_EQ(popup.parent(6), 0);
    // Fax was item 2, so E-mail moves from 3 to 2, History from 4 to 3 and the late child from 5
    // to 4. The child's stored parent must move along from 4 to 3, or it would point at itself.
    popup.remove(popup.find("Fax"));
    EXPECT_EQ(popup.find("Email"), 2);
    EXPECT_EQ(popup.parent(popup.find("Late")), popup.find("History"));
    // Takes Send and its remaining sub-item E-mail. Of the five items, History, its child and the
    // item with the bad parent are left.
    popup.remove(1);
    EXPECT_EQ(popup.count(), 3);
    EXPECT_EQ(popup.find("Email"), 0);
    EXPECT_EQ(popup.level(popup.find("Late")), 1);
    popup.remove(0);
    popup.remove(42);
    EXPECT_EQ(popup.count(), 3);
}

// The windows dressed by tag, as a user sees them; the pictures are written to
// $TARN_PNG_DIR when it is set (for looking at them), else to the scratch folder.
TEST_P(MenusBuildTest, DressedWindowsShowTheirMenuSideBarAndToolbar) {
    // SetupForm reaches the menu and toolbar builders only through this registration, so it must
    // come first.
    addin::registerMenuBuilders();
    const QString folder = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
    for (const char* locale : {"0409", "0413"}) {
        SCOPED_TRACE(locale);
        publieken().LocaleId = locale;
        QWidget menuWindow;
        menuWindow.setProperty("Tag", "HOOFDMENU");
        auto* bar = new QLabel(&menuWindow);
        bar->setObjectName("picSideBar");
        bar->setFixedWidth(21);
        bar->setFont(QFont("DejaVu Sans", 7, QFont::Bold));  // the picture box as the menu window sets it
        PopupMenu popup;
        addin::SetupForm(&menuWindow, {&popup});
        ASSERT_EQ(popup.count(), 9);
        std::unique_ptr<QMenu> menu(popup.createMenu());
        // Opens the menu without waiting for a choice, unlike exec, which would block the test.
        // The events must then run so that the menu is laid out and painted before the grab.
        menu->popup(QPoint(0, 0));
        QApplication::processEvents();
        const QImage shown = menu->grab().toImage();
        menu->hide();
        EXPECT_TRUE(shown.save(folder + "/MainMenu_" + locale + ".png"));
        // The side bar runs along the left edge beside the top-level items: orange to
        // magenta (red stays full), neither grey nor white.
        int barRows = 0;
        for (int y = 0; y < shown.height(); ++y) {
            const QColor c(shown.pixel(1, y));
            // Green falls from 128 to 0 while blue climbs from 0 to 255, so they meet about a
            // third of the way up. Rows near that point differ by 60 or less and do not count,
            // roughly 31 in 100, which is why the check below asks for just over half the height.
            if (c.red() > 230 && qAbs(c.green() - c.blue()) > 60) ++barRows;
        }
        EXPECT_GT(barRows, shown.height() / 2);

        QWidget dataWindow;
        dataWindow.setProperty("Tag", "START");
        dataWindow.resize(520, 60);
        auto* host = new QWidget(&dataWindow);
        host->setObjectName("picToolbar");
        host->setGeometry(0, 0, 520, 60);
        // The slots hold plain pointers; the vector of unique_ptr owns the menus and keeps them
        // alive through SetupForm and the painting.
        addin::PopupSlots popupSlots{};
        std::vector<std::unique_ptr<PopupMenu>> popups;
        for (auto& slot : popupSlots) {
            popups.push_back(std::make_unique<PopupMenu>());
            slot = popups.back().get();
        }
        addin::SetupForm(&dataWindow, popupSlots);
        auto* toolbar = dataWindow.findChild<QToolBar*>("Toolbar1");
        ASSERT_NE(toolbar, nullptr);
        EXPECT_EQ(toolbar->parentWidget(), host);
        EXPECT_EQ(toolbar->actions()[0]->text(), QString(locale) == "0413" ? "Persoonlijk" : "Personal");
        dataWindow.show();
        QApplication::processEvents();
        EXPECT_TRUE(dataWindow.grab().save(folder + "/DataToolBar_" + locale + ".png"));
    }
}

TEST(PopupMenuShow, TheChosenItemClicksBeforeTheShowReturnsAndUnofferedItemsNever) {
    addin::PopupMenu menu;
    const int open = menu.add("Open", 0, -1, "Open");
    const int grey = menu.add("Grey", 0, -1, "Grey", false);
    const int send = menu.add("Send", 0, -1, "Send");
    const int fax = menu.add("Fax", send, -1, "Fax");
    QStringList clicked;
    QObject::connect(&menu, &addin::PopupMenu::clicked, [&](const QString& key) { clicked << key; });
    QPoint shownAt;
    int shownDefault = -1;
    int choice = 0;
    // The runner serves every popup menu and refers to locals of this test, so the previous one
    // must be put back before they go out of scope. Only non-fatal checks stand in between, so the
    // last line is reached even when one fails.
    auto previous = addin::PopupMenu::setRunner([&](addin::PopupMenu&, QPoint point, int defaultIndex) {
        shownAt = point;
        shownDefault = defaultIndex;
        return choice;
    });
    struct Case {
        int choice;
        int answered;
        const char* key;  // nullptr: no click
    };
    // Besides two valid choices, the runner answers a disabled item, an item that only opens a
    // sub-menu, a dismissal and an index outside the menu. showAt must turn each of these four
    // into 0 without a click.
    for (const Case& c : {Case{open, open, "Open"}, Case{fax, fax, "Fax"}, Case{grey, 0, nullptr},
                          Case{send, 0, nullptr}, Case{0, 0, nullptr}, Case{99, 0, nullptr}}) {
        SCOPED_TRACE(c.choice);
        clicked.clear();
        choice = c.choice;
        // This menu has no owner, so the point counts as screen pixels and reaches the runner
        // unchanged.
        EXPECT_EQ(menu.showAt(12, 34, open), c.answered);
        EXPECT_EQ(clicked, c.key ? QStringList{c.key} : QStringList{});
        EXPECT_EQ(shownAt, QPoint(12, 34));
        EXPECT_EQ(shownDefault, open);
    }
    addin::PopupMenu::setRunner(std::move(previous));
}
