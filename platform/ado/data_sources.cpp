#include "platform/ado/data_sources.h"

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <cstring>

namespace platform::ado {
namespace {

// The installer's pending error messages, joined.
QString installerMessage() {
    QStringList lines;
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
    ~UserMode() { SQLSetConfigMode(ODBC_BOTH_DSN); }
};

}  // namespace

QStringList installedDrivers() {
    QStringList drivers;
    char buffer[16384] = {};
    WORD length = 0;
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
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR name[1024] = {};
        SQLCHAR description[1024] = {};
        SQLSMALLINT nameLength = 0, descriptionLength = 0;
        const SQLRETURN rc = SQLDataSources(env, direction, name, sizeof name, &nameLength, description,
                                            sizeof description, &descriptionLength);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
            break;
        }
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
    if (!installedDrivers().contains(driver, Qt::CaseInsensitive)) {
        return {false,
                QStringLiteral("The ODBC driver \"%1\" is not installed; the data source \"%2\" was not registered.")
                    .arg(driver, name)};
    }
    // The driver's set-up routine takes "key=value" pairs, each ending in NUL, the list in a second NUL.
    QByteArray list = "DSN=" + name.toUtf8() + '\0';
    for (const auto& [key, value] : attributes) {
        list += key.toUtf8() + '=' + value.toUtf8() + '\0';
    }
    list += '\0';
    const QByteArray driverName = driver.toUtf8();
    if (SQLConfigDataSource(nullptr, ODBC_ADD_DSN, driverName.constData(), list.constData())) {
        return {true, {}};
    }
    installerMessage();  // the driver has no set-up routine: write the entry ourselves

    UserMode mode;
    const QByteArray dsn = name.toUtf8();
    if (!SQLWriteDSNToIni(dsn.constData(), driverName.constData())) {
        const QString why = installerMessage();
        return {false,
                why.isEmpty() ? QStringLiteral("The data source \"%1\" could not be registered.").arg(name) : why};
    }
    for (const auto& [key, value] : attributes) {
        if (!SQLWritePrivateProfileString(dsn.constData(), key.toUtf8().constData(), value.toUtf8().constData(),
                                          "odbc.ini")) {
            const QString why = installerMessage();
            return {false,
                    why.isEmpty()
                        ? QStringLiteral("The setting %1 of data source \"%2\" could not be written.").arg(key, name)
                        : why};
        }
    }
    return {true, {}};
}

bool removeDataSource(const QString& name) {
    UserMode mode;
    return SQLRemoveDSNFromIni(name.toUtf8().constData());
}

}  // namespace platform::ado
