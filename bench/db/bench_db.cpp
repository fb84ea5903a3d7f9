// Contacts written and listed the way the add-in does it (one insert statement, numbered
// by its generated id; or many rows per statement through the batch insert, numbered per
// statement; the list query of the contacts list read row by row), through
// ODBC on SQLite and, when TARN_TEST_PGSQL names a server, on PostgreSQL; and the same
// rows through the sqlite3 C API directly (prepared statements in one transaction) as
// the floor to compare with.
#include "bench/common/peer_ratio.h"
#include "addin/core/db/database.h"
#include "bench/db/bench_database.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>

namespace {

using bench_support::Database;
using bench_support::postgresString;

// TARN_BENCH_ROWS changes the row count, for runs under a profiler.
const int kRows = [] {
    // Evaluated during static initialisation, before main. An unset or non-numeric value leaves ok
    // false, and zero or a negative number fails the second test; all of them give 100000.
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("TARN_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 100000;
}();
// Must equal the 7 in kListQuery: the rows are written for this user and listed by that number, so
// a difference would empty the list and trip the row count checks.
constexpr int kUser = 7;

QString contactInsert(int i) {
    return QStringLiteral(
               "Insert Into Contacts (Contact_Id,FirstName,MiddleName,LastName,Fullname,Attn,Salutation,Function,"
               "Department,Phone,Mobile,Fax,EmailAddress,Company_Id,User_Id,Deleted) Values(0,'Jan','van','Dam%1',"
               "'Jan van Dam%1','','Dear Jan','Buyer','Sales','+31 20 555 %1','06 555 %1','','jan%1@example.com',0,%2,"
               "False)")
        .arg(i)
        .arg(kUser);
}

// listDirect reads the columns by position, Contact_Id as 0 and Fullname as 1, so their order
// matters. The sort by name is part of what the list benchmarks time.
const QString kListQuery =
    QStringLiteral("Select Contact_Id, Fullname from Contacts where User_Id  =7 and not deleted order by fullname ");

// Times fill(connection) on a fresh database with the add-in's tables, made and dropped
// outside the timing.
template <typename Fill>
void timedOnFreshDatabase(benchmark::State& state, bool postgres, Fill fill) {
    // Tested before the loop because making the Database needs the server; the run is reported as
    // skipped and gets no ratio.
    if (postgres && postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL not set (source scripts/test-services.sh)");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that it can be destroyed at a chosen point, while the timer is
        // paused.
        auto db = std::make_unique<Database>(postgres);
        platform::ado::Connection c;
        c.open(db->connectionString);
        state.ResumeTiming();
        fill(c);
        state.PauseTiming();
        // The connection is closed before the reset, which drops the PostgreSQL database or
        // removes the folder with the SQLite file.
        c.close();
        db.reset();
        // The timer has to be running when the body ends, because the library stops it itself
        // after the last iteration.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void insertThroughOdbc(benchmark::State& state, bool postgres) {
    timedOnFreshDatabase(state, postgres, [](platform::ado::Connection& c) {
        // One transaction around all rows means one commit instead of one per row, as in
        // fillDirect, so the two differ in the path taken and not in the number of commits.
        c.beginTrans();
        for (int i = 0; i < kRows; ++i) {
            duruduz::InsertAndNumber(c, contactInsert(i), QStringLiteral("Contacts"), QStringLiteral("Contact_Id"));
        }
        c.commitTrans();
    });
}

// The order must match the 16 values batchThroughOdbc puts in each row, which are paired with
// these names by position.
const QStringList kContactColumns = {"Contact_Id",   "FirstName",  "MiddleName", "LastName", "Fullname", "Attn",
                                     "Salutation",   "Function",   "Department", "Phone",    "Mobile",   "Fax",
                                     "EmailAddress", "Company_Id", "User_Id",    "Deleted"};

// The same rows through the batch insert: many rows per statement, one numbering update
// per statement, in one transaction.
void batchThroughOdbc(benchmark::State& state, bool postgres) {
    timedOnFreshDatabase(state, postgres, [&state](platform::ado::Connection& c) {
        // The texts that are equal in all rows are made once; QString shares its data, so using
        // them again for each row copies no characters.
        const QString jan = QStringLiteral("Jan"), van = QStringLiteral("van"), empty,
                      dear = QStringLiteral("Dear Jan"), buyer = QStringLiteral("Buyer"),
                      sales = QStringLiteral("Sales");
        const auto ids = c.insertRows(
            QStringLiteral("Contacts"), kContactColumns, kRows,
            [&](std::size_t i, std::vector<QVariant>& row) {
                const QString n = QString::number(i);
                // Assigning the whole list replaces whatever the vector held, so no value carries
                // over from another row.
                row = {0,
                       jan,
                       van,
                       QStringLiteral("Dam") + n,
                       QStringLiteral("Jan van Dam") + n,
                       empty,
                       dear,
                       buyer,
                       sales,
                       QStringLiteral("+31 20 555 ") + n,
                       QStringLiteral("06 555 ") + n,
                       empty,
                       QStringLiteral("jan") + n + QStringLiteral("@example.com"),
                       0,
                       kUser,
                       false};
            },
            QStringLiteral("Contact_Id"));
        // One id per row is expected. A mismatch marks the run as failed, and the reporter then
        // gives it no ratio.
        if (ids.size() != std::size_t(kRows)) {
            state.SkipWithError("wrong id count");
        }
    });
}

void listThroughOdbc(benchmark::State& state, bool postgres) {
    if (postgres && postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL not set (source scripts/test-services.sh)");
        return;
    }
    // Made and filled once before the loop, so only the listing is timed. The connection is
    // declared after the database and is therefore destroyed before it.
    Database db(postgres);
    platform::ado::Connection c;
    c.open(db.connectionString);
    c.beginTrans();
    for (int i = 0; i < kRows; ++i) {
        duruduz::InsertAndNumber(c, contactInsert(i), QStringLiteral("Contacts"), QStringLiteral("Contact_Id"));
    }
    c.commitTrans();
    QListWidget list;
    for (auto _ : state) {
        const int n =
            duruduz::FillList(c, kListQuery, &list, QStringLiteral("Fullname"), QStringLiteral("Contact_Id"), 0);
        // A list with rows missing would look faster than it is, so a wrong count turns the result
        // into an error.
        if (n != kRows) {
            state.SkipWithError("wrong row count");
        }
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Accepts the success codes of both kinds of call it wraps: SQLITE_OK from exec and prepare,
// SQLITE_DONE or SQLITE_ROW from step. Any other code marks the benchmark as failed but does not
// stop the caller. The message belongs to the latest call on the connection, so check has to come
// before the next one.
void check(int rc, sqlite3* db, benchmark::State& state) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        state.SkipWithError(sqlite3_errmsg(db));
    }
}

// The same rows through the sqlite3 C API: a prepared insert and the numbering update per
// row, in one transaction.
void fillDirect(sqlite3* db, benchmark::State& state) {
    // Without an explicit transaction SQLite would commit after each statement, and the commits
    // would outweigh the inserts.
    check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db, state);
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* number = nullptr;
    // Both statements are compiled once and run again for each row; only the six parameters
    // change.
    check(sqlite3_prepare_v2(db,
                             "Insert Into Contacts (Contact_Id,FirstName,MiddleName,LastName,Fullname,Attn,Salutation,"
                             "Function,Department,Phone,Mobile,Fax,EmailAddress,Company_Id,User_Id,Deleted) "
                             "Values(0,'Jan','van',?1,?2,'','Dear Jan','Buyer','Sales',?3,?4,'',?5,0,?6,0)",
                             -1, &insert, nullptr),
          db, state);
    check(sqlite3_prepare_v2(db, "Update Contacts set Contact_Id = Id where Id = ?1", -1, &number, nullptr), db, state);
    for (int i = 0; i < kRows; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray last = "Dam" + n, full = "Jan van Dam" + n, phone = "+31 20 555 " + n, mobile = "06 555 " + n,
                         mail = "jan" + n + "@example.com";
        // SQLITE_TRANSIENT makes SQLite copy the text. Bindings survive sqlite3_reset, whereas the
        // byte arrays are gone at the end of each pass.
        sqlite3_bind_text(insert, 1, last.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, full.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, phone.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 4, mobile.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 5, mail.constData(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 6, kUser);
        check(sqlite3_step(insert), db, state);
        // A statement must be reset before new values can be bound to it in the next pass.
        sqlite3_reset(insert);
        // The rowid of the row just inserted selects the row to number; the update does not change
        // it, and the next insert does.
        sqlite3_bind_int64(number, 1, sqlite3_last_insert_rowid(db));
        check(sqlite3_step(number), db, state);
        sqlite3_reset(number);
    }
    // Both statements must be finalized before the connection is closed, or sqlite3_close refuses
    // with SQLITE_BUSY.
    sqlite3_finalize(insert);
    sqlite3_finalize(number);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, state);
}

// The list query's rows into the list, as FillList fills it.
[[gnu::noinline]] void listDirect(sqlite3* db, QListWidget& list) {
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, kListQuery.toUtf8().constData(), -1, &select, nullptr);
    // Deletes the items of the previous iteration, so that cost is part of the timing.
    list.clear();
    while (sqlite3_step(select) == SQLITE_ROW) {
        // fromUtf8 copies the text, which SQLite keeps valid only until the next step. addItem
        // then hands the item to the list, which deletes it.
        auto* item =
            new QListWidgetItem(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(select, 1))));
        item->setData(Qt::UserRole, sqlite3_column_int(select, 0));
        list.addItem(item);
    }
    sqlite3_finalize(select);
}

// SQLite takes the file name as UTF-8 and creates an empty database if there is none, so the
// tables must already have been made by Database. The caller closes the handle.
sqlite3* openDirect(const QString& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.toUtf8().constData(), &db);
    return db;
}

// These thin functions fix the backend, which gives each combination a benchmark name of its own
// for main to pair with a peer.
void BM_InsertContacts_Odbc_SQLite(benchmark::State& state) {
    insertThroughOdbc(state, false);
}
void BM_InsertContacts_Odbc_PostgreSQL(benchmark::State& state) {
    insertThroughOdbc(state, true);
}
void BM_BatchInsertContacts_Odbc_SQLite(benchmark::State& state) {
    batchThroughOdbc(state, false);
}
void BM_BatchInsertContacts_Odbc_PostgreSQL(benchmark::State& state) {
    batchThroughOdbc(state, true);
}
void BM_ListContacts_Odbc_SQLite(benchmark::State& state) {
    listThroughOdbc(state, false);
}
void BM_ListContacts_Odbc_PostgreSQL(benchmark::State& state) {
    listThroughOdbc(state, true);
}

void BM_InsertContacts_SqliteApi(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Database schema(false);  // the same tables, made through ODBC
        // The name has to match the file Database creates in its folder.
        sqlite3* db = openDirect(schema.folder.path() + QStringLiteral("/b.sqlite"));
        state.ResumeTiming();
        fillDirect(db, state);
        state.PauseTiming();
        // Closed while schema still exists, since its destructor removes the folder that holds the
        // file.
        sqlite3_close(db);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BM_ListContacts_SqliteApi(benchmark::State& state) {
    Database schema(false);
    sqlite3* db = openDirect(schema.folder.path() + QStringLiteral("/b.sqlite"));
    // Fills the table once before the loop; the iterations only read it.
    fillDirect(db, state);
    QListWidget list;
    for (auto _ : state) {
        listDirect(db, list);
        if (list.count() != kRows) {
            state.SkipWithError("wrong row count");
        }
    }
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kRows);
}

// Fixed counts stop the library from repeating a run until it has lasted long enough: one insert
// iteration already writes kRows rows. They add "/iterations:1" to the printed name, which
// benchmarkName leaves out, so the plain names in main still match.
BENCHMARK(BM_InsertContacts_Odbc_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_InsertContacts_SqliteApi)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchInsertContacts_Odbc_SQLite)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListContacts_Odbc_SQLite)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ListContacts_SqliteApi)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_InsertContacts_Odbc_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_BatchInsertContacts_Odbc_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ListContacts_Odbc_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QApplication, because the list benchmarks create a QListWidget and widgets need one.
    QApplication app(argc, argv);
    // Several benchmarks may share a peer: the PostgreSQL runs too are measured against the direct
    // SQLite calls. If an insert takes 600 ms and the peer 200 ms, x_peer is 3.
    return bench::runWithPeers(argc, argv,
                               {{"BM_InsertContacts_Odbc_SQLite", "BM_InsertContacts_SqliteApi"},
                                {"BM_InsertContacts_Odbc_PostgreSQL", "BM_InsertContacts_SqliteApi"},
                                {"BM_BatchInsertContacts_Odbc_SQLite", "BM_InsertContacts_SqliteApi"},
                                {"BM_BatchInsertContacts_Odbc_PostgreSQL", "BM_InsertContacts_SqliteApi"},
                                {"BM_ListContacts_Odbc_SQLite", "BM_ListContacts_SqliteApi"},
                                {"BM_ListContacts_Odbc_PostgreSQL", "BM_ListContacts_SqliteApi"}});
}
