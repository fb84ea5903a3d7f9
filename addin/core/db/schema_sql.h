#pragma once
// The SQL files of resources/sql, built into the library.

namespace duruduz::schema {

extern const char* const kSqliteTables;
extern const char* const kPostgresTables;
extern const char* const kSeedRows;  // in the add-in's own dialect, for both kinds

}  // namespace duruduz::schema
