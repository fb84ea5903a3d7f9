// The main data window from its creation to its first painted frame (load, activation,
// the company chain) on a corporate data set of 10,000 companies and 50,000 contacts,
// through ODBC on SQLite and, when TARN_TEST_PGSQL names a server, on PostgreSQL; beside
// six bare list widgets given the same texts and ids from memory and painted once.
#include "bench/common/peer_ratio.h"
#include "addin/core/db/database.h"
#include "addin/core/menus/menus.h"
#include "addin/core/records/current_records.h"
#include "addin/core/state/state.h"
#include "addin/windows/maindata/data_window.h"
#include "bench/db/bench_database.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QListWidget>
#include <QTemporaryDir>
#include <memory>
#include <vector>

namespace {

constexpr int kCompanies = 10000;
constexpr int kContacts = 50000;

// The corporate rows: companies each linked to five contacts, the last its contact person.
void addCorporateRows(const QString& connectionString) {
    platform::ado::Connection c;
    c.open(connectionString);
    c.beginTrans();
    for (int i = 1; i <= kContacts; ++i) {
        c.execute(QStringLiteral("Insert into Contacts (Contact_Id, Fullname, User_Id, Deleted) values (%1, "
                                 "'Contact %2', -1, false)")
                      .arg(i)
                      .arg(i, 6, 10, QChar('0')));
    }
    for (int i = 1; i <= kCompanies; ++i) {
        c.execute(QStringLiteral("Insert into Companies (Company_Id, Bedrijfsnaam, Contact_Id, User_Id, Deleted) "
                                 "values (%1, 'Company %2', %3, -1, false)")
                      .arg(i)
                      .arg(i, 6, 10, QChar('0'))
                      .arg(i * 5));
        for (int k = 0; k < 5; ++k) {
            c.execute(
                QStringLiteral("Insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (%1, %2)")
                    .arg(i * 5 - k)
                    .arg(i));
        }
    }
    c.commitTrans();
}

void windowOn(benchmark::State& state, bool postgres) {
    if (postgres && bench_support::postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL not set (source scripts/test-services.sh)");
        return;
    }
    bench_support::Database db(postgres);
    addCorporateRows(db.connectionString);
    auto connection = std::make_shared<platform::ado::Connection>();
    connection->open(db.connectionString);
    addin::resetState();
    addin::publieken().AdoConnection = connection;
    addin::publieken().OwnUserId = 1;
    addin::modRegistry().AnimationOn = "No";
    addin::records::makeCurrentRecords();
    addin::registerMenuBuilders();
    for (auto _ : state) {
        auto window = std::make_unique<addin::frmData>();
        window->LoadForm();
        window->ShowModeless();
        benchmark::DoNotOptimize(window->grab());
        if (window->lst_Contacts->count() != kContacts || window->lst_Companies->count() != kCompanies) {
            state.SkipWithError("wrong row count");
        }
    }
    addin::resetState();
}

// The same texts and ids put into six lists straight from memory, shown and painted.
void BM_SixBareLists(benchmark::State& state) {
    std::vector<std::pair<QString, int>> contacts, companies;
    for (int i = 1; i <= kContacts; ++i)
        contacts.emplace_back(QStringLiteral("Contact %1").arg(i, 6, 10, QChar('0')), i);
    for (int i = 1; i <= kCompanies; ++i)
        companies.emplace_back(QStringLiteral("Company %1").arg(i, 6, 10, QChar('0')), i);
    const std::vector<std::pair<QString, int>> companyContacts(contacts.begin(), contacts.begin() + 5);
    for (auto _ : state) {
        QWidget window;
        window.resize(580, 420);
        const std::vector<const std::vector<std::pair<QString, int>>*> sources = {
            &contacts, &companies, &companyContacts, nullptr, nullptr, nullptr};
        for (const auto* source : sources) {
            auto* list = new QListWidget(&window);
            if (!source) continue;
            for (const auto& [text, id] : *source) {
                auto* item = new QListWidgetItem(text);
                item->setData(Qt::UserRole, id);
                list->addItem(item);
            }
            list->setCurrentRow(0);
        }
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}

void BM_DataWindow_SQLite(benchmark::State& state) {
    windowOn(state, false);
}
void BM_DataWindow_PostgreSQL(benchmark::State& state) {
    windowOn(state, true);
}

BENCHMARK(BM_SixBareLists)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataWindow_SQLite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DataWindow_PostgreSQL)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The window reads and writes registry values: keep them out of the user's own.
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", config.path().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    return bench::runWithPeers(
        argc, argv, {{"BM_DataWindow_SQLite", "BM_SixBareLists"}, {"BM_DataWindow_PostgreSQL", "BM_SixBareLists"}});
}
