/*
 * Runs start-up against throw-away data folders and databases, and checks the state it leaves, the
 * dialogs it shows and the rows it writes. The first fixture installs nothing but a splash hook,
 * so Main runs there without a mail client, record factories or a settings window. A test scripts
 * the kind of dialog it expects before calling Main or IdentifyUser, then reads what was seen. A
 * later start is played by reload() followed by Main, with the data source and files left as they
 * were. The parameterised suites repeat user identification and the first set-up on several
 * database backends.
 */
#include "addin/core/startup/startup.h"

#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

using namespace addin;
using platform::ado::Connection;
using platform::ado::Recordset;
using platform::ado::testing::Backend;
using platform::dialogs::Kind;
using platform::registry::Key;
using platform::registry::Root;
using testsupport::ScriptedDialogs;

namespace {

// Each test runs in a process of its own, so the data source of one test never meets
// another's.
class StartupTest : public testing::Test {
protected:
    // Everything start-up could find from earlier is replaced here before the test body runs. A
    // test that needs something stored beforehand, such as a data source or a setting, has to put
    // it there itself before it calls Main.
    void SetUp() override {
        platform::ado::testing::usePrivateOdbcConfig();
        resetState();
        folder_ = testsupport::scratchDir() + "/data";
        qputenv("DURUDUZ_DATA_DIR", folder_.toLocal8Bit());
        Key::remove(Root::CurrentUser, "Software\\Carrow & Tessel");
        splashes_ = 0;
        StartupServices services;
        // Counts the call instead of opening a modal window, which would hold Main up until it
        // closed.
        services.showSplash = [this](int ms) {
            splashes_++;
            splashMs_ = ms;
        };
        setStartupServices(services);
    }
    // The hook captures this fixture, so it is dropped before the fixture is destroyed.
    void TearDown() override { setStartupServices({}); }

    // A second load of the library: fresh state, same data source and registry.
    void reload() {
        // The fresh state no longer refers to the old connection, so the next Main has to open one
        // again. The splash counter is not part of the state: a test that counts after a reload
        // sets it back to 0 itself.
        resetState();
        publieken().AdoConnection.reset();
    }

    QString folder_;
    int splashes_ = 0;
    int splashMs_ = 0;
};

// Reads the first column of the result, so the statement has to give one row with a number in
// front, as a count does.
qint64 count(Connection& c, const QString& sql) {
    Recordset r = c.execute(sql);
    return r.field(0).toLongLong();
}

// Follows one user through two starts: the first makes the data source, database, folders and user
// row, the second has to find all of them and add nothing.
TEST_F(StartupTest, FirstStartOnAnEmptyDataFolderSetsEverythingUp) {
    // If the data source existed already, FirstRun would stay false and the checks below would
    // test another path.
    ASSERT_FALSE(platform::ado::dataSourceExists("CarrowTesselAddIn"));
    {
        // The script ends with this block, so it covers the first start and not the second one
        // further down.
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);  // noted as a new user
        Main();
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.startsWith("You are noted as a new user\r\n"));
        EXPECT_EQ(dialogs.seen()[0].timeoutMs, 2000);
    }
    // These refer to the static state objects, which reload() overwrites in place: they stay
    // valid, but show the new values afterwards.
    const Publieken& pub = publieken();
    const ModRegistry& reg = modRegistry();
    // Looked up in lower case although it was registered in mixed case: the lookup has to ignore
    // case.
    EXPECT_TRUE(platform::ado::dataSourceExists("carrowtesseladdin"));
    EXPECT_TRUE(QFile::exists(folder_ + "/" + duruduz::kDatabaseFileName));
    EXPECT_TRUE(pub.FirstRun);
    EXPECT_TRUE(pub.NewUser);
    EXPECT_TRUE(pub.IsSuperuser);
    EXPECT_FALSE(pub.AddinDisabled);
    EXPECT_TRUE(pub.IsWindowsNT);
    EXPECT_EQ(pub.LocaleId.size(), 4);
    EXPECT_GT(pub.OwnUserId, 0);
    EXPECT_EQ(pub.CurrentUserId, pub.OwnUserId);
    EXPECT_EQ(reg.CorporateFolder, folder_ + "/Corporate");
    for (const QString& f : {reg.CorporateDocumentsFolder, reg.CorporateTemplatesFolder, reg.CorporateBackupsFolder}) {
        EXPECT_TRUE(QDir(f).exists()) << f.toStdString();
    }
    const QString own = QString::number(pub.OwnUserId);
    // Personal files lie one level lower than corporate ones, in a folder named by the user id, so
    // for id 1 the Documents folder must hold a folder "1".
    for (const QString& f : {reg.UserDocumentsFolder, reg.PersonalTemplatesFolder, reg.PersonalBackupsFolder}) {
        EXPECT_TRUE(QDir(f + "/" + own).exists()) << f.toStdString();
    }
    EXPECT_EQ(reg.CorporateTitle, "Carrow and Tessel");
    EXPECT_EQ(reg.PersonalTitle, "Personal Dialog Title");
    EXPECT_EQ(splashes_, 1);
    EXPECT_EQ(splashMs_, 2000);
    // Usable only until reload(), which lets go of this connection; the last check therefore
    // fetches the connection from the state again.
    Connection& c = *pub.AdoConnection;
    EXPECT_EQ(count(c, "Select count(*) from User_Definition"), 1);
    Recordset row = c.execute("Select * from User_Definition");
    // A new user's User_Id is the row's own Id, so the two columns have to agree.
    EXPECT_EQ(row.field("User_Id").toInt(), row.field("Id").toInt());
    EXPECT_EQ(row.field("Username").toString(), pub.WindowsUserName);
    EXPECT_EQ(row.field("Machine_Name").toString(), pub.MachineName);

    // The next start finds the user again: same id, no message, no new row.
    const qint32 id = pub.OwnUserId;
    // The id was copied before this call because the reset puts OwnUserId back to 0.
    reload();
    Main();
    EXPECT_FALSE(publieken().FirstRun);
    EXPECT_FALSE(publieken().NewUser);
    EXPECT_EQ(publieken().OwnUserId, id);
    EXPECT_TRUE(publieken().IsSuperuser);
    EXPECT_EQ(count(*publieken().AdoConnection, "Select count(*) from User_Definition"), 1);
}

TEST_F(StartupTest, NoSplashWhenSwitchedOff) {
    // Written after SetUp has removed the key and before Main reads the personal settings; in any
    // other order the default "Yes" would apply.
    Key::open(Root::CurrentUser, "Software\\Carrow & Tessel\\Misc", true)->writeString("Personal_Show_Screen", "No");
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    Main();
    EXPECT_EQ(splashes_, 0);
    // An inactive add-in shows no splash either, so this check ties the missing splash to the
    // setting.
    EXPECT_FALSE(publieken().AddinDisabled);
}

// The locale has to be set before Main, which reads it at its beginning; nl_NL must come out as
// "0413", and the new-user message in Dutch.
TEST_F(StartupTest, DutchLocaleGivesDutchTexts) {
    qputenv("LC_ALL", "nl_NL.UTF-8");
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    Main();
    // Unset before the checks, because a failed ASSERT leaves the test at once and would leave the
    // variable set.
    qunsetenv("LC_ALL");
    EXPECT_EQ(publieken().LocaleId, "0413");
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.startsWith("U bent geregistreerd als nieuwe gebruiker\r\n"))
        << dialogs.seen()[0].text.toStdString();
}

// A later start with one corporate folder gone must leave the add-in inactive and name just that
// folder.
TEST_F(StartupTest, MissingCorporateFolderDisablesAndSaysWhich) {
    {
        // The first start makes the three corporate folders, so that one of them can be taken away
        // afterwards.
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        Main();
    }
    ASSERT_TRUE(QDir(folder_ + "/Corporate/Templates").removeRecursively());
    reload();
    // The first start has already shown its splash; without this the check for 0 below would see
    // that one.
    splashes_ = 0;
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    Main();
    EXPECT_TRUE(publieken().AddinDisabled);
    EXPECT_EQ(splashes_, 0);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.contains(folder_ + "/Corporate/Templates"))
        << dialogs.seen()[0].text.toStdString();
    // Documents still exists and must not be listed. The check relies on the scratch folder's own
    // path not containing that word.
    EXPECT_FALSE(dialogs.seen()[0].text.contains("Documents"));
    EXPECT_EQ(dialogs.seen()[0].caption, "Warn system manager (Carrow and Tessel)");
}

TEST_F(StartupTest, FirstStartKeepsACorporateFolderAlreadyStored) {
    // A database that another machine set up already, reached by a new machine.
    const QString shared = testsupport::scratchDir() + "/shared-corporate";
    for (const char* sub : {"/Documents", "/Templates", "/Backups"}) {
        // All three sub-folders have to exist, since a missing one would leave the add-in inactive
        // and fail the last check.
        QDir().mkpath(shared + sub);
    }
    QDir().mkpath(folder_);
    {
        const QString file = folder_ + "/" + duruduz::kDatabaseFileName;
        Connection c;
        // Opened through the driver directly, without a data source name, so the data source stays
        // unregistered and Main still takes this for a first run.
        c.open("Driver=SQLite3;Database=" + file);
        duruduz::EnsureSchema(c);
        c.execute("Update System set Corporate_Environment = '" + duruduz::SqlQuote(shared) + "'");
    }
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Information);
    Main();
    EXPECT_TRUE(publieken().FirstRun);
    EXPECT_EQ(modRegistry().CorporateFolder, shared);
    EXPECT_FALSE(publieken().AddinDisabled);
}

// The data source exists but its server refuses: Main has to show the driver's message, leave the
// add-in inactive and stop before the user is identified.
TEST_F(StartupTest, RefusedConnectionIsReportedWithItsMessage) {
    if (!platform::ado::installedDrivers().contains("PostgreSQL Unicode")) {
        GTEST_SKIP() << "the PostgreSQL ODBC driver is not installed";
    }
    // A server that is not there: port 1 on the loopback refuses at once.
    const auto registered = platform::ado::registerDataSource(
        "CarrowTesselAddIn", "PostgreSQL Unicode",
        {{"Servername", "127.0.0.1"}, {"Port", "1"}, {"Database", "none"}, {"Username", "nobody"}});
    ASSERT_TRUE(registered.ok) << registered.message.toStdString();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    Main();
    EXPECT_TRUE(publieken().AddinDisabled);
    // The test registered the data source itself, so start-up must not count this as a first run
    // although nothing could be opened.
    EXPECT_FALSE(publieken().FirstRun);
    EXPECT_EQ(publieken().OwnUserId, 0);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    const QString text = dialogs.seen()[0].text;
    EXPECT_TRUE(text.startsWith("ODBC error !\r\n")) << text.toStdString();
    // The heading with its line break takes 14 characters, so a length above 60 means at least 47
    // more have followed it.
    EXPECT_GT(text.size(), 60) << "the driver's own message is shown: " << text.toStdString();
    EXPECT_EQ(splashes_, 0);
}

TEST_F(StartupTest, RefusedRegistrationIsReportedWithItsMessage) {
    // A machine without the SQLite driver: the installer refuses the data source.
    QFile drivers(qEnvironmentVariable("ODBCSYSINI") + "/odbcinst.ini");
    // Truncating empties the list of installed drivers, so registration fails at the driver's
    // name. ODBCSYSINI must point to the test's private configuration here, or the machine's own
    // list would be emptied.
    ASSERT_TRUE(drivers.open(QIODevice::WriteOnly | QIODevice::Truncate));
    drivers.close();
    ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    Main();
    EXPECT_TRUE(publieken().AddinDisabled);
    EXPECT_FALSE(publieken().FirstRun);
    EXPECT_EQ(publieken().AdoConnection, nullptr);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    const QString text = dialogs.seen()[0].text;
    EXPECT_TRUE(text.contains("CarrowTesselAddIn cannot be registered: ")) << text.toStdString();
    EXPECT_TRUE(text.contains("SQLite3")) << text.toStdString();
    EXPECT_EQ(splashes_, 0);
}

// A first start on a full disk says so, naming the folder, and leaves no empty database
// file; the next start with room sets everything up.
TEST_F(StartupTest, AFullDiskAtTheFirstStartIsNamedAndLeavesNoDatabaseFile) {
    const QString file = folder_ + "/" + duruduz::kDatabaseFileName;
    QDir().mkpath(folder_);
    // The link stands where the database file belongs, so opening it works and the first write
    // fails.
    ASSERT_TRUE(QFile::link("/dev/full", file));  // every write: "No space left on device"
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Error);
        Main();
        ASSERT_EQ(dialogs.seen().size(), 1u);
        const QString text = dialogs.seen()[0].text;
        EXPECT_TRUE(text.contains("No space left on device: " + folder_)) << text.toStdString();
    }
    EXPECT_TRUE(publieken().AddinDisabled);
    // Both questions are needed: exists() follows a link to its target, while isSymLink() also
    // notices a link whose target is gone.
    EXPECT_FALSE(QFileInfo(file).exists() || QFileInfo(file).isSymLink()) << "no database file is left";
    reload();
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);  // noted as a new user
        Main();
    }
    EXPECT_FALSE(publieken().AddinDisabled);
    // A size above 0 shows that a real file now stands where the link was.
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_EQ(count(*publieken().AdoConnection, "Select count(*) from User_Definition"), 1);
}

// User identification on both kinds of database.
class IdentifyUserTest : public testing::TestWithParam<Backend> {
protected:
    // IdentifyUser is called here without Main, so the open connection, the tables and the shared
    // recordset have to be in place first.
    void SetUp() override {
        TARN_REQUIRE_BACKEND(GetParam());
        resetState();
        db_.emplace(GetParam());
        auto c = std::make_shared<Connection>();
        c->open(db_->connectionString());
        duruduz::EnsureSchema(*c);
        publieken().AdoConnection = c;
        publieken().SharedRecordset = std::make_shared<Recordset>();
    }
    // Lets go of the connection before db_ is destroyed along with the fixture, so the state does
    // not keep it open on a database that is being removed.
    void TearDown() override { publieken().AdoConnection.reset(); }

    // Identifies one user as start-up does; answers (id, superuser, new user).
    std::tuple<qint32, bool, bool> identify(const QString& user, const QString& machine, bool expectMessage) {
        // Cleared so that the flag answered below belongs to this call and not to an earlier one.
        publieken().NewUser = false;
        publieken().WindowsUserName = user;
        publieken().MachineName = machine;
        ScriptedDialogs dialogs;
        if (expectMessage) {
            dialogs.expect(Kind::Information);
        }
        IdentifyUser();
        // Without the check for an empty list, a message that never came would index past the end
        // instead of just failing the test.
        if (expectMessage && !dialogs.seen().empty()) {
            EXPECT_EQ(dialogs.seen()[0].text, "You are noted as a new user\r\n" + user);
        }
        return {publieken().OwnUserId, publieken().IsSuperuser, publieken().NewUser};
    }
    std::optional<platform::ado::testing::TestDatabase> db_;
};

TEST_P(IdentifyUserTest, FirstUserManagesOthersDoNotAndMachinesCount) {
    const auto [first, firstSuper, firstNew] = identify("jan", "desk-1", true);
    EXPECT_TRUE(firstSuper);
    EXPECT_TRUE(firstNew);
    const auto [second, secondSuper, secondNew] = identify("piet", "desk-2", true);
    EXPECT_FALSE(secondSuper);
    EXPECT_TRUE(secondNew);
    EXPECT_NE(second, first);
    // The same name on another computer counts as another user, so "jan" on "laptop" gets a third
    // id and is no system manager.
    const auto [elsewhere, elsewhereSuper, elsewhereNew] = identify("jan", "laptop", true);
    EXPECT_NE(elsewhere, first);
    EXPECT_NE(elsewhere, second);
    EXPECT_FALSE(elsewhereSuper);
    // Back on the first computer the old row is found: same id, still system manager, and no
    // message.
    const auto [again, againSuper, againNew] = identify("jan", "desk-1", false);
    EXPECT_EQ(again, first);
    EXPECT_TRUE(againSuper);
    EXPECT_FALSE(againNew);
    EXPECT_EQ(publieken().CurrentUserId, first);
}

// An apostrophe ends a text in SQL, so both names have to be escaped when the row is added and
// again when it is looked up; the second call tests the lookup.
TEST_P(IdentifyUserTest, ApostrophesInNamesDoNotStopStartUp) {
    const auto [id, super, isNew] = identify("O'Brien", "Bob's-PC", true);
    EXPECT_TRUE(isNew);
    Recordset row = publieken().AdoConnection->execute(
        "Select Username, Machine_Name from User_Definition where Id = " + QString::number(id));
    EXPECT_EQ(row.field("Username").toString(), "O'Brien");
    EXPECT_EQ(row.field("Machine_Name").toString(), "Bob's-PC");
    const auto [again, againSuper, againNew] = identify("O'Brien", "Bob's-PC", false);
    EXPECT_EQ(again, id);
    EXPECT_FALSE(againNew);
}

// A data source that already exists and reaches an empty database: the tables are made,
// the corporate folder is stored, and the second start purges orphan links.
class StartupOnDatabaseTest : public StartupTest, public testing::WithParamInterface<Backend> {};

TEST_P(StartupOnDatabaseTest, EmptyDatabaseIsSetUpAndAStartLaterPurgesOrphans) {
    TARN_REQUIRE_BACKEND(GetParam());
    // Has to exist before Main, and stays alive through both starts.
    platform::ado::testing::TestDatabase db(GetParam());
    {
        ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        Main();
    }
    // The data source was there already, so this is no first run, yet the empty database still
    // gets its tables and its first user.
    EXPECT_FALSE(publieken().FirstRun);
    EXPECT_FALSE(publieken().AddinDisabled);
    EXPECT_TRUE(publieken().IsSuperuser);
    EXPECT_EQ(modRegistry().CorporateFolder, folder_ + "/Corporate");
    Connection& c = *publieken().AdoConnection;
    // No contact 999 was ever added, which makes this link an orphan. The count of 1 proves it was
    // stored, so the 0 after the next start comes from the purge.
    c.execute("Insert into RelationContactsAndCompanies (Contact_Id, Company_Id) Values (999, 1)");
    EXPECT_EQ(count(c, "Select count(*) from RelationContactsAndCompanies"), 1);
    reload();
    Main();
    EXPECT_FALSE(publieken().NewUser);
    // The reference c went stale with reload(), so the new connection is taken from the state.
    EXPECT_EQ(count(*publieken().AdoConnection, "Select count(*) from RelationContactsAndCompanies"), 0);
}

INSTANTIATE_TEST_SUITE_P(Backends, StartupOnDatabaseTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

INSTANTIATE_TEST_SUITE_P(Backends, IdentifyUserTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
