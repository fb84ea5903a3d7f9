/*
 * Drives the main data window on the database backends of the suite and checks what it leaves
 * behind in its lists, captions, message boxes, tables and registry values. A test first seeds
 * rows and registry values, because open() builds the window from them, then acts through list
 * rows, toolbar names or direct timer calls, and reads the result back with SQL. The fixture keeps
 * the window in window_, while publieken() holds the current user, company and contact that the
 * window and the test both use. A test that deletes or closes the window therefore also sets
 * window_ to null. One test starts a second process on the same database to act as another user.
 */
#include "addin/core/db/database.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/windows/maindata/data_window.h"
#include "addin/windows/maindata/tests/window_fixture.h"
#include "addin/windows/base/testing/scripted_modal.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QDir>
#include <QProcess>
#include <QTimer>
#include <functional>
#include <QUuid>
#include <QtTest/QTest>

using addin::frmData;
using addin::publieken;
using platform::dialogs::Button;
using platform::dialogs::Kind;
namespace reg = platform::registry;

namespace {

using maindata_testing::kOwn;
using namespace maindata_testing;

using DataWindowTest = maindata_testing::DataWindowTest;

// A missing value must behave like "No": the corporate set with user id -1, caption 336 and
// polling. Only "Yes" keeps the user's own id, with caption 335 and no polling.
TEST_P(DataWindowTest, StoredWorkModeChoosesTheDataSetCaptionAndPolling) {
    struct Case {
        const char* stored;  // nullptr: no value stored
        qint32 userId;
        int captionId;
        bool polling;
    };
    for (const Case& c : {Case{"No", -1, 336, true}, Case{"Yes", kOwn, 335, false}, Case{nullptr, -1, 336, true}}) {
        SCOPED_TRACE(c.stored ? c.stored : "missing");
        // Without this the third case would still find the "Yes" stored by the second one and
        // never test a missing value.
        reg::Key::remove(reg::Root::CurrentUser, kActive);
        if (c.stored) setActiveValue("Personal_Work_Mode", c.stored);
        // Each pass starts from the personal id, so a -1 afterwards can only have been set while
        // the window opened.
        publieken().CurrentUserId = kOwn;
        frmData& w = open();
        EXPECT_EQ(publieken().CurrentUserId, c.userId);
        EXPECT_EQ(w.windowTitle(), "jan / " + addin::LoadResString(c.captionId));
        EXPECT_EQ(w.Tmr_Message->isActive(), c.polling);
        if (c.polling) {
            EXPECT_EQ(w.Tmr_Message->interval(), 2000);
        }
        // Opening marks user 5 as connected in both sets, which is how other users' windows know
        // whom to notify.
        EXPECT_EQ(scalar("Select count(*) from User_Definition where User_Id = 5 and Connected = true"), 1);
        // The old window has to go before the next pass, so that open() builds a new one from the
        // next stored value.
        delete window_;
        window_ = nullptr;
    }
}

TEST_P(DataWindowTest, CompanyChainMakesTheContactPersonCurrentAndStoresOnlyAChange) {
    setActiveValue("Personal_Work_Mode", "Yes");
    const qint32 anna = contact("Anna O'Hara", kOwn);
    const qint32 bert = contact("Bert \xC2\xBB Bos", kOwn);
    const qint32 gone = contact("Gone Person", kOwn);
    // Linked person stored; stored person no longer linked; no links at all.
    const qint32 linked = company("Alfa", kOwn, bert);
    const qint32 unlinked = company("Beta", kOwn, gone);
    const qint32 empty = company("Gamma", kOwn, anna);
    link(anna, linked);
    link(bert, linked);
    link(anna, unlinked);
    link(bert, unlinked);

    frmData& w = open();
    EXPECT_EQ(texts(w.lst_Companies), (QStringList{"Alfa", "Beta", "Gamma"}));
    struct Case {
        int row;
        qint32 companyId;
        qint32 current;
        QString selected;
    };
    // Alfa stores Bert, who is linked, so he stays. Beta stores Gone Person, who is not linked, so
    // the first linked contact, Anna, replaces that id in the row. Gamma stores Anna but has no
    // links at all, so both the current contact and the stored id become 0.
    for (const Case& c : {Case{0, linked, bert, QString::fromUtf8("Bert \xC2\xBB Bos")},
                          Case{1, unlinked, anna, "Anna O'Hara"}, Case{2, empty, 0, QString()}}) {
        SCOPED_TRACE(c.row);
        // The checks follow without an event loop in between, so selecting a row must load the
        // contacts, pick one and write the change before this call returns.
        w.lst_Companies->setCurrentRow(c.row);
        EXPECT_EQ(publieken().CurrentCompany->lng_Company_Id(), c.companyId);
        EXPECT_EQ(publieken().CurrentContact->Contact_Id(), c.current);
        EXPECT_EQ(scalar("Select Contact_Id from Companies where Company_Id = " + QString::number(c.companyId)),
                  c.current);
        EXPECT_EQ(selectedText(w.lst_Company_Contacts), c.selected);
        // For the company without links the test expects nothing about the selection in the full
        // contact list.
        if (c.current) {
            EXPECT_EQ(selectedText(w.lst_Contacts), c.selected);
        }
    }
    // Choosing another linked contact makes it the company's person.
    w.lst_Companies->setCurrentRow(0);
    // This is a real change of row: going back to Alfa has selected Bert again, who is on row 1.
    w.lst_Company_Contacts->setCurrentRow(0);
    EXPECT_EQ(publieken().CurrentContact->Contact_Id(), anna);
    EXPECT_EQ(scalar("Select Contact_Id from Companies where Company_Id = " + QString::number(linked)), anna);
}

// The same unlinked id that the personal set would replace has to survive here. The window still
// makes Anna, and then Bert, the current contact in memory, while the company row keeps 999.
TEST_P(DataWindowTest, ACorporateUserWhoMayNotChangeDataBrowsesWithoutWriting) {
    const qint32 anna = contact("Anna", -1);
    const qint32 bert = contact("Bert", -1);
    // 999 belongs to neither linked contact, so any write of the chosen person would show as a
    // changed number.
    const qint32 alfa = company("Alfa", -1, 999);
    link(anna, alfa);
    link(bert, alfa);
    setActiveValue("Personal_Work_Mode", "No");
    publieken().IsSuperuser = false;
    frmData& w = open();
    EXPECT_EQ(publieken().CurrentContact->Contact_Id(), anna);
    w.lst_Company_Contacts->setCurrentRow(1);
    EXPECT_EQ(publieken().CurrentContact->Contact_Id(), bert);
    w.Unload();  // closing stores the selection in the registry, not in the row
    // The fixture must not hold on to a window that has been unloaded.
    window_ = nullptr;
    EXPECT_EQ(scalar("Select Contact_Id from Companies where Company_Id = " + QString::number(alfa)), 999);
    EXPECT_EQ(activeValue("ACTIVE_CONTACT_ID"), QString::number(bert));
    EXPECT_EQ(activeValue("ACTIVE_COMPANY_ID"), QString::number(alfa));
    EXPECT_EQ(activeValue("Personal_Work_Mode"), "No");
    // Closing takes back the connected mark set on opening, so the count drops from 1 to 0.
    EXPECT_EQ(scalar("Select count(*) from User_Definition where User_Id = 5 and Connected = true"), 0);
}

// The two sets are filled unevenly on purpose: the personal one has a row for every list, the
// corporate one just a contact. A list that is not cleared on switching would still show a
// personal row.
TEST_P(DataWindowTest, SwitchingNeverShowsTheOtherDataSetsRows) {
    const qint32 mine = contact("Mine Person", kOwn);
    const qint32 ours = contact("Our Person", -1);
    const qint32 myCompany = company("My Company", kOwn);
    link(mine, myCompany);
    mailing("My mailing", kOwn);
    // The 1 has to be the id of the mailing created just above, since the last part of the test
    // expects this contact under that mailing.
    exec("Insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (1, " + QString::number(mine) + ")");
    (void)ours;
    setActiveValue("Personal_Work_Mode", "Yes");
    frmData& w = open();
    EXPECT_EQ(texts(w.lst_Company_Contacts), QStringList{"Mine Person"});

    // The corporate set has a contact but no company and no mailing.
    w.ToolbarClick("Corporate");
    EXPECT_EQ(publieken().CurrentUserId, -1);
    EXPECT_EQ(texts(w.lst_Contacts), QStringList{"Our Person"});
    EXPECT_TRUE(texts(w.lst_Companies).isEmpty());
    EXPECT_TRUE(texts(w.lst_Company_Contacts).isEmpty());
    EXPECT_TRUE(texts(w.lst_Mailingen).isEmpty());
    EXPECT_TRUE(texts(w.lst_Mailing_Contacts).isEmpty());
    // The current company is emptied together with the list. If it kept the personal company,
    // later actions would work on a row of the other set.
    EXPECT_EQ(publieken().CurrentCompany->lng_Company_Id(), 0);
    EXPECT_TRUE(w.Tmr_Message->isActive());

    w.ToolbarClick("Personal");
    EXPECT_EQ(publieken().CurrentUserId, kOwn);
    EXPECT_EQ(texts(w.lst_Contacts), QStringList{"Mine Person"});
    EXPECT_EQ(texts(w.lst_Companies), QStringList{"My Company"});
    EXPECT_EQ(texts(w.lst_Mailingen), QStringList{"My mailing"});
    // Switching back fills the dependent list as well, which means a mailing has been selected
    // again and its contacts read.
    EXPECT_EQ(texts(w.lst_Mailing_Contacts), QStringList{"Mine Person"});
    EXPECT_FALSE(w.Tmr_Message->isActive());
    EXPECT_EQ(w.windowTitle(), "jan / " + addin::LoadResString(335));
}

// With no company to remember, closing tells the user so and leaves the registry alone: the old 77
// stays, although no such company exists in this set.
TEST_P(DataWindowTest, ClosingWithoutCompaniesStoresNothing) {
    setActiveValue("Personal_Work_Mode", "Yes");
    setActiveValue("ACTIVE_COMPANY_ID", "77");
    contact("Somebody", kOwn);
    frmData& w = open();
    testsupport::ScriptedDialogs dialogs;
    // The expected box is announced before the click, because it comes up and is answered inside
    // ToolbarClick.
    dialogs.expect(Kind::Information);
    w.ToolbarClick("Close");
    window_ = nullptr;
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(addin::LoadResString(233)));
    EXPECT_EQ(activeValue("ACTIVE_COMPANY_ID"), "77");
    // A contact does exist, yet none is stored: without a company the contact is not remembered
    // either.
    EXPECT_FALSE(activeValue("ACTIVE_CONTACT_ID"));
}

// The templates page hides the contact list, but the company and contact chosen when the window
// opened are still current, and those are what closing stores.
TEST_P(DataWindowTest, ClosingOnTheTemplatesPageStoresWithoutAsking) {
    addin::modRegistry().SafetyOn = "Yes";
    setActiveValue("Personal_Work_Mode", "Yes");
    const qint32 anna = contact("Anna", kOwn);
    const qint32 alfa = company("Alfa", kOwn);
    link(anna, alfa);
    frmData& w = open();
    w.ShowListPage(w.lst_Templates);
    EXPECT_FALSE(w.lst_Contacts->isVisible());
    EXPECT_TRUE(w.Label1[2]->text().isEmpty());
    testsupport::ScriptedDialogs dialogs;  // no box at all
    w.ToolbarClick("Close");
    window_ = nullptr;
    EXPECT_EQ(activeValue("ACTIVE_COMPANY_ID"), QString::number(alfa));
    EXPECT_EQ(activeValue("ACTIVE_CONTACT_ID"), QString::number(anna));
    EXPECT_EQ(activeValue("Personal_Work_Mode"), "Yes");
    // The close must leave the safety setting as it was, even though no question was asked.
    EXPECT_EQ(addin::modRegistry().SafetyOn, "Yes");
}

TEST_P(DataWindowTest, ListChangesReachOtherConnectedCorporateUsersOnly) {
    // This window is user 5 ("jan"); user 6 ("piet", connected) and user 7 (not connected)
    // share the corporate set.
    exec(
        "Insert into User_Definition (User_Id, Username, Machine_Name, Superuser, Connected, Last_Message_List) "
        "values (7, 'kees', 'pc3', false, false, -1)");
    // The sender's name becomes part of the message text. Its apostrophe would end an SQL literal
    // early if it were not quoted, and its last character takes four bytes in UTF-8.
    publieken().WindowsUserName = QString::fromUtf8("jan O'Neil \xC2\xBB \xF0\x9F\x98\x80");
    setActiveValue("Personal_Work_Mode", "No");
    frmData& w = open();
    w.NotifyConnectedUsers(2);
    // -1 stands for no message waiting. User 6 gets list number 2, user 7 is skipped as not
    // connected, and user 5 is skipped as the sender.
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 6"), 2);
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 7"), -1);
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 5"), -1);

    // Personal changes reach nobody.
    exec("Update User_Definition set Last_Message_List = -1 where User_Id = 6");
    w.ToolbarClick("Personal");
    w.NotifyConnectedUsers(1);
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 6"), -1);

    // A message to this user: the later of two wins, the list is refilled, the box names
    // the sender, and the message is cleared.
    w.ToolbarClick("Corporate");
    // Inserted behind the window's back and after the switch, so the company can appear in the
    // list only through the refill that the message causes.
    company("Fresh Company", -1);
    // A user's row has room for one message, so the second update overwrites list number 4 and its
    // sender completely.
    exec("Update User_Definition set Last_Message_List = 4, Last_Message = '(a on b)' where User_Id = 5");
    exec("Update User_Definition set Last_Message_List = 2, Last_Message = '(piet on pc2)' where User_Id = 5");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    // Called directly, so the test does not have to wait for the two-second timer.
    w.Tmr_Message_Timer();
    ASSERT_EQ(dialogs.seen().size(), 1u);
    const QString text = dialogs.seen()[0].text;
    EXPECT_TRUE(text.contains(addin::LoadResString(339))) << text.toStdString();
    EXPECT_TRUE(text.contains(addin::LoadResString(341))) << text.toStdString();
    EXPECT_TRUE(text.contains("(piet on pc2)")) << text.toStdString();
    EXPECT_EQ(texts(w.lst_Companies), QStringList{"Fresh Company"});
    // The refill leaves no company selected, even though the list has exactly one row.
    EXPECT_EQ(w.lst_Companies->currentRow(), -1);
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 5"), -1);
    w.Tmr_Message_Timer();  // nothing left: no box
}

TEST_P(DataWindowTest, EachPageShowsItsListsAndCaptionsInEitherLanguage) {
    setActiveValue("Personal_Work_Mode", "Yes");
    const qint32 anna = contact(QString::fromUtf8("Anna O'Hara \xF0\x9F\x98\x80"), kOwn);
    contact(QString::fromUtf8("\xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD Petrov"), kOwn);
    const qint32 alfa = company(QString::fromUtf8("Alfa \xC2\xBB Beta B.V."), kOwn);
    link(anna, alfa);
    const qint32 news = mailing("Nieuwsbrief", kOwn);
    exec("Insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (" + QString::number(news) + ", " +
         QString::number(anna) + ")");
    exec(
        "Insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) values (1, 'Offerte', false, "
        "5)");
    // Pictures of the pages are saved only when this variable names a folder; an ordinary run
    // leaves it unset and writes none.
    const QString shots = qEnvironmentVariable("TARN_SCREENSHOT_DIR");
    for (const char* locale : {"0409", "0413"}) {
        // Set before open(), so that the window is built in this language. 0409 is the Windows
        // language id for US English and 0413 the one for Dutch.
        publieken().LocaleId = locale;
        frmData& w = open();
        struct Page {
            QListWidget* list;
            // Null marks a page without contacts: both contact lists are then absent, label 0 is
            // hidden and label 2 is empty.
            QListWidget* right;
            int middle;
            int rightCaption;
            const char* name;
        };
        for (const Page& page : {Page{w.lst_Companies, w.lst_Company_Contacts, 131, 132, "companies"},
                                 Page{w.lst_Mailingen, w.lst_Mailing_Contacts, 133, 134, "mailings"},
                                 Page{w.lst_Templates, nullptr, 135, 0, "templates"}}) {
            SCOPED_TRACE(std::string(locale) + " " + page.name);
            w.ShowListPage(page.list);
            EXPECT_TRUE(page.list->isVisible());
            EXPECT_EQ(w.lst_Contacts->isVisible(), page.right != nullptr);
            EXPECT_EQ(w.Label1[0]->isVisible(), page.right != nullptr);
            EXPECT_EQ(w.Label1[1]->text(), addin::LoadResString(page.middle));
            EXPECT_EQ(w.Label1[2]->text(), page.right ? addin::LoadResString(page.rightCaption) : QString());
            // Showing a page leaves its first row selected, and on the pages with contacts that
            // row decides what the right-hand list holds.
            EXPECT_EQ(selectedText(page.list), page.list->item(0)->text());
            if (page.right) {
                // The second contact is in the same set but linked to nothing, so it must not turn
                // up here.
                EXPECT_EQ(texts(page.right), QStringList{QString::fromUtf8("Anna O'Hara \xF0\x9F\x98\x80")});
            }
            if (!shots.isEmpty()) w.grab().save(shots + "/maindata-" + page.name + "-" + locale + ".png");
        }
        delete window_;
        window_ = nullptr;
    }
}

// The other user runs as its own process, with its own name, machine and folders, on the
// same database.
QString runPeer(const QString& connection, const QString& mode, const QString& companyName) {
    // A new folder for every call keeps the peer's stored settings apart from those of this
    // process and of earlier peers.
    const QString home = testsupport::scratchDir() + "/peer-" + QUuid::createUuid().toString(QUuid::Id128);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"}) {
        const QString path = home + "/" + folder;
        QDir().mkpath(path);
        // The runtime folder has to be open to its owner alone, and Qt complains about looser
        // permissions. The other two folders simply get the same treatment.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        env.insert(folder, path);
    }
    env.insert("TARN_USER_NAME", QString::fromUtf8("Ann\xC3\xA9 O'Neil"));
    env.insert("TARN_MACHINE_NAME", "host-a");
    // The peer opens a real window, and this platform plugin lets it do so without a display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    QProcess peer;
    peer.setProcessEnvironment(env);
    // The 6 is the peer's own user id, so its messages go to user 5, whose window this test
    // process has open.
    peer.start(MAINDATA_PEER, {connection, "6", mode, companyName});
    // This wait blocks without running the event loop, so the window's timer in this process
    // cannot tick until the peer has ended.
    EXPECT_TRUE(peer.waitForFinished(30000));
    const QString output = QString::fromUtf8(peer.readAllStandardOutput());
    // The peer ends with 1 when the company is refused or an exception is caught, and with 2 on a
    // wrong number of arguments. Both output streams go into the failure text, as the reason may
    // be in either.
    EXPECT_EQ(peer.exitCode(), 0) << output.toStdString() << peer.readAllStandardError().toStdString();
    return output;
}

TEST_P(DataWindowTest, AnotherUsersCorporateStoreRefreshesThisWindowWithinATick) {
    // User 6 starts as not connected, so the mark is set and cleared by the peer alone.
    exec("Update User_Definition set Connected = false where User_Id = 6");
    setActiveValue("Personal_Work_Mode", "Yes");
    frmData& w = open();  // this user works in the personal set: no polling

    // The other user's personal company reaches nobody.
    EXPECT_TRUE(runPeer(database().connectionString(), "personal", "Private Ltd").contains("stored"));
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 5"), -1);

    // A corporate one leaves a message that waits while this window is personal.
    EXPECT_TRUE(runPeer(database().connectionString(), "corporate", "Shared \xC2\xBB B.V.").contains("stored"));
    // Working in the personal set does not stop messages from arriving: user 5 is connected, so
    // the 2 is written. It stays there because this window is not polling.
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 5"), 2);
    EXPECT_EQ(scalar("Select Connected from User_Definition where User_Id = 6"), 0);

    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    // This switch starts the polling that picks up the waiting message.
    w.ToolbarClick("Corporate");
    // Runs the event loop so the real timer can fire. At 2000 ms a tick, 5000 ms leaves room for
    // two.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.seen().empty(); }, 5000));
    ASSERT_EQ(dialogs.seen().size(), 1u);
    const QString text = dialogs.seen()[0].text;
    EXPECT_TRUE(text.contains(addin::LoadResString(339))) << text.toStdString();
    EXPECT_TRUE(text.contains(addin::LoadResString(341))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("(Ann\xC3\xA9 O'Neil on host-a)"))) << text.toStdString();
    // The peer's first company, Private Ltd, is in the same table but belongs to user 6, so the
    // corporate list must not show it.
    EXPECT_EQ(texts(w.lst_Companies), QStringList{QString::fromUtf8("Shared \xC2\xBB B.V.")});
    EXPECT_EQ(scalar("Select Last_Message_List from User_Definition where User_Id = 5"), -1);
}

// Checks two things after each interruption: whether the return to the window refills the
// contacts, and whether polling still works. Polling must go on even where the refill is skipped.
TEST_P(DataWindowTest, ActivationComesBackAfterALookupTheAboutBoxAndAShowWhileOpen) {
    setActiveValue("Personal_Work_Mode", "No");
    addin::modRegistry().FastLookupOn = "Yes";
    company("Acme", -1);
    frmData& w = open();
    const struct {
        const char* name;
        std::function<void()> run;
        bool refills;  // the lookup set the skip flag: its return only clears it
    } cases[] = {
        {"fast lookup",
         [&] {
             // The script has to be in place before the key press, because the lookup dialog runs
             // inside it and would otherwise wait for a user. Hiding the dialog ends it.
             addin::testing::ScriptedModal modal;
             modal.then([](QDialog& d) { d.hide(); });
             w.lst_Companies->setFocus();
             QTest::keyClick(w.lst_Companies, Qt::Key_A);
         },
         false},
        {"about box",
         [&] {
             addin::testing::ScriptedModal modal;
             modal.then([](QDialog& d) { d.hide(); });
             w.myHelpMenu_Click(w.myHelpMenu->find("Info"));
         },
         true},
        {"shown again while open", [&] { w.ShowModeless(); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A contact another user stored meanwhile shows once the window is active again
        // (unless the window itself asked to skip that activation).
        const QString name = QString("Contact after %1").arg(c.name);
        // Every case needs a name of its own: the contact that the lookup case does not show will
        // appear with the next refill, so a shared name would prove nothing.
        contact(name, -1);
        c.run();
        EXPECT_EQ(texts(w.lst_Contacts).contains(name), c.refills);
        // And the polling takes the next message.
        exec("Update User_Definition set Last_Message_List = 2, Last_Message = '(piet on pc2)' where User_Id = 5");
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        // Exactly one box shows that the window is not still treating itself as busy or inactive
        // after the interruption.
        w.MessageTick();
        EXPECT_EQ(dialogs.seen().size(), 1u);
    }
}

// The error box appears on the step from working to failing and not on each failed poll, which
// would otherwise bring one every two seconds. A successful poll arms it again, so the five ticks
// give 1, 0, 0, 0 and 1 boxes.
TEST_P(DataWindowTest, AFailingDatabaseIsReportedOnceUntilAPollWorksAgain) {
    setActiveValue("Personal_Work_Mode", "No");
    frmData& w = open();
    w.Tmr_Message->stop();  // the ticks come from the test alone
    const struct {
        const char* name;
        bool tableThere;
        size_t boxes;  // new error boxes after this tick
    } ticks[] = {
        {"first failure", false, 1}, {"second failure", false, 0}, {"third failure", false, 0},
        {"working again", true, 0},  {"failing anew", false, 1},
    };
    bool there = true;
    for (const auto& t : ticks) {
        SCOPED_TRACE(t.name);
        // Renames only when the state changes: away before the first tick, back before the fourth
        // and away again before the fifth. A rename keeps the rows, so the fourth poll finds its
        // user as before.
        if (there != t.tableThere) {
            exec(t.tableThere ? "Alter table Gone_Users rename to User_Definition"
                              : "Alter table User_Definition rename to Gone_Users");
            there = t.tableThere;
        }
        // A new script for each tick makes the count below cover that tick alone.
        testsupport::ScriptedDialogs dialogs;
        for (size_t i = 0; i < t.boxes; ++i) dialogs.expect(Kind::Error);
        w.MessageTick();
        EXPECT_EQ(dialogs.seen().size(), t.boxes);
        if (t.boxes > 0) {
            EXPECT_TRUE(dialogs.seen()[0].text.contains("cannot be read"));
        }
    }
    // The last tick leaves the table renamed, and closing the window still has to update the
    // user's row in it.
    exec("Alter table Gone_Users rename to User_Definition");
}

// Runs every test above once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(Backends, DataWindowTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
