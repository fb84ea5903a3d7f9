#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"
#include "platform/ado/testing/odbc_test_env.h"

#include <QFile>
#include <gtest/gtest.h>

namespace platform::ado {
namespace {

using testing::Backend;

TEST(DataSourcesTest, RegisteredSourceIsFoundWhateverItsCaseAndOpens) {
    const QString folder = testing::usePrivateOdbcConfig();
    EXPECT_FALSE(dataSourceExists("CarrowTesselAddIn"));
    const RegistrationResult r =
        registerDataSource("CarrowTesselAddIn", "SQLite3",
                           {{"Database", folder + "/dsn-test.sqlite"}, {"Description", "Carrow and Tessel Addin"}});
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(dataSourceExists("CarrowTesselAddIn"));
    EXPECT_TRUE(dataSourceExists("carrowtesseladdin"));
    EXPECT_TRUE(dataSourceExists("CARROWTESSELADDIN"));
    EXPECT_FALSE(dataSourceExists("CarrowTessel"));

    // The user data source is written to the private ini file, not the machine's.
    QFile ini(qEnvironmentVariable("ODBCINI"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray text = ini.readAll();
    EXPECT_TRUE(text.contains("[CarrowTesselAddIn]"));
    EXPECT_TRUE(text.contains("dsn-test.sqlite"));

    Connection c;
    c.open("DSN=carrowtesseladdin");
    EXPECT_EQ(c.dialect(), Dialect::SQLite);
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
        EXPECT_EQ(e.sqlState(), "IM002");
        EXPECT_FALSE(e.description().isEmpty());
        EXPECT_FALSE(c.errors().empty());
    }
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("select 1"), Error);
}

TEST(DataSourcesTest, RegistrationOnAMissingDriverFailsWithAMessage) {
    testing::usePrivateOdbcConfig();
    EXPECT_TRUE(installedDrivers().contains("SQLite3"));
    const RegistrationResult r = registerDataSource("Broken", "No Such Driver", {{"Database", "/x"}});
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("No Such Driver")) << r.message.toStdString();
    EXPECT_FALSE(dataSourceExists("Broken"));
}

}  // namespace
}  // namespace platform::ado
