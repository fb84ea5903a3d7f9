#pragma once
// ODBC data-source registration and look-up through unixODBC's installer library.
// Data sources are registered for the current user (a system one needs root on Linux);
// the driver manager finds user and system data sources alike.

#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

namespace platform::ado {

// The names of the installed ODBC drivers ("SQLite3", "PostgreSQL Unicode", ...).
QStringList installedDrivers();

// The names of all data sources the driver manager knows (user and system), in its order.
// Empty when no environment can be allocated.
QStringList dataSourceNames();

// True when a data source of that name is registered, compared without regard to case.
bool dataSourceExists(const QString& name);

struct RegistrationResult {
    bool ok = false;
    QString message;  // the installer's message when !ok
};

// Registers (or replaces) a user data source on the named driver ("SQLite3",
// "PostgreSQL Unicode") with the given attributes (name, value). The driver's own set-up
// routine is asked first; when the driver offers none, the entry is written through the
// installer's profile functions. A driver that is not installed is refused.
RegistrationResult registerDataSource(const QString& name, const QString& driver,
                                      const std::vector<std::pair<QString, QString>>& attributes);

// What a connection string opens, for messages: the data source, its driver and its
// database (file or server), with what a named data source registers filled in, e.g.
// data source "CarrowTesselAddIn" (driver "SQLite3", database "/home/u/duruduz.sqlite").
QString describeConnection(const QString& connectionString);

// Why a connection string cannot be opened, as far as the driver manager's settings and
// the file system tell: a driver that is not installed, a data source that is not
// registered, a database file whose folder is missing, is a file or cannot be written.
// Empty when nothing is found.
QString connectionProblem(const QString& connectionString);

// Removes a user data source. False when there was none or it could not be removed.
bool removeDataSource(const QString& name);

}  // namespace platform::ado
