/*
 * Gives each test a database of its own, reached through ODBC, without touching the user's ODBC
 * settings. The environment is first pointed at a temporary folder; a TestDatabase then picks a
 * file or creates a server database, registers it as a data source and undoes this when destroyed.
 * The PostgreSQL server comes from an environment variable, and without it unavailableReason
 * supplies the text for skipping the case.
 */
#include "platform/ado/testing/odbc_test_env.h"

#include "platform/ado/ado.h"
#include "platform/ado/data_sources.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QStringList>
#include <cstdlib>
#include <stdexcept>
#include <unistd.h>

namespace platform::ado::testing {
namespace {

std::vector<std::pair<QString, QString>> serverAttributes() {
    std::vector<std::pair<QString, QString>> pairs;
    const QString text = QString::fromLocal8Bit(qgetenv(kPostgresVariable));
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        // Parts without "=" or without a key are dropped: "Port=5432;junk" gives one pair. An
        // unset variable gives none, which unavailableReason takes as no server.
        if (eq > 0) {
            pairs.emplace_back(part.left(eq).trimmed(), part.mid(eq + 1).trimmed());
        }
    }
    return pairs;
}

QString driverString(const std::vector<std::pair<QString, QString>>& attributes, const QString& database) {
    QString s = QStringLiteral("Driver={PostgreSQL Unicode};");
    for (const auto& [k, v] : attributes) {
        s += k + u'=' + v + u';';
    }
    return s + QStringLiteral("Database=") + database + u';';
}

}  // namespace

QString usePrivateOdbcConfig() {
    static std::unique_ptr<QTemporaryDir> folder;
    // Done once for the process; later calls return the same folder, which is deleted when the
    // process ends.
    if (!folder) {
        folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tarn-odbc-XXXXXX"));
        const QString path = folder->path();
        // The machine's drivers, without psqlODBC's communication log (a file per process in /tmp).
        QFile machine(QStringLiteral("/etc/odbcinst.ini"));
        QFile drivers(path + QStringLiteral("/odbcinst.ini"));
        if (machine.open(QIODevice::ReadOnly) && drivers.open(QIODevice::WriteOnly)) {
            drivers.write(machine.readAll().replace("CommLog=1", "CommLog=0"));
        }
        // An empty system file hides the machine's own data sources from the tests.
        QFile systemIni(path + QStringLiteral("/odbc.ini"));
        systemIni.open(QIODevice::WriteOnly);
        // These must be set before the first ODBC call that is to use the private folder. The last
        // argument replaces values already present in the environment.
        setenv("ODBCSYSINI", path.toLocal8Bit().constData(), 1);
        setenv("ODBCINI", (path + QStringLiteral("/user-odbc.ini")).toLocal8Bit().constData(), 1);
        setenv("HOME", path.toLocal8Bit().constData(), 1);
    }
    return folder->path();
}

std::string unavailableReason(Backend backend) {
    if (backend == Backend::SQLite) {
        return {};
    }
    if (serverAttributes().empty()) {
        return std::string("PostgreSQL case skipped: ") + kPostgresVariable +
               " is not set. Start the test server with `source scripts/test-services.sh` "
               "(as scripts/test.sh does) and run the test again from that shell.";
    }
    return {};
}

TestDatabase::TestDatabase(Backend backend, const QString& dataSourceName)
    : backend_(backend), dsn_(dataSourceName), folder_(std::make_unique<QTemporaryDir>()) {
    // Must come before the registration, which would otherwise write into the user's real
    // odbc.ini.
    usePrivateOdbcConfig();
    if (backend == Backend::SQLite) {
        file_ = folder_->path() + QStringLiteral("/test.sqlite");
        driver_ = QStringLiteral("SQLite3");
        attributes_ = {{QStringLiteral("Database"), file_}};
    } else {
        static QAtomicInteger<int> counter;
        // Process id, counter and the low 24 bits of the address in hex make the name, such as
        // tarn_t4711_0_a1b2c3, so parallel runs do not collide. It stays in lower case because it
        // is used unquoted, and PostgreSQL folds such names.
        database_ = QStringLiteral("tarn_t%1_%2_%3")
                        .arg(getpid())
                        .arg(counter.fetchAndAddRelaxed(1))
                        .arg(QString::number(reinterpret_cast<quintptr>(this) & 0xffffff, 16));
        const auto server = serverAttributes();
        Connection admin;
        // A database can only be created from a session on one that exists already, hence the
        // connection to "postgres".
        admin.open(driverString(server, QStringLiteral("postgres")));
        admin.execute(QStringLiteral("CREATE DATABASE ") + database_);
        driver_ = QStringLiteral("PostgreSQL Unicode");
        attributes_ = server;
        attributes_.emplace_back(QStringLiteral("Database"), database_);
    }
    const RegistrationResult registered = registerDataSource(dsn_, driver_, attributes_);
    if (!registered.ok) {
        throw std::runtime_error("test data source not registered: " + registered.message.toStdString());
    }
}

TestDatabase::~TestDatabase() {
    removeDataSource(dsn_);
    if (backend_ == Backend::PostgreSQL && !database_.isEmpty()) {
        // An exception leaving a destructor would end the whole test program.
        try {
            Connection admin;
            admin.open(driverString(serverAttributes(), QStringLiteral("postgres")));
            // FORCE ends sessions still open on the database, which would otherwise block the
            // drop.
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database_ + QStringLiteral(" WITH (FORCE)"));
        } catch (const std::exception&) {
            // The server is stopped with its folder when the test run ends.
        }
    }
}

// Names the driver and attributes instead of the data source, so a test can reach the same
// database without the registration.
QString TestDatabase::connectionString() const {
    QString s = QStringLiteral("Driver={") + driver_ + QStringLiteral("};");
    for (const auto& [k, v] : attributes_) {
        s += k + u'=' + v + u';';
    }
    return s;
}

std::string backendName(const ::testing::TestParamInfo<Backend>& info) {
    // GoogleTest accepts only letters, digits and underscores in these names.
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

}  // namespace platform::ado::testing
