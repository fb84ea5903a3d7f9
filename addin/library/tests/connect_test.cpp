// The add-in object through the word processor's contract: whether it starts active, the
// menu-bar buttons and their clicks, what a connection restores and installs, the new
// user's first import, and what disconnection leaves behind.
#include "addin/core/records/company.h"
#include "addin/core/records/current_records.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/menu_bar_windows.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/routines.h"
#include "addin/core/ui/strings.h"
#include "addin/library/connect.h"
#include "addin/office/filing/testing/office_test.h"
#include "addin/windows/base/form.h"
#include "addin/windows/synchronise/synchronise.h"
#include "platform/mailclient/mailclient.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace addin;
using platform::dialogs::Kind;
using platform::registry::Key;
using platform::registry::Root;
using platform::wordproc::Application;
using platform::wordproc::CommandBarButton;
using testsupport::ScriptedDialogs;

namespace {

// The key that RestoreActiveRecords reads and fills. Removing it before a connection makes that
// connection start from the defaults.
const QString kActiveKey = QString(kSettingsKey) + "Active";

void clearActiveKey() {
    Key::remove(Root::CurrentUser, kActiveKey);
}

// A missing key gives no value instead of an empty text, so comparing the result with "No" or "0"
// also proves that the value was written.
std::optional<QString> activeValue(const QString& name) {
    auto key = Key::open(Root::CurrentUser, kActiveKey);
    return key ? key->readString(name) : std::nullopt;
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A failed ASSERT leaves only this helper; the calling test runs on without the file.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// A file that is missing reads as empty, so comparing with "" is how the starter test checks that
// nothing was copied.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A word processor that tells whether its DDE conversations were all ended.
class RecordingWord : public Application {
public:
    using Application::Application;
    // Only counts the call, so that the test can tell that disconnection made it exactly once.
    void ddeTerminateAll() override { ++terminateAllCalls; }
    int terminateAllCalls = 0;
};

// An add-in window of a given name, to see which ones the add-in closes.
class NamedWindow : public AddinForm {
public:
    explicit NamedWindow(const QString& name) { setObjectName(name); }
};

// The mail client as start-up leaves it: a session the add-in opened itself.
void openMailClient(const QString& root) {
    Publieken& state = publieken();
    state.OutlookApp = platform::mailclient::Application::create(root);
    state.OutlookNamespace = state.OutlookApp->getNamespace("MAPI");
    state.OutlookContactsFolder = std::make_shared<platform::mailclient::Folder>(
        state.OutlookNamespace->defaultFolder(platform::mailclient::FolderContacts));
    state.OutlookAvailable = false;
}

bool mailClientReleased() {
    const Publieken& state = publieken();
    return !state.OutlookApp && !state.OutlookNamespace && !state.OutlookContactsFolder;
}

// Each case builds one add-in object and then sends it the same round of events. The constructor
// alone decides about STOP_THIS_ADDIN; the events afterwards show that the decision holds, with no
// buttons added for a stopped add-in and four for an active one.
TEST(ConnectTest, OnlyADisabledStartOrAnEmbeddingSwitchKeepsTheAddinInactive) {
    struct Case {
        const char* name;
        bool disabled;
        QStringList commandLine;
        bool stopped;
        bool message;
    };
    // The last four cases guard against too loose a match. "/tmp/EMBEDDING/letter.docx" contains
    // "/EMBEDDING" but is not the switch, "embedding.docx" lacks the switch character, and the
    // word in first place is the program's name. A disabled start stops the add-in silently, while
    // a switch also brings an error message.
    const Case cases[] = {
        {"disabled at start", true, {"wordproc"}, true, false},
        {"-embedding", false, {"wordproc", "-embedding"}, true, true},
        {"/EMBEDDING", false, {"wordproc", "/EMBEDDING"}, true, true},
        {"a file named embedding.docx", false, {"wordproc", "embedding.docx"}, false, false},
        {"a folder named EMBEDDING", false, {"wordproc", "/tmp/EMBEDDING/letter.docx"}, false, false},
        {"a program named embedding", false, {"embedding"}, false, false},
        {"nothing", false, {"wordproc"}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The state is shared by the whole process, so each case clears it first. AddinDisabled
        // and the mail client have to be in place before the Connect object is built, since its
        // constructor acts on both.
        resetState();
        publieken().AddinDisabled = c.disabled;
        openMailClient(testsupport::scratchDir() + "/mail");
        ScriptedDialogs dialogs;
        // The answer is scripted before the add-in object exists, because the message comes from
        // its constructor.
        if (c.message) dialogs.expect(Kind::Error);
        Connect connect(c.commandLine);
        EXPECT_EQ(connect.STOP_THIS_ADDIN, c.stopped);
        if (c.message) {
            // An ASSERT and not an EXPECT, since the next two lines read the first dialog and must
            // not run when there is none.
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].caption, "Warn system manager (Carrow and Tessel)");
            EXPECT_TRUE(dialogs.seen()[0].text.startsWith("Word Add-In is not meant to work with other apps\r\n"));
        }
        // An inactive add-in lets go of the mail client it will never use.
        EXPECT_EQ(mailClientReleased(), c.stopped);

        // Inactive, it touches nothing of the word processor.
        Application word({"wordproc"});
        QVariantList custom;
        connect.OnConnection(word, platform::wordproc::ConnectMode::Startup, custom);
        connect.OnStartupComplete(custom);
        EXPECT_EQ(word.menuBar()->count(), c.stopped ? 0 : 4);
        connect.OnDisconnection(platform::wordproc::DisconnectMode::HostShutdown, custom);
        // Holds for both outcomes: an active add-in has taken its four buttons away again, and a
        // stopped one never added any.
        EXPECT_EQ(word.menuBar()->count(), 0);
    }
    resetState();
}

TEST(ConnectTest, ButtonsReplaceLeftoversAndTheirClicksOpenTheirWindows) {
    resetState();
    clearActiveKey();
    records::makeCurrentRecords();
    publieken().OwnUserId = publieken().CurrentUserId = 3;
    openMailClient(testsupport::scratchDir() + "/mail");
    RecordingWord word({"wordproc"});
    // An earlier run's buttons, several with one tag, and someone else's button.
    for (const char* tag : {"Cardora", "Cardora", "Cardora", "Template"}) {
        // Three neighbours with one tag show whether removal by tag takes them all; a loop that
        // stepped on after each deletion would pass over one of them.
        word.menuBar()->add(CommandBarButton::kTypeButton, 0, true)->setTag(tag);
    }
    CommandBarButton* foreign = word.menuBar()->add(CommandBarButton::kTypeButton, 0, false);
    foreign->setCaption("Other");
    foreign->setTag("Other");

    Connect connect({"wordproc"});
    QVariantList custom;
    connect.OnConnection(word, platform::wordproc::ConnectMode::Startup, custom);
    connect.OnStartupComplete(custom);
    EXPECT_EQ(connect.ButtonWidth, 920);
    // Four new buttons and the foreign one. Any leftover that survived would raise the count.
    ASSERT_EQ(word.menuBar()->count(), 5);
    struct Expected {
        QString caption;
        const char* tag;
        bool visible;
        CommandBarButton* member;
    };
    // The members are read after the connection, when they are bound; the loop then checks that
    // each one is the very button on the bar and not merely one that looks the same.
    const Expected expected[] = {{"&Cardora", "Cardora", true, connect.Maintenance_Button},
                                 {"&Duruduz", "Duruduz", false, connect.Template_Contact},
                                 {"C&ompany", "Company", false, connect.Template_Company},
                                 {"&Template", "Template", false, connect.Template_File}};
    // Positions on the menu bar count from 1, so entry 0 of the table is control 1. The add-in's
    // buttons stand before the foreign one, which ends up as control 5.
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(expected[i].tag);
        CommandBarButton* button = word.menuBar()->control(i + 1);
        EXPECT_EQ(button->caption(), expected[i].caption);
        EXPECT_EQ(button->tag(), expected[i].tag);
        EXPECT_EQ(button->visible(), expected[i].visible);
        EXPECT_EQ(button->style(), 3);
        EXPECT_EQ(button->faceId(), 607);
        EXPECT_TRUE(button->temporary());
        EXPECT_EQ(expected[i].member, button);
    }
    EXPECT_EQ(word.menuBar()->control(5), foreign);

    // Before the windows' owners set their openers a click does nothing.
    menuBarWindows() = MenuBarWindows{};
    // With every opener empty, both kinds of click, the menu's and a template list's, must pass
    // without an effect.
    for (CommandBarButton* button : {connect.Maintenance_Button.data(), connect.Template_File.data()}) {
        button->execute();
    }
    QStringList opened;
    // This opener binds the buttons again while a click on one of them is still being handled. If
    // the old click connections were kept, the later click on the same button would add "menu"
    // more than once.
    menuBarWindows().setShowMenu([&] {
        opened << "menu";
        // The menu window may close documents and so re-bind the buttons meanwhile.
        connect.HookMenuBarButtons();
    });
    menuBarWindows().setShowTemplateFields(
        [&](qint16 x, qint16 y, qint16 which) { opened << QString("fields %1,%2 #%3").arg(x).arg(y).arg(which); });
    for (int i = 1; i <= 4; ++i) word.menuBar()->control(i)->execute();
    // Clicked twice after re-binding: each click reaches its handler once.
    connect.Maintenance_Button->execute();
    // The horizontal place grows by one ButtonWidth for each template button: 100, then 100 + 920
    // = 1020, then 100 + 2 * 920 = 1940. The height stays 640, and the last number tells the field
    // editor which of the three lists is wanted.
    EXPECT_EQ(opened, QStringList({"menu", "fields 100,640 #1", "fields 1020,640 #2", "fields 1940,640 #3", "menu"}));

    // A button someone deleted is passed over; the others still work.
    word.menuBar()->remove(connect.Template_Company);
    // Binding again has to cope with a tag that no longer has a button: that member becomes null
    // and the other three are bound as before.
    connect.HookMenuBarButtons();
    EXPECT_FALSE(connect.Template_Company);
    opened.clear();
    connect.Template_File->execute();
    // The template button now stands one place further left on the bar, yet its list still opens
    // at 1940: the offset follows the button's own number, not its present position.
    EXPECT_EQ(opened, QStringList({"fields 1940,640 #3"}));

    // Disconnection closes the add-in's windows (only those it names), its buttons, its
    // DDE conversations and its hold on the mail client.
    NamedWindow history("frmHistory");
    // The counterpart to frmHistory: its name is not among those the add-in closes, so it has to
    // stay open.
    NamedWindow logging("frmLogging");
    history.ShowModeless();
    logging.ShowModeless();
    connect.OnDisconnection(platform::wordproc::DisconnectMode::HostShutdown, custom);
    EXPECT_FALSE(history.isVisible());
    EXPECT_TRUE(logging.isVisible());
    // Only the foreign button is left. Removal goes by the add-in's own tags and must not touch
    // what others have put on the bar.
    ASSERT_EQ(word.menuBar()->count(), 1);
    EXPECT_EQ(word.menuBar()->control(1), foreign);
    EXPECT_EQ(word.terminateAllCalls, 1);
    // The state held a pointer to a word processor object that is local to this test, so it must
    // not outlive the connection.
    EXPECT_FALSE(publieken().WordApp);
    EXPECT_TRUE(mailClientReleased());
    opened.clear();
    foreign->execute();
    EXPECT_TRUE(opened.isEmpty());
    // The openers hold references to local variables of this test while the table that stores them
    // is global, so they are cleared before those variables go.
    menuBarWindows() = MenuBarWindows{};
    resetState();
}

// Gives each test a database with rows of three owners, so that a connection can be checked for
// picking the right data set. User 3 is the add-in's own user, -1 marks the corporate set, and
// user 5 is a stranger whose rows must never become current.
class ConnectionTest : public addin::office::testing::OfficeTest {
protected:
    void SetUp() override {
        OfficeTest::SetUp();
        // A skip in the base class only ends the base's own SetUp, so it has to be asked for here
        // before the database is used.
        if (IsSkipped()) return;
        clearActiveKey();
        records::makeCurrentRecords();
        // Supplies the names for the window caption, as the library's start-up does; without it
        // the caption checks below would have no company or contact to show.
        setActiveNamesProvider(&records::currentActiveNames);
        // Contacts and companies of the corporate set (-1), of user 3 and of user 5.
        connection().execute(
            "insert into Contacts (Contact_Id, FirstName, LastName, User_Id, Deleted) values "
            "(11, 'Cora', 'Corporate', -1, false), (12, 'Olga', 'Own', 3, false), (13, 'Otto', 'Other', 5, false), "
            "(14, 'Dirk', 'Deleted', -1, true), (15, 'Dora', 'Deleted', 3, true)");
        connection().execute(
            "insert into Companies (Company_Id, Bedrijfsnaam, User_Id, Deleted) values "
            "(21, 'Corporate BV', -1, false), (22, 'Own BV', 3, false), (23, 'Other BV', 5, false), "
            "(24, 'Gone BV', -1, true), (25, 'Gone too BV', 3, true)");
    }
    void TearDown() override {
        // The provider is global, so it is taken out again before the base class clears up.
        setActiveNamesProvider({});
        OfficeTest::TearDown();
    }
};

// Runs all 18 pairs of a work mode and a kind of stored id. Only an id that names a live row of
// the selected data set may come back as a current record; the registry is checked apart from
// that, because an id that is refused can still stay stored.
TEST_P(ConnectionTest, WorkModeAndStoredIdsSelectTheDataSetAndTheCurrentRecords) {
    // The values also serve as positions in the contact and company arrays below, so their order
    // must match.
    enum Stored { Missing, Zero, OwnRow, OtherUsers, Deleted, NotANumber };
    const char* const modes[] = {nullptr, "No", "Yes"};
    for (const char* mode : modes) {
        for (Stored stored : {Missing, Zero, OwnRow, OtherUsers, Deleted, NotANumber}) {
            SCOPED_TRACE(QString("mode %1, stored %2").arg(mode ? mode : "missing").arg(int(stored)).toStdString());
            clearActiveKey();
            // A corporate round leaves -1 here, so the user id is put back to 3 before the next
            // round. The records are made anew for the same reason: a contact restored earlier
            // must not pass for one restored now.
            publieken().CurrentUserId = 3;
            records::makeCurrentRecords();
            // A missing mode counts as "No", which is the default the restore writes.
            const bool corporate = !mode || QString(mode) == "No";
            // In the corporate set the live contact is 11 and the deleted one 14; in the user's
            // own set they are 12 and 15. Contact 13 belongs to user 5 and is refused in both. The
            // zeros for Missing and NotANumber only fill their places.
            const qint32 contact[] = {0, 0, corporate ? 11 : 12, 13, corporate ? 14 : 15, 0};
            const qint32 company[] = {0, 0, corporate ? 21 : 22, 23, corporate ? 24 : 25, 0};
            if (mode) SetRegistryValue(kActiveKey, "Personal_Work_Mode", mode);
            if (stored == NotANumber) {
                SetRegistryValue(kActiveKey, "ACTIVE_CONTACT_ID", "x");
                SetRegistryValue(kActiveKey, "ACTIVE_COMPANY_ID", "x");
            } else if (stored != Missing) {
                SetRegistryValue(kActiveKey, "ACTIVE_CONTACT_ID", QString::number(contact[stored]));
                SetRegistryValue(kActiveKey, "ACTIVE_COMPANY_ID", QString::number(company[stored]));
            }

            Connect connect({"wordproc"});
            QVariantList custom;
            connect.OnConnection(app_, platform::wordproc::ConnectMode::Startup, custom);

            EXPECT_EQ(publieken().CurrentUserId, corporate ? -1 : 3);
            // Missing also restores nothing for the company, although its default id is 1: the
            // companies in this database are numbered 21 to 25, so 1 names no row.
            const bool restored = stored == OwnRow;
            EXPECT_EQ(publieken().CurrentContact->Contact_Id(), restored ? contact[stored] : 0);
            EXPECT_EQ(publieken().CurrentContact->StrFullName(),
                      restored ? (corporate ? "Cora Corporate" : "Olga Own") : "");
            EXPECT_EQ(publieken().CurrentCompany->lng_Company_Id(), restored ? company[stored] : 0);
            EXPECT_EQ(publieken().CurrentCompany->strBedrijfsnaam(),
                      restored ? (corporate ? "Corporate BV" : "Own BV") : "");
            // Missing values are written; the stored ids are kept (a bad one as 0).
            EXPECT_EQ(activeValue("Personal_Work_Mode"), mode ? mode : "No");
            // An id that is refused stays as it was. For OtherUsers the registry still holds "13",
            // while the current contact's id is 0.
            const QString expectedContact =
                stored == Missing || stored == NotANumber ? "0" : QString::number(contact[stored]);
            EXPECT_EQ(activeValue("ACTIVE_CONTACT_ID"), expectedContact);
            // A missing company id is created as "1" (a bad one is replaced by it).
            const QString expectedCompany =
                stored == Missing || stored == NotANumber ? "1" : QString::number(company[stored]);
            EXPECT_EQ(activeValue("ACTIVE_COMPANY_ID"), expectedCompany);
            // With a company and a contact the caption reads as company, then contact in brackets,
            // and only the corporate set adds string 336. With neither, it is string 210 alone.
            EXPECT_EQ(app_.caption(), restored ? (corporate ? "Corporate BV (Cora Corporate) / " + LoadResString(336)
                                                            : QString("Own BV (Olga Own)"))
                                               : LoadResString(210));
            connect.OnDisconnection(platform::wordproc::DisconnectMode::HostShutdown, custom);
            // Disconnecting clears the pointer, so the fixture's word processor is put back for
            // the next round.
            publieken().WordApp = &app_;
        }
    }
}

// Each case lays out its own folders, connects once and then compares files and template rows.
// Starters are installed only for a new user on a first run, and lock files are purged only for a
// user who is not new.
TEST_P(ConnectionTest, ANewInstallationGetsStarterTemplatesAndAnOldUserLosesLockFiles) {
    struct Case {
        const char* name;
        bool newUser;
        bool firstRun;
        bool corporate1Exists;
        bool templatesCopied;
        bool lockFilesPurged;
    };
    const Case cases[] = {
        {"existing user", false, false, false, false, true},
        {"new user, existing database", true, false, false, false, false},
        {"new user, first run", true, true, false, true, false},
        {"new user, first run, another machine made 1.doc", true, true, true, true, false},
        {"new user, first run, the corporate set has template 1", true, true, true, true, false},
    };
    const QString library = root_ + "/library";
    writeFile(library + "/1.doc", "starter one");
    writeFile(library + "/2.doc", "starter two");
    setLibraryFolder(library);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case's place in the table names its folder, so a starter copied in one round cannot
        // count as already present in the next.
        const QString set = root_ + "/" + QString::number(&c - cases);
        modRegistry().CorporateTemplatesFolder = set + "/Corporate/Templates";
        modRegistry().PersonalTemplatesFolder = set + "/Personal/Templates";
        modRegistry().UserDocumentsFolder = set + "/Personal/Documents";
        const QString own = modRegistry().UserDocumentsFolder + "/3";
        for (const char* name : {"~$letter.doc", "~$x", "letter.doc"}) writeFile(own + "/" + name, "x");
        // Another user's lock file, which the purge must leave alone because it looks only into
        // the folder of the add-in's own user.
        writeFile(modRegistry().UserDocumentsFolder + "/4/~$theirs.doc", "x");
        if (c.corporate1Exists) writeFile(modRegistry().CorporateTemplatesFolder + "/1.doc", "corporate letter");
        publieken().NewUser = c.newUser;
        publieken().FirstRun = c.firstRun;
        clearActiveKey();  // the corporate data set: CurrentUserId becomes -1
        // A row left from the round before would keep registerStarter from adding its own.
        connection().execute("Delete from Template_Definition");
        // The last two cases have the same flags and differ only in this row, which is chosen by
        // the end of the case's name. A new name for that case has to keep the ending.
        const bool corporateRowExists = QString(c.name).endsWith("has template 1");
        if (corporateRowExists) {
            // The row is marked deleted on purpose: a deleted row still holds its number, so
            // "Letter" must not be added as a second number 1.
            connection().execute(
                "Insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) "
                "values (1, 'Offer', true, -1)");
        }

        Connect connect({"wordproc"});
        QVariantList custom;
        connect.OnConnection(app_, platform::wordproc::ConnectMode::Startup, custom);

        EXPECT_EQ(publieken().CurrentUserId, -1);
        EXPECT_EQ(readFile(modRegistry().CorporateTemplatesFolder + "/1.doc"), c.corporate1Exists  ? "corporate letter"
                                                                               : c.templatesCopied ? "starter one"
                                                                                                   : "");
        // The personal starter goes to the user's own folder, not to the set in use.
        EXPECT_EQ(readFile(modRegistry().PersonalTemplatesFolder + "/3/2.doc"), c.templatesCopied ? "starter two" : "");
        EXPECT_FALSE(QFileInfo::exists(modRegistry().PersonalTemplatesFolder + "/-1/2.doc"));
        // Each starter in place is a template row of its folder's data set, numbered as its
        // file, so that the picker lists it; a row of that number is never doubled.
        QStringList rows;
        for (auto set = connection().execute(
                 "Select Template_Id, Template_Name, User_Id, Deleted from Template_Definition order by Template_Id");
             !set.eof(); set.moveNext()) {
            rows << QString("%1 %2 %3%4")
                        .arg(set.field(0).toInt())
                        .arg(set.field(1).toString())
                        .arg(set.field(2).toInt())
                        .arg(set.field(3).toBool() ? " deleted" : "");
        }
        // When 1.doc was there already but had no row, the file is kept and still gets the row "1
        // Letter -1". With the deleted "Offer" in place only the fax cover is added. The second
        // starter belongs to user 3 even though the set in use is -1.
        const QStringList expectedRows = !c.templatesCopied   ? QStringList{}
                                         : corporateRowExists ? QStringList{"1 Offer -1 deleted", "2 Fax cover 3"}
                                                              : QStringList{"1 Letter -1", "2 Fax cover 3"};
        EXPECT_EQ(rows, expectedRows);
        EXPECT_EQ(QFileInfo::exists(own + "/~$letter.doc"), !c.lockFilesPurged);
        EXPECT_EQ(QFileInfo::exists(own + "/~$x"), !c.lockFilesPurged);
        // An ordinary document in the same folder shows that only names beginning with "~$" are
        // deleted.
        EXPECT_TRUE(QFileInfo::exists(own + "/letter.doc"));
        EXPECT_TRUE(QFileInfo::exists(modRegistry().UserDocumentsFolder + "/4/~$theirs.doc"));
        connect.OnDisconnection(platform::wordproc::DisconnectMode::HostShutdown, custom);
        publieken().WordApp = &app_;
    }
}

// The import has to fill the user's own data set even though the connection has selected the
// corporate one.
TEST_P(ConnectionTest, ANewUsersFirstImportFillsTheOwnDataSet) {
    openMailClient(root_ + "/mail");
    // The contact is saved in the mail client's folder before the add-in connects, so the import
    // finds exactly this known name.
    auto item = publieken().OutlookContactsFolder->add();
    item.set(platform::mailclient::ContactField::FirstName, "Ines");
    item.set(platform::mailclient::ContactField::LastName, "Import");
    item.save();
    publieken().NewUser = true;

    Connect connect({"wordproc"});
    QVariantList custom;
    connect.OnConnection(app_, platform::wordproc::ConnectMode::Startup, custom);
    // Without this the later check would prove little: only when the set in use is -1 does a row
    // for user 3 show that the import chose its own target.
    ASSERT_EQ(publieken().CurrentUserId, -1);
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    // The import belongs to this event and not to OnConnection, so its message is scripted just
    // before it.
    connect.OnStartupComplete(custom);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, "System will now retrieve your Outlook contacts..");
    EXPECT_EQ(dialogs.seen()[0].timeoutMs, 2000);

    auto rows = connection().execute("select * from Contacts where LastName = 'Import'");
    ASSERT_FALSE(rows.eof());
    EXPECT_EQ(rows["User_Id"].toInt(), 3);
    EXPECT_EQ(publieken().CurrentUserId, -1);  // the set in use stays the corporate one
    // The import works through the synchronise window, and its default instance must be gone once
    // the import has ended.
    EXPECT_FALSE(DefaultInstance<frmSynchronise>::exists());

    connect.OnDisconnection(platform::wordproc::DisconnectMode::HostShutdown, custom);
    EXPECT_TRUE(mailClientReleased());
}

// Runs each ConnectionTest once for every database backend in the list, with the backend's name as
// part of the test's name.
INSTANTIATE_TEST_SUITE_P(Backends, ConnectionTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
