// The translation of the add-in's SQL: any text (user input is built into statements)
// translates without reading outside it, and text inside literals comes through unchanged.
#include "platform/ado/dialect.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QString out = platform::ado::translateSql(sql, platform::ado::Dialect::PostgreSQL);
    // A literal built the way the add-in builds them survives whatever surrounds it.
    QString literal = sql;
    literal.replace(u"'"_qs, u"''"_qs);
    const QString statement = QStringLiteral("Insert into t (a) Values('") + literal + QStringLiteral("')");
    if (platform::ado::translateSql(statement, platform::ado::Dialect::SQLite) != statement) {
        abort();
    }
    // Translation only shortens forms or writes a date of fixed width in place of a shorter one.
    if (out.size() > sql.size() * 2 + 16) {
        abort();
    }
    return 0;
}
