/*
 * Looks up, describes, checks and registers ODBC data sources through the installer library and
 * the driver manager; nothing here opens a connection. A connection string is split into
 * attributes, and targetOf fills the gaps from the settings of the named data source.
 * describeConnection turns that result into text, while connectionProblem tests it against the
 * registered names, the installed drivers and the file system. Registration tries the driver's own
 * set-up routine, then writes the entry itself. The installer's configuration mode is shared
 * state, which UserMode narrows to the user's entries while they are written or removed.
 */
#include "platform/ado/data_sources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <QDir>
#include <QFileInfo>

#include <cstring>
#include <unistd.h>

namespace platform::ado {
namespace {

// The installer's pending error messages, joined.
QString installerMessage() {
    QStringList lines;
    // The installer numbers its error records from 1 and keeps at most 8, so the loop asks for
    // each until one is not there.
    for (WORD i = 1; i <= 8; ++i) {
        DWORD code = 0;
        char message[SQL_MAX_MESSAGE_LENGTH] = {};
        WORD length = 0;
        const RETCODE rc = SQLInstallerError(i, &code, message, sizeof message, &length);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        lines << QStringLiteral("%1 (installer error %2)").arg(QString::fromUtf8(message).trimmed()).arg(code);
    }
    return lines.join(u'\n');
}

// Restores the installer's configuration mode when leaving a scope.
struct UserMode {
    UserMode() { SQLSetConfigMode(ODBC_USER_DSN); }
    // Both modes are set outright and the earlier one is not read. A UserMode nested inside
    // another would therefore end the user-only mode for the outer scope too.
    ~UserMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

// The attributes of a connection string, keys in upper case; "{...}" values unbraced.
std::vector<std::pair<QString, QString>> connectionAttributes(const QString& connectionString) {
    std::vector<std::pair<QString, QString>> attributes;
    const QString text = connectionString;
    qsizetype pos = 0;
    // Each round takes one attribute and leaves pos at the start of the next. In
    // "Driver={a;b};Database=c" the "=" is at 6 and the brace at 7 closes at 11, so the value is
    // "a;b"; the next ";" is at 12 and the second key starts at 13.
    while (pos < text.size()) {
        const qsizetype eq = text.indexOf(u'=', pos);
        // Text left over without a "=", such as trailing blanks, gives no attribute.
        if (eq < 0) {
            break;
        }
        const QString key = text.mid(pos, eq - pos).trimmed().toUpper();
        QString value;
        pos = eq + 1;
        if (pos < text.size() && text[pos] == u'{') {
            const qsizetype close = text.indexOf(u'}', pos + 1);
            // A brace that is never closed takes the rest of the text as its value; the search for
            // ";" from there finds nothing and the loop ends.
            const qsizetype end = close < 0 ? text.size() : close;
            value = text.mid(pos + 1, end - pos - 1);
            pos = text.indexOf(u';', end);
        } else {
            const qsizetype semi = text.indexOf(u';', pos);
            value = text.mid(pos, (semi < 0 ? text.size() : semi) - pos).trimmed();
            pos = semi;
        }
        attributes.emplace_back(key, value);
        if (pos < 0) {
            break;
        }
        ++pos;
    }
    return attributes;
}

// The comparison is exact, so the key must be passed in upper case, as connectionAttributes stores
// it. The first match wins, and a missing attribute looks the same as an empty one.
QString attribute(const std::vector<std::pair<QString, QString>>& attributes, const QString& key) {
    for (const auto& [k, v] : attributes) {
        if (k == key) {
            return v;
        }
    }
    return {};
}

QString dataSourceSetting(const QString& dsn, const char* key) {
    char buffer[4096] = {};
    // The empty default makes a missing key, or a data source that is not registered, come back as
    // an empty string rather than as an error.
    SQLGetPrivateProfileString(dsn.toUtf8().constData(), key, "", buffer, sizeof buffer, "odbc.ini");
    return QString::fromUtf8(buffer).trimmed();
}

struct Target {
    QString dsn;
    QString driver;
    QString database;  // a file, or a database on a server
    QString server;
};

// What the connection string says wins over what the data source registers, because a setting is
// read only where the attribute is empty. "DSN=a;Database=/x.db" keeps /x.db and takes just the
// driver and server from the entry of a.
Target targetOf(const QString& connectionString) {
    const auto attributes = connectionAttributes(connectionString);
    Target t;
    t.dsn = attribute(attributes, QStringLiteral("DSN"));
    t.driver = attribute(attributes, QStringLiteral("DRIVER"));
    t.database = attribute(attributes, QStringLiteral("DATABASE"));
    t.server = attribute(attributes, QStringLiteral("SERVERNAME"));
    if (t.server.isEmpty()) {
        t.server = attribute(attributes, QStringLiteral("SERVER"));
    }
    if (!t.dsn.isEmpty()) {
        if (t.driver.isEmpty()) {
            t.driver = dataSourceSetting(t.dsn, "Driver");
        }
        if (t.database.isEmpty()) {
            t.database = dataSourceSetting(t.dsn, "Database");
        }
        if (t.server.isEmpty()) {
            t.server = dataSourceSetting(t.dsn, "Servername");
        }
    }
    return t;
}

// A part of the name is enough, so that both an installed name such as "SQLite3" and a library
// path such as "/usr/lib/libsqlite3odbc.so" count.
bool isFileDriver(const QString& driver) {
    return driver.contains(u"sqlite", Qt::CaseInsensitive);
}

// Why a database file cannot be opened or made, from the file system.
QString databaseFileProblem(const QString& file) {
    const QFileInfo info(file);
    if (info.isDir()) {
        return QStringLiteral("\"%1\" is a folder, not a database file").arg(file);
    }
    // The nearest part of the path that exists.
    QString folder = info.absolutePath();
    QString missing;
    // Climbs until a folder exists, keeping the last one that did not. For /a/b/c/x.db with only
    // /a present, missing goes from /a/b/c to /a/b and folder stops at /a, so the message names
    // /a/b, the first folder to create.
    while (!QFileInfo::exists(folder) && folder != QDir::rootPath() && !folder.isEmpty()) {
        missing = folder;
        folder = QFileInfo(folder).absolutePath();
    }
    // Tested before missing is reported: when /a is a plain file, /a/b is missing as well, but the
    // file is the real obstacle.
    if (!QFileInfo(folder).isDir()) {
        return QStringLiteral("\"%1\" is a file where the folder of the database must be").arg(folder);
    }
    if (!missing.isEmpty()) {
        return QStringLiteral("the folder \"%1\" does not exist").arg(missing);
    }
    const QByteArray folderName = QFile::encodeName(folder);
    // Making a new file needs write and search permission on its folder; an existing file is
    // judged by its own permissions below.
    if (!info.exists() && ::access(folderName.constData(), W_OK | X_OK) != 0) {
        return QStringLiteral("the folder \"%1\" is read-only").arg(folder);
    }
    if (info.exists() && ::access(QFile::encodeName(file).constData(), R_OK | W_OK) != 0) {
        return QStringLiteral("the database file \"%1\" is read-only").arg(file);
    }
    return {};
}

}  // namespace

// Only the data source, driver, server and database go into the text. Other attributes, such as a
// user name or password, are left out, so the result can be shown in messages.
QString describeConnection(const QString& connectionString) {
    const Target t = targetOf(connectionString);
    QStringList parts;
    if (!t.driver.isEmpty()) {
        parts << QStringLiteral("driver \"%1\"").arg(t.driver);
    }
    if (!t.server.isEmpty()) {
        parts << QStringLiteral("server %1").arg(t.server);
    }
    if (!t.database.isEmpty()) {
        parts << QStringLiteral("database \"%1\"").arg(t.database);
    }
    QString text = t.dsn.isEmpty() ? QStringLiteral("the data source") : QStringLiteral("data source \"%1\"").arg(t.dsn);
    if (!parts.isEmpty()) {
        text += QStringLiteral(" (%1)").arg(parts.join(QStringLiteral(", ")));
    }
    return text;
}

QString connectionProblem(const QString& connectionString) {
    const Target t = targetOf(connectionString);
    // Comes before the driver test, since an unregistered data source usually yields no driver
    // either and the message would then name the wrong cause.
    if (!t.dsn.isEmpty() && !dataSourceExists(t.dsn)) {
        return QStringLiteral("the data source \"%1\" is not registered").arg(t.dsn);
    }
    if (t.driver.isEmpty()) {
        return t.dsn.isEmpty() ? QStringLiteral("no data source or driver is named") :
                                 QStringLiteral("the data source \"%1\" names no driver").arg(t.dsn);
    }
    // A driver given as a library path is loaded as it stands; a name must be installed.
    if (!t.driver.contains(u'/') && !installedDrivers().contains(t.driver, Qt::CaseInsensitive)) {
        return QStringLiteral("the ODBC driver \"%1\" is not installed").arg(t.driver);
    }
    // Only a file database can be examined from here. For a server an empty result means that the
    // settings look complete, not that the server answers.
    if (isFileDriver(t.driver)) {
        return t.database.isEmpty() ? QStringLiteral("no database file is named") : databaseFileProblem(t.database);
    }
    return {};
}

QStringList installedDrivers() {
    QStringList drivers;
    char buffer[16384] = {};
    WORD length = 0;
    // A failed call gives an empty list, which the callers here cannot tell from having no
    // drivers: they then report a named driver as not installed.
    if (!SQLGetInstalledDrivers(buffer, sizeof buffer, &length)) {
        return drivers;
    }
    // NUL-separated names, ended by a second NUL.
    for (const char* p = buffer; *p && p < buffer + sizeof buffer; p += strlen(p) + 1) {
        drivers << QString::fromUtf8(p);
    }
    return drivers;
}

QStringList dataSourceNames() {
    QStringList names;
    SQLHENV env = SQL_NULL_HENV;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS) {
        return names;
    }
    // The ODBC version must be declared before the environment is used; the driver manager refuses
    // SQLDataSources without it.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[1024] = {};
        SQLCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
        // The normal end of the list and an error both stop the loop, and the names gathered so
        // far are returned.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
        // Asking for the first entry again would restart the list and the loop would not end.
        direction = SQL_FETCH_NEXT;
        const QString text =
            QString::fromUtf8(reinterpret_cast<const char*>(name), std::min<qsizetype>(nameLength, sizeof name - 1));
        if (!text.trimmed().isEmpty()) {
            names << text;
        }
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return names;
}

bool dataSourceExists(const QString& name) {
    return dataSourceNames().contains(name, Qt::CaseInsensitive);
}

RegistrationResult registerDataSource(const QString& name, const QString& driver,
                                      const std::vector<std::pair<QString, QString>>& attributes) {
    // Every refusal names the data source, the driver, the database and where user data
    // sources are kept, then the cause.
    const auto refused = [&](const QString& why) {
        QString database;
        for (const auto& [key, value] : attributes) {
            if (key.compare(u"Database", Qt::CaseInsensitive) == 0) {
                database = value;
            }
        }
        QString iniFile = qEnvironmentVariable("ODBCINI");
        if (iniFile.isEmpty()) {
            iniFile = QDir::homePath() + QStringLiteral("/.odbc.ini");
        }
        return RegistrationResult{
            false, QStringLiteral("The data source \"%1\" (driver \"%2\", database \"%3\") could not be registered in "
                                  "\"%4\": %5")
                       .arg(name, driver, database, iniFile, why)};
    };
    // Checked first, so that an unknown driver gets a plain cause and neither way of registering
    // is tried.
    if (!installedDrivers().contains(driver, Qt::CaseInsensitive)) {
        return refused(QStringLiteral("the ODBC driver \"%1\" is not installed.").arg(driver));
    }
    // The driver's set-up routine takes "key=value" pairs, each ending in NUL, the list in a second NUL.
    QByteArray list = "DSN=" + name.toUtf8() + '\0';
    for (const auto& [key, value] : attributes) {
        list += key.toUtf8() + '=' + value.toUtf8() + '\0';
    }
    // For a data source a with one attribute the list is now "DSN=a", NUL, "Database=/x.db", NUL,
    // NUL.
    list += '\0';
    const QByteArray driverName = driver.toUtf8();
    // With no parent window the set-up routine is asked to work without showing a dialog.
    if (SQLConfigDataSource(nullptr, ODBC_ADD_DSN, driverName.constData(), list.constData())) {
        return {true, {}};
    }
    installerMessage();  // the driver has no set-up routine: write the entry ourselves

    // Lives until the function returns, so the writes below go to the user's file, and the mode is
    // set back on the refusals too.
    UserMode mode;
    const QByteArray dsn = name.toUtf8();
    // Must precede the settings: it creates the section with its driver and replaces an old
    // section of that name, which would take settings written earlier with it.
    if (!SQLWriteDSNToIni(dsn.constData(), driverName.constData())) {
        const QString why = installerMessage();
        return refused(why.isEmpty() ? QStringLiteral("the installer gave no reason.") : why);
    }
    for (const auto& [key, value] : attributes) {
        if (!SQLWritePrivateProfileString(dsn.constData(), key.toUtf8().constData(), value.toUtf8().constData(),
                                          "odbc.ini")) {
            const QString why = installerMessage();
            return refused(QStringLiteral("the setting %1 could not be written: %2")
                               .arg(key, why.isEmpty() ? QStringLiteral("the installer gave no reason.") : why));
        }
    }
    return {true, {}};
}

bool removeDataSource(const QString& name) {
    // Keeps the removal to the user's entries, so that a system data source of the same name is
    // not the target.
    UserMode mode;
    return SQLRemoveDSNFromIni(name.toUtf8().constData());
}

}  // namespace platform::ado
