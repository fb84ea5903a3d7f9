/*
 * Registers the data source, creates the schema, and supplies the literals and row numbering that
 * other code builds its statements with. EnsureSchema probes with SchemaExists and calls
 * CreateSchema when the probe fails; CreateSchema cuts the built-in scripts into single statements
 * and runs them in one transaction. New rows get their business id in a second statement, after
 * the insert has generated their Id.
 */
#include "addin/core/db/database.h"

#include "addin/core/db/schema_sql.h"

#include <QStringList>

namespace duruduz {

using platform::ado::Connection;
using platform::ado::Dialect;

namespace {

// Splits a script into statements at semicolons outside literals and "--" comments.
QStringList splitStatements(const QString& script) {
    QStringList statements;
    QString current;
    bool inLiteral = false;
    for (qsizetype i = 0; i < script.size(); ++i) {
        const QChar c = script[i];
        // A comment is dropped up to its line end and replaced by a newline, so the words around
        // it stay apart. The text "a; -- x;y" followed by a line "b" gives the two statements "a"
        // and "b".
        if (!inLiteral && c == u'-' && i + 1 < script.size() && script[i + 1] == u'-') {
            while (i < script.size() && script[i] != u'\n') {
                ++i;
            }
            current += u'\n';
            continue;
        }
        if (c == u'\'') {
            inLiteral = !inLiteral;  // a doubled apostrophe toggles twice
        }
        if (c == u';' && !inLiteral) {
            if (!current.trimmed().isEmpty()) {
                statements << current.trimmed();
            }
            current.clear();
            continue;
        }
        current += c;
    }
    // The last statement may lack its semicolon.
    if (!current.trimmed().isEmpty()) {
        statements << current.trimmed();
    }
    return statements;
}

}  // namespace

bool DataSourceExists() {
    return platform::ado::dataSourceExists(QString::fromLatin1(kDataSourceName));
}

platform::ado::RegistrationResult Create_Odbc_Dsn(const QString& databaseFile) {
    return platform::ado::registerDataSource(
        QString::fromLatin1(kDataSourceName), QString::fromLatin1(kDataSourceDriver),
        {{QStringLiteral("Description"), QString::fromLatin1(kDataSourceDescription)},
         {QStringLiteral("Database"), databaseFile}});
}

QString SchemaSql(Dialect dialect) {
    const char* tables = dialect == Dialect::PostgreSQL ? schema::kPostgresTables : schema::kSqliteTables;
    return QString::fromUtf8(tables) + u'\n' + QString::fromUtf8(schema::kSeedRows);
}

bool SchemaExists(Connection& connection) {
    try {
        // The probe looks at one table only, and an ado error of whatever cause counts as a
        // missing schema.
        connection.execute(QStringLiteral("Select Id from System where Id = 0"));
        return true;
    } catch (const platform::ado::Error&) {
        return false;
    }
}

void CreateSchema(Connection& connection) {
    const char* tables = connection.dialect() == Dialect::PostgreSQL ? schema::kPostgresTables : schema::kSqliteTables;
    QStringList statements = splitStatements(QString::fromUtf8(tables));
    // Seed rows go after the tables they are inserted into.
    statements << splitStatements(QString::fromUtf8(schema::kSeedRows));
    connection.beginTrans();
    try {
        for (const QString& statement : statements) {
            connection.execute(statement);
        }
        connection.commitTrans();
    } catch (...) {
        // A failed rollback is swallowed here so that the bare throw below still passes on the
        // error that stopped the script.
        try {
            connection.rollbackTrans();
        } catch (const platform::ado::Error&) {
            // The first error is the one worth reporting.
        }
        throw;
    }
}

bool EnsureSchema(Connection& connection) {
    if (SchemaExists(connection)) {
        return false;
    }
    CreateSchema(connection);
    return true;
}

QString SqlQuote(const QString& value) {
    QString text = value;
    return text.replace(u"'"_qs, u"''"_qs);
}

QString SqlQuote(qint64 value) {
    return QString::number(value);
}

QString SqlDate(const QDate& value) {
    // 5 March 2024 gives 03/05/2024; an invalid date gives an empty text.
    return value.toString(QStringLiteral("MM/dd/yyyy"));
}

qint32 AssignBusinessId(Connection& connection, const QString& table, const QString& businessIdColumn) {
    // This must directly follow the insert to be numbered, since another insert on the connection
    // would change the answer.
    const qint64 id = connection.lastInsertId();
    connection.execute(QStringLiteral("Update %1 set %2 = Id where Id = %3").arg(table, businessIdColumn).arg(id));
    return static_cast<qint32>(id);
}

qint32 InsertAndNumber(Connection& connection, const QString& insertSql, const QString& table,
                       const QString& businessIdColumn) {
    qint64 id = 0;
    if (connection.dialect() == Dialect::PostgreSQL) {
        // The server hands the generated id back from the insert itself: one round trip less.
        QString sql = insertSql.trimmed();
        // RETURNING has to be part of the insert itself, so closing semicolons are removed:
        // "Values(1);" becomes "Values(1) RETURNING Id".
        while (sql.endsWith(u';')) {
            sql.chop(1);
        }
        platform::ado::Recordset inserted = connection.execute(sql + QStringLiteral(" RETURNING Id"));
        id = inserted.field(0).toLongLong();
    } else {
        connection.execute(insertSql);
        id = connection.lastInsertId();
    }
    // The generated key doubles as the business id: a row with Id 12 gets 12 in that column as
    // well.
    connection.execute(QStringLiteral("Update %1 set %2 = Id where Id = %3").arg(table, businessIdColumn).arg(id));
    return static_cast<qint32>(id);
}

QString ReadMemoField(const platform::ado::Field& field) {
    return field.isNull() ? QString() : field.toString();
}

}  // namespace duruduz
