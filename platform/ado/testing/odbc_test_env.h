#pragma once
// Test support for code that reaches a database through ODBC. Every database test runs
// on both back ends: a SQLite file, and a fresh database on the private PostgreSQL
// server that scripts/test-services.sh starts (its address in TARN_TEST_PGSQL, as ODBC
// attributes "Servername=...;Port=...;Username=..."). ODBC ini files are kept in a
// private folder (ODBCSYSINI, ODBCINI and HOME point there), so no test touches the
// machine's data sources.
//
//   class MyTest : public ::testing::TestWithParam<platform::ado::testing::Backend> {
//       void SetUp() override { TARN_REQUIRE_BACKEND(GetParam()); db_.emplace(GetParam()); }
//       std::optional<platform::ado::testing::TestDatabase> db_;
//   };
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace platform::ado::testing {

enum class Backend { SQLite, PostgreSQL };

// The name of the environment variable that tells where the test server listens.
inline constexpr const char* kPostgresVariable = "TARN_TEST_PGSQL";

// Points the ODBC configuration at a private folder for the rest of the process (once);
// the drivers of /etc/odbcinst.ini are copied there. Returns the folder.
QString usePrivateOdbcConfig();

// Empty when the back end can be used; otherwise why not (and how to make it usable).
std::string unavailableReason(Backend backend);

// A fresh, empty database on one back end, registered as a user data source.
// SQLite: a file in a temporary folder. PostgreSQL: a new database on the test server,
// dropped (with any session still on it) when this object goes.
class TestDatabase {
public:
    explicit TestDatabase(Backend backend, const QString& dataSourceName = QStringLiteral("CarrowTesselAddIn"));
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Backend backend() const { return backend_; }
    const QString& dataSourceName() const { return dsn_; }
    // A driver connection string for this database. Tests open by it rather than by
    // "DSN=": the driver manager keeps its own cache of the ini files (by modification
    // time in whole seconds), so a data source re-registered within the same second in
    // one process may still resolve to its previous driver. Start-up code that opens by
    // data-source name runs once per process and is not affected.
    QString connectionString() const;
    // The SQLite file (empty for PostgreSQL).
    const QString& file() const { return file_; }
    // The driver and attributes the data source was registered with.
    const QString& driver() const { return driver_; }
    const std::vector<std::pair<QString, QString>>& attributes() const { return attributes_; }

private:
    Backend backend_;
    QString dsn_;
    QString file_;
    QString database_;  // PostgreSQL database name
    QString driver_;
    std::vector<std::pair<QString, QString>> attributes_;
    std::unique_ptr<QTemporaryDir> folder_;
};

std::string backendName(const ::testing::TestParamInfo<Backend>& info);
// How test output names a back end.
inline void PrintTo(Backend backend, std::ostream* os) {
    *os << (backend == Backend::SQLite ? "SQLite" : "PostgreSQL");
}

}  // namespace platform::ado::testing

#define TARN_ALL_BACKENDS \
    ::testing::Values(::platform::ado::testing::Backend::SQLite, ::platform::ado::testing::Backend::PostgreSQL)

// Skips (never passes) a test whose back end is not available, saying how to start it.
#define TARN_REQUIRE_BACKEND(backend)                                                        \
    do {                                                                                     \
        const std::string tarnReason = ::platform::ado::testing::unavailableReason(backend); \
        if (!tarnReason.empty()) {                                                           \
            GTEST_SKIP() << tarnReason;                                                      \
        }                                                                                    \
    } while (0)
