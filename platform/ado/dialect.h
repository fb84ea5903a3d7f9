#pragma once
// Translation of the original database's SQL dialect into the dialect of the database
// actually reached. Only the forms the add-in writes are rewritten, and never inside a
// string literal:
//   "Delete * from T"         -> "Delete from T"
//   #mm/dd/yyyy# date literal  -> 'yyyy-mm-dd' (with " hh:mm:ss" when a time follows)
//   #hh:mm:ss# time literal    -> 'hh:mm:ss'
//   [name] identifier          -> name
//   True / False               -> true / false
// Texts between apostrophes (with '' for an apostrophe inside) pass unchanged.

#include <QString>

namespace platform::ado {

enum class Dialect { Unknown, SQLite, PostgreSQL };

QString translateSql(const QString& sql, Dialect dialect);

}  // namespace platform::ado
