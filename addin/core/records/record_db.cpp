/*
 * Runs the record classes' SQL on a connection and a recordset kept in the add-in state. Since the
 * statements here share that connection, those issued while a Transaction object lives belong to
 * its transaction. A reference from openShared shows the new rows after the next openShared.
 */
#include "addin/core/records/record_db.h"

#include "addin/core/db/database.h"
#include "addin/core/state/state.h"

namespace addin::records::detail {

platform::ado::Connection& connection() {
    auto& state = publieken();
    if (!state.AdoConnection) state.AdoConnection = std::make_shared<platform::ado::Connection>();
    return *state.AdoConnection;
}

platform::ado::Recordset& openShared(const QString& sql) {
    auto& state = publieken();
    if (!state.SharedRecordset) state.SharedRecordset = std::make_shared<platform::ado::Recordset>();
    *state.SharedRecordset = connection().execute(sql);
    return *state.SharedRecordset;
}

void closeShared() {
    if (auto& rs = publieken().SharedRecordset; rs && rs->isOpen()) rs->close();
}

void execute(const QString& sql) {
    connection().execute(sql);
}

qint32 insertAndNumber(const QString& insertSql, const QString& table, const QString& businessIdColumn) {
    Transaction transaction;
    // If this throws, the transaction's destructor takes back a row that was inserted but not yet
    // numbered.
    const qint32 id = duruduz::InsertAndNumber(connection(), insertSql, table, businessIdColumn);
    transaction.commit();
    return id;
}

QString sqlText(const QString& text) {
    return QLatin1Char('\'') + duruduz::SqlQuote(text) + QLatin1Char('\'');
}

QString textField(const platform::ado::Recordset& rs, const char* column) {
    return rs.field(QString::fromLatin1(column)).toString();
}

Transaction::Transaction() {
    connection().beginTrans();
}

// Destructors are noexcept by default, so an ADO error escaping from the rollback would end the
// program.
Transaction::~Transaction() {
    if (done_) return;
    try {
        connection().rollbackTrans();
    } catch (const platform::ado::Error&) {
        // The failure that brought us here is the one the caller reports.
    }
}

void Transaction::commit() {
    connection().commitTrans();
    // Set only after the commit has returned, so a commit that throws is still followed by a
    // rollback.
    done_ = true;
}

}  // namespace addin::records::detail
