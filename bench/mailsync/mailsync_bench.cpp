// A synchronisation of the mail client's contacts folder with the user's Contacts rows:
// 10,000 cards, each linked by User1 to one of 10,000 rows. Beside it a hand-written peer
// that reads the same cards and rows once, joins them in a hash map and issues the same
// updates through the same connection. The matching step alone (is every row still
// linked by a card?) is measured both ways too. SQLite, and PostgreSQL when
// TARN_TEST_PGSQL names a server (source scripts/test-services.sh).
#include "addin/core/db/database.h"
#include "addin/core/state/state.h"
#include "addin/office/mailsync/mail_sync.h"
#include "bench/db/bench_database.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>
#include <unordered_map>
#include <unordered_set>

namespace {

using bench_support::Database;
using bench_support::postgresString;
using platform::mailclient::ContactField;
using platform::mailclient::ContactItem;
using platform::mailclient::Folder;

// TARN_BENCH_ROWS changes the count, for runs under a profiler.
const int kContacts = [] {
    bool ok = false;
    const int rows = qEnvironmentVariableIntValue("TARN_BENCH_ROWS", &ok);
    return ok && rows > 0 ? rows : 10000;
}();
constexpr qint32 kUser = 7;

struct Setup {
    std::unique_ptr<Database> database;
    std::shared_ptr<platform::ado::Connection> connection;
    QTemporaryDir mail;
    std::shared_ptr<platform::mailclient::Namespace> ns;
};

// kContacts rows and their cards, linked by User1; made once per back end, and made the
// add-in's connection and mail session.
Setup& setup(bool postgres) {
    static std::unique_ptr<Setup> made[2];
    std::unique_ptr<Setup>& s = made[postgres ? 1 : 0];
    if (s) return *s;
    s = std::make_unique<Setup>();
    s->database = std::make_unique<Database>(postgres);
    s->connection = std::make_shared<platform::ado::Connection>();
    s->connection->open(s->database->connectionString);
    s->ns = platform::mailclient::Namespace::logon(s->mail.path());
    Folder contacts = s->ns->defaultFolder(platform::mailclient::FolderContacts);
    s->connection->beginTrans();
    for (int i = 1; i <= kContacts; ++i) {
        const QString n = QString::number(i);
        const qint32 id =
            duruduz::InsertAndNumber(*s->connection,
                                     "Insert Into Contacts (FullName, EmailAddress, User_Id) Values('Person " + n +
                                         "','p" + n + "@example.nl'," + QString::number(kUser) + ")",
                                     QStringLiteral("Contacts"), QStringLiteral("Contact_Id"));
        ContactItem item = contacts.add();
        item.set(ContactField::FirstName, "First" + n);
        item.set(ContactField::LastName, "Last" + n);
        item.set(ContactField::FullName, "First" + n + " Last" + n);
        item.set(ContactField::HomeTelephoneNumber, "020 555 " + n);
        item.set(ContactField::Email1Address, "person" + n + "@example.nl");
        item.set(ContactField::User1, QString::number(id));
        item.save();
    }
    s->connection->commitTrans();
    // The rows take the cards' values once, untimed: every measured run then starts from
    // rows already in step, whichever side runs first.
    auto& pub = addin::publieken();
    pub.AdoConnection = s->connection;
    pub.CurrentUserId = kUser;
    pub.OutlookNamespace = s->ns;
    duruduz::SynchroniseOutlookContacts(false);
    return *s;
}

bool usable(benchmark::State& state, bool postgres) {
    if (postgres && postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL not set (source scripts/test-services.sh)");
        return false;
    }
    return true;
}

void Synchronise(benchmark::State& state, bool postgres) {
    if (!usable(state, postgres)) return;
    setup(postgres);
    for (auto _ : state) {
        const duruduz::SyncCounts counts = duruduz::SynchroniseOutlookContacts(false);
        if (counts.updated != kContacts || counts.added != 0 || counts.deleted != 0)
            state.SkipWithError("the synchronisation did not match every card");
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}

// The peer: cards and rows read once, joined in a hash map, the same updates issued
// (the same routine writes each row).
void PeerSynchronise(benchmark::State& state, bool postgres) {
    if (!usable(state, postgres)) return;
    Setup& s = setup(postgres);
    for (auto _ : state) {
        Folder contacts = s.ns->defaultFolder(platform::mailclient::FolderContacts);
        std::unordered_set<qint32> rows;
        for (platform::ado::Recordset rs =
                 s.connection->execute("Select Contact_Id from Contacts where User_Id = " + QString::number(kUser));
             !rs.eof(); rs.moveNext())
            rows.insert(qint32(rs.field(QStringLiteral("Contact_Id")).value().toLongLong()));
        std::unordered_set<qint32> linked;
        for (const ContactItem& item : contacts.items()) {
            bool ok = false;
            const qint32 id = item.user1().toInt(&ok);
            if (!ok || !rows.count(id)) continue;
            linked.insert(id);
            duruduz::UpdateContactFromOutlook(item, id);
        }
        if (linked.size() != rows.size()) state.SkipWithError("the peer did not match every row");
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}

// The matching step: every row of the user looked up among the cards by its link,
// through the folder's User1 index.
void MatchRowsThroughIndex(benchmark::State& state, bool postgres) {
    if (!usable(state, postgres)) return;
    Setup& s = setup(postgres);
    Folder contacts = s.ns->defaultFolder(platform::mailclient::FolderContacts);
    for (auto _ : state) {
        int found = 0;
        for (platform::ado::Recordset rs = s.connection->execute(
                 "Select Contact_Id from Contacts where User_Id = " + QString::number(kUser) + " order by Contact_Id");
             !rs.eof(); rs.moveNext())
            found += contacts.findByUser1(QString::number(rs.field(QStringLiteral("Contact_Id")).value().toLongLong()))
                         ? 1
                         : 0;
        if (found != kContacts) state.SkipWithError("a row was not found");
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}

// The same matching by the peer: the cards' links read into a hash map, the rows looked up in it.
void PeerMatchRowsInHashMap(benchmark::State& state, bool postgres) {
    if (!usable(state, postgres)) return;
    Setup& s = setup(postgres);
    Folder contacts = s.ns->defaultFolder(platform::mailclient::FolderContacts);
    for (auto _ : state) {
        std::unordered_map<QString, int> links;
        for (const ContactItem& item : contacts.items()) links.emplace(item.user1(), 1);
        int found = 0;
        for (platform::ado::Recordset rs = s.connection->execute(
                 "Select Contact_Id from Contacts where User_Id = " + QString::number(kUser) + " order by Contact_Id");
             !rs.eof(); rs.moveNext())
            found += int(links.count(QString::number(rs.field(QStringLiteral("Contact_Id")).value().toLongLong())));
        if (found != kContacts) state.SkipWithError("a row was not found");
    }
    state.SetItemsProcessed(state.iterations() * kContacts);
}

BENCHMARK_CAPTURE(Synchronise, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PeerSynchronise, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(MatchRowsThroughIndex, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(PeerMatchRowsInHashMap, SQLite, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(Synchronise, PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(PeerSynchronise, PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_CAPTURE(MatchRowsThroughIndex, PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(PeerMatchRowsInHashMap, PostgreSQL, true)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    addin::resetState();
    benchmark::Shutdown();
    return 0;
}
