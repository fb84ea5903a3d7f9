/*
 * Registers, looks up, opens and removes ODBC data sources against a real ini file and the SQLite
 * driver, and checks what the errors say when a step fails. The private configuration folder lasts
 * for the whole process, so a source that one test leaves registered is visible to the tests after
 * it; the tests share no source names. ODBCINI gives the path of the user ini file, which some
 * tests read, extend or redirect directly, so usePrivateOdbcConfig has to run before them.
 */
#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"
#include "platform/ado/testing/odbc_test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace platform::ado {
namespace {

using testing::Backend;

TEST(DataSourcesTest, RegisteredSourceIsFoundWhateverItsCaseAndOpens) {
    const QString folder = testing::usePrivateOdbcConfig();
    // Shows that the later hits come from this registration and not from an entry left in the
    // shared folder.
    EXPECT_FALSE(dataSourceExists("CarrowTesselAddIn"));
    const RegistrationResult r =
        registerDataSource("CarrowTesselAddIn", "SQLite3",
                           {{"Database", folder + "/dsn-test.sqlite"}, {"Description", "Carrow and Tessel Addin"}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(dataSourceExists("CarrowTesselAddIn"));
    EXPECT_TRUE(dataSourceExists("carrowtesseladdin"));
    EXPECT_TRUE(dataSourceExists("CARROWTESSELADDIN"));
    // A leading part of a registered name must not match: the lookup ignores case but compares
    // whole names.
    EXPECT_FALSE(dataSourceExists("CarrowTessel"));

    // The user data source is written to the private ini file, not the machine's.
    QFile ini(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[CarrowTesselAddIn]"));
    EXPECT_TRUE(text.contains("dsn-test.sqlite"));

    Connection c;
    // Opens by the lower-case spelling, so the driver manager has to resolve the name regardless
    // of case as well.
    c.open("DSN=carrowtesseladdin");
    EXPECT_EQ(c.dialect(), Dialect::SQLite);
    // Creating a table makes SQLite write to its database, so the file check below proves that the
    // Database attribute reached the driver.
    c.execute("create table a (x integer)");
    EXPECT_TRUE(QFile::exists(folder + "/dsn-test.sqlite"));
    c.close();

    EXPECT_TRUE(removeDataSource("CarrowTesselAddIn"));
    EXPECT_FALSE(dataSourceExists("CarrowTesselAddIn"));
}

TEST(DataSourcesTest, OpeningAnUnknownSourceRaisesTheDriverManagersMessage) {
    testing::usePrivateOdbcConfig();
    Connection c;
    try {
        c.open("DSN=NoSuchSourceAnywhere");
        FAIL() << "opened a data source that does not exist";
    } catch (const Error& e) {
        // IM002 is the ODBC state for a data source name that is not found when there is no
        // default driver.
        EXPECT_EQ(e.sqlState(), "IM002");
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_FALSE(c.errors().empty());
    }
    EXPECT_FALSE(c.isOpen());
    // After the failed open the connection stays closed, and using it raises an Error instead of
    // doing nothing.
    EXPECT_THROW(c.execute("select 1"), Error);
}

TEST(DataSourcesTest, RegistrationOnAMissingDriverFailsWithAMessage) {
    testing::usePrivateOdbcConfig();
    // With a known driver listed, the failure below is down to the driver's name and not to an
    // empty driver list.
    EXPECT_TRUE(installedDrivers().contains("SQLite3"));
    const RegistrationResult r = registerDataSource("Broken", "No Such Driver", {{"Database", "/x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("No Such Driver")) << r.message.toStdString();
    // A refused registration must not leave a partial entry behind.
    EXPECT_FALSE(dataSourceExists("Broken"));
}

// The first description of the error opening `connectionString`.
QString openFailure(const QString& connectionString) {
    Connection c;
    try {
        c.open(connectionString);
    } catch (const Error& e) {
        EXPECT_FALSE(c.isOpen());
        return e.description();
    }
    // FAIL() returns without a value and cannot be used in a function that returns a QString.
    // ADD_FAILURE() only records the failure; the empty text returned next then lacks every
    // expected part.
    ADD_FAILURE() << "opened " << connectionString.toStdString();
    return {};
}

TEST(DataSourcesTest, AFailedConnectionNamesTheSourceTheDriverTheFileAndTheCause) {
    const QString folder = testing::usePrivateOdbcConfig();
    // A file where the database's folder must be: even root cannot create the database.
    const QString blocker = folder + "/not-a-folder";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString blocked = blocker + "/data/duruduz.sqlite";
    // A data source whose driver is not installed, written as another program might.
    QFile ini(qEnvironmentVariable("ODBCINI"));
    // Append mode keeps the sections already in the ini file, and the close below flushes the new
    // one before registerDataSource and the driver manager use the same file.
    ASSERT_TRUE(ini.open(QIODevice::Append));
    ini.write("[Orphaned]\nDriver=Vanished Driver\nDatabase=/srv/orphaned.sqlite\n");
    ini.close();
    // Registering succeeds although the database can never be created there; the bad path only
    // shows when the source is opened.
    ASSERT_TRUE(registerDataSource("Blocked", "SQLite3", {{"Database", blocked}}).ok);

    struct Case {
        QString connectionString;
        QStringList expected;
    };
    // The file cases expect the message to name the first bad step of the path, not its end: for
    // folder/missing/deeper/x.sqlite that is folder/missing, and for the blocked path it is
    // not-a-folder, which exists but is a file.
    const Case cases[] = {
        {"DSN=Orphaned",
         {"\"Orphaned\"", "\"Vanished Driver\"", "/srv/orphaned.sqlite", "driver \"Vanished Driver\" is not installed",
          "The driver says: "}},
        {"Driver={SQLite3};Database=" + blocked,
         {"\"SQLite3\"", blocked, "\"" + blocker + "\" is a file where the folder", "The driver says: "}},
        {"DSN=Blocked", {"\"Blocked\"", "\"SQLite3\"", blocked, "is a file where the folder"}},
        {"Driver={SQLite3};Database=" + folder + "/missing/deeper/x.sqlite",
         {"the folder \"" + folder + "/missing\" does not exist"}},
        {"DSN=NeverRegistered", {"\"NeverRegistered\" is not registered"}},
    };
    for (const Case& c : cases) {
        const QString message = openFailure(c.connectionString);
        for (const QString& part : c.expected) {
            EXPECT_TRUE(message.contains(part)) << c.connectionString.toStdString() << "\n  " << message.toStdString()
                                                << "\n  lacks " << part.toStdString();
        }
    }
}

TEST(DataSourcesTest, AFailedRegistrationNamesTheSourceTheDriverTheFileAndTheCause) {
    const QString folder = testing::usePrivateOdbcConfig();
    const QString iniFile = qEnvironmentVariable("ODBCINI");
    // The user data sources cannot be written: a file stands where their folder must be.
    const QString blocker = folder + "/ini-blocker";
    QFile file(blocker);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString blockedIni = blocker + "/odbc.ini";
    // The environment belongs to the whole process, so the redirection covers just the one call
    // and is undone before anything is checked.
    qputenv("ODBCINI", QFile::encodeName(blockedIni));
    const RegistrationResult r = registerDataSource("Unwritable", "SQLite3", {{"Database", folder + "/u.sqlite"}});
    qputenv("ODBCINI", QFile::encodeName(iniFile));
    EXPECT_FALSE(r.ok);
    // The loop needs one element type for the braced list, hence the explicit QString around the
    // plain literals.
    for (const QString& part : {QString("\"Unwritable\""), QString("\"SQLite3\""), folder + "/u.sqlite", blockedIni}) {
        EXPECT_TRUE(r.message.contains(part)) << r.message.toStdString() << "\n  lacks " << part.toStdString();
    }
}

}  // namespace
}  // namespace platform::ado
