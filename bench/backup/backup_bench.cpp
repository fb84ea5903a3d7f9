// Backing up and restoring (with renumbering) a data set of contacts with companies and
// links, in rows per second, beside the databases' own tools doing the same work on the
// same database: `sqlite3 .dump` and loading the dump into an empty database, and
// `pg_dump --data-only --inserts` loaded by `psql --single-transaction`.
#include "addin/admin/backup/backup_session.h"
#include "bench/common/peer_ratio.h"
#include "bench/db/bench_database.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <benchmark/benchmark.h>

using namespace duruduz::backup;

namespace {

// Drops all progress output, so the timings hold no display work, and answers yes to each question
// so that no run waits for a user.
class Silent : public BackupReporter {
public:
    void log(const QString&, bool, int) override {}
    void mark(int, MarkState) override {}
    void status(const QString&) override {}
    void message(const QStringList&, int) override {}
    bool question(const QStringList&) override { return true; }
};

// Owner of the contact and company rows filled in below; the session is opened for the same user.
constexpr qint32 kUser = 7;

// contacts contacts, one company per five, each contact linked to its company.
qint64 fill(platform::ado::Connection& c, int contacts) {
    // One transaction around all the inserts, as otherwise each would be committed on its own and
    // filling would take far longer.
    c.beginTrans();
    // 10000 contacts give 2000 companies and so 22000 rows in all. Company i names contact i * 5,
    // the last of its five, as its own contact.
    const int companies = std::max(1, contacts / 5);
    for (int i = 1; i <= companies; ++i)
        c.execute(QStringLiteral("Insert into Companies (Company_Id,Bedrijfsnaam,PostPlaats,Contact_Id,User_Id) "
                                 "Values (%1,'Bedrijf %1 B.V.','Utrecht',%2,%3)")
                      .arg(i).arg(i * 5).arg(kUser));
    for (int i = 1; i <= contacts; ++i) {
        // Integer division groups the contacts in fives: 1 to 5 give company 1, and 6 starts
        // company 2. This matches the companies above for counts divisible by five, as all the
        // runs here use.
        const int company = (i - 1) / 5 + 1;
        // The doubled quote stores O'Brien, so each contact carries an apostrophe that has to be
        // quoted again when it is written out as SQL.
        c.execute(QStringLiteral("Insert into Contacts (Contact_Id,FirstName,LastName,Fullname,EmailAddress,Company_Id,"
                                 "User_Id) Values (%1,'Jan','O''Brien %1','Jan O''Brien %1','jan%1@example.com',%2,%3)")
                      .arg(i).arg(company).arg(kUser));
        c.execute(QStringLiteral("Insert into RelationContactsAndCompanies (Contact_Id,Company_Id) Values (%1,%2)")
                      .arg(i).arg(company));
    }
    c.commitTrans();
    // One contact row and one link row for each contact, plus the companies. The benchmarks turn
    // this count into rows per second.
    return contacts * 2 + companies;
}

// A filled database with the folders and helpers a session needs. Members are destroyed in reverse
// order, so the connection goes before the database it is open on; keep db declared first.
struct Setup {
    bench_support::Database db;
    platform::ado::Connection connection;
    QTemporaryDir dir;
    DataSetFolders folders;
    Silent reporter;
    BackupFiles files;
    qint64 rows = 0;
    explicit Setup(bool postgres, int contacts) : db(postgres) {
        connection.open(db.connectionString);
        rows = fill(connection, contacts);
        folders = {dir.filePath("t"), dir.filePath("d"), dir.filePath("b")};
        for (const QString& f : {folders.templates, folders.documents, folders.backupsRoot})
            QDir().mkpath(f);
    }
    // Built from this object's own connection, folders, reporter and files, so the Setup should
    // outlive the session.
    BackupSession session() { return BackupSession(connection, kUser, folders, reporter, files); }
};

// Gives each backup its own time, one minute apart: moment(1) is 00:01 on the first day. The 60LL
// keeps the product in 64 bits.
QDateTime moment(int i) { return QDateTime(QDate(2026, 1, 1), QTime(0, 0)).addSecs(60LL * i); }

// Runs a tool to its end and tells whether it exited with 0. Input and output are joined to files
// directly, so no data passes through this process; an empty name leaves that side alone. It waits
// without a time limit, and a program that cannot be started gives false.
bool run(const QString& program, const QStringList& args, const QString& in = {}, const QString& out = {}) {
    QProcess p;
    if (!in.isEmpty())
        p.setStandardInputFile(in);
    if (!out.isEmpty())
        p.setStandardOutputFile(out);
    p.start(program, args);
    return p.waitForFinished(-1) && p.exitCode() == 0;
}

// The server's address as command-line options of the PostgreSQL tools.
QStringList pgOptions(const QString& database) {
    // Splits the connection string into key=value parts and keeps three of them:
    // "Servername=db;Port=5432" becomes -h db -p 5432. Other keys are passed over. The database
    // name comes from the caller, since the tools must work on the database that Setup filled.
    QStringList out;
    for (const QString& part : qEnvironmentVariable("TARN_TEST_PGSQL").split(u';', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(u'=');
        if (kv[0] == u"Servername") out << "-h" << kv[1];
        if (kv[0] == u"Port") out << "-p" << kv[1];
        if (kv[0] == u"Username") out << "-U" << kv[1];
    }
    return out << "-d" << database;
}

// SkipWithError only marks the run, it does not leave the benchmark function. The caller must
// therefore return on true, and must ask before it builds a Setup on the server.
bool skipWithoutPostgres(benchmark::State& state, bool postgres) {
    if (postgres && bench_support::postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL not set: source scripts/test-services.sh");
        return true;
    }
    return false;
}

void BM_Backup(benchmark::State& state, bool postgres) {
    if (skipWithoutPostgres(state, postgres))
        return;
    // Filling happens before the loop and is not timed.
    Setup s(postgres, static_cast<int>(state.range(0)));
    int i = 0;
    for (auto _ : state) {
        // A fresh session for each round, so creating it is part of the measured backup.
        auto session = s.session();
        if (!session.Backup(moment(++i)))
            state.SkipWithError("backup failed");
    }
    // Counting rows as items makes the reported items per second rows per second, the figure
    // compared with the peers.
    state.SetItemsProcessed(state.iterations() * s.rows);
}

void BM_Restore(benchmark::State& state, bool postgres) {
    if (skipWithoutPostgres(state, postgres))
        return;
    Setup s(postgres, static_cast<int>(state.range(0)));
    auto session = s.session();
    // One backup, made before the timing starts, serves all the rounds; each restores it into the
    // same database.
    const auto name = session.Backup(moment(0));
    for (auto _ : state)
        if (!session.Restore(*name).restored)
            state.SkipWithError("restore failed");
    state.SetItemsProcessed(state.iterations() * s.rows);
}

QString sqliteFile(const Setup& s) {
    // Takes what stands between "Database=" and the next semicolon: "A=1;Database=x.sqlite;B=2"
    // gives x.sqlite.
    return s.db.connectionString.section(QStringLiteral("Database="), 1).section(u';', 0, 0);
}

void BM_SqliteDump(benchmark::State& state) {
    Setup s(false, static_cast<int>(state.range(0)));
    // Each round overwrites the same dump file.
    for (auto _ : state)
        if (!run("sqlite3", {sqliteFile(s), ".dump"}, {}, s.dir.filePath("dump.sql")))
            state.SkipWithError("sqlite3 .dump failed");
    state.SetItemsProcessed(state.iterations() * s.rows);
}

void BM_SqliteLoad(benchmark::State& state) {
    Setup s(false, static_cast<int>(state.range(0)));
    run("sqlite3", {sqliteFile(s), ".dump"}, {}, s.dir.filePath("dump.sql"));
    int i = 0;
    // Each round loads into a new file, load1.sqlite and then load2.sqlite. The dump creates its
    // tables itself, so it needs an empty database.
    for (auto _ : state)
        if (!run("sqlite3", {s.dir.filePath(QStringLiteral("load%1.sqlite").arg(++i))}, s.dir.filePath("dump.sql")))
            state.SkipWithError("loading the dump failed");
    state.SetItemsProcessed(state.iterations() * s.rows);
}

void BM_PgDump(benchmark::State& state) {
    if (skipWithoutPostgres(state, true))
        return;
    Setup s(true, static_cast<int>(state.range(0)));
    for (auto _ : state)
        if (!run("pg_dump", QStringList{"--data-only", "--inserts"} + pgOptions(s.db.name), {}, s.dir.filePath("pg.sql")))
            state.SkipWithError("pg_dump failed");
    state.SetItemsProcessed(state.iterations() * s.rows);
}

void BM_PsqlLoad(benchmark::State& state) {
    if (skipWithoutPostgres(state, true))
        return;
    Setup s(true, static_cast<int>(state.range(0)));
    // The dump holds rows only, so the tables have to be there already when it is loaded.
    run("pg_dump", QStringList{"--data-only", "--inserts"} + pgOptions(s.db.name), {}, s.dir.filePath("pg.sql"));
    for (auto _ : state) {
        // Loading goes into the database the dump came from, so its tables are emptied first. The
        // clock is stopped meanwhile, which leaves only the load in the figure.
        state.PauseTiming();
        s.connection.execute("TRUNCATE Contacts, Companies, RelationContactsAndCompanies, Menus, System");
        state.ResumeTiming();
        if (!run("psql", QStringList{"-q", "--single-transaction", "-f", s.dir.filePath("pg.sql")} + pgOptions(s.db.name)))
            state.SkipWithError("psql failed");
    }
    state.SetItemsProcessed(state.iterations() * s.rows);
}

}  // namespace

// Real time is measured because the tools run as separate processes, whose work would not show in
// this process's CPU time. Two fixed iterations keep the long runs bounded. Each benchmark is
// followed by its peer, so the two run close together.
BENCHMARK_CAPTURE(BM_Backup, SQLite, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SqliteDump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_CAPTURE(BM_Restore, SQLite, false)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_SqliteLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_CAPTURE(BM_Backup, PostgreSQL, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PgDump)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK_CAPTURE(BM_Restore, PostgreSQL, true)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();
BENCHMARK(BM_PsqlLoad)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::map<std::string, std::string> peers;
    // Pairs each benchmark with its tool by name, for example BM_Backup/SQLite/10000 with
    // BM_SqliteDump/10000. The names are made of the function, the capture label and the argument,
    // so a change in the registrations above has to be repeated here.
    for (const std::string rows : {"10000", "100000"}) {
        peers["BM_Backup/SQLite/" + rows] = "BM_SqliteDump/" + rows;
        peers["BM_Restore/SQLite/" + rows] = "BM_SqliteLoad/" + rows;
        peers["BM_Backup/PostgreSQL/" + rows] = "BM_PgDump/" + rows;
        peers["BM_Restore/PostgreSQL/" + rows] = "BM_PsqlLoad/" + rows;
    }
    return bench::runWithPeers(argc, argv, peers);
}
