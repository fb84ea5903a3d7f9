#pragma once
// Database access of the record classes: the add-in's one connection and its shared
// recordset (both created on first use), statements, text literals, and a transaction
// that rolls back unless committed.

#include "platform/ado/ado.h"

#include <QString>

namespace addin::records::detail {

platform::ado::Connection& connection();
// Runs a query into the shared recordset and returns it.
platform::ado::Recordset& openShared(const QString& sql);
void closeShared();
void execute(const QString& sql);
// Runs an insert and gives exactly its row its business id (= its Id), in one
// transaction; returns the id.
qint32 insertAndNumber(const QString& insertSql, const QString& table, const QString& businessIdColumn);

// A text as an SQL literal, stored as typed (apostrophes included).
QString sqlText(const QString& text);
// A text column of the current row; a Null (rows written by restore or synchronisation
// may hold one) reads as "".
QString textField(const platform::ado::Recordset& rs, const char* column);

class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    bool done_ = false;
};

}  // namespace addin::records::detail
