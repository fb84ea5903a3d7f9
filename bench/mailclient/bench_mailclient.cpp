// Mirroring contacts into the mail client's contacts folder and finding them by User1.

#include "bench/common/peer_ratio.h"
#include "platform/mailclient/contact_fields.h"
#include "platform/mailclient/mailclient.h"
#include "platform/mailclient/vcard.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <random>

using namespace platform::mailclient;

namespace {

constexpr int kContacts = 10000;
constexpr int kFinds = 1000;

// Every varying field follows from id: 42 gives User1 "42" and FullName "First42 van Last42".
// User1 is the key the finds below use. Nothing is written here; the caller has to save the item.
void fill(ContactItem& item, int id) {
    const QString n = QString::number(id);
    item.set(ContactField::User1, n);
    item.set(ContactField::FirstName, "First" + n);
    item.set(ContactField::MiddleName, "van");
    item.set(ContactField::LastName, "Last" + n);
    item.set(ContactField::FullName, "First" + n + " van Last" + n);
    item.set(ContactField::User3, "Attn " + n);
    item.set(ContactField::User4, "Dear First" + n + ",");
    item.set(ContactField::JobTitle, "Buyer");
    item.set(ContactField::Department, "Sales");
    item.set(ContactField::HomeTelephoneNumber, "020 555 " + n);
    item.set(ContactField::MobileTelephoneNumber, "06 555 " + n);
    item.set(ContactField::HomeFaxNumber, "020 556 " + n);
    item.set(ContactField::Email1Address, "person" + n + "@example.nl");
}

// One folder of kContacts mirrored contacts, made once for the find benchmarks.
const QString& populatedRoot() {
    // Static, so the folder and its cards stay until the program ends and the benchmarks can share
    // them. MirrorUpdates does change cards in it, but only their mobile number, so the User1
    // links hold for the others.
    static QTemporaryDir dir;
    static bool made = false;
    if (!made) {
        auto ns = Namespace::logon(dir.path());
        Folder contacts = ns->defaultFolder(FolderContacts);
        for (int id = 1; id <= kContacts; ++id) {
            ContactItem item = contacts.add();
            fill(item, id);
            item.save();
        }
        made = true;
    }
    static const QString root = dir.path();
    return root;
}

void MirrorNewContacts(benchmark::State& state) {
    for (auto _ : state) {
        // A new, empty folder for each iteration, so contacts are always added and never meet
        // earlier ones. Making and removing the folder falls within the measured time.
        QTemporaryDir dir;
        auto ns = Namespace::logon(dir.path());
        Folder contacts = ns->defaultFolder(FolderContacts);
        for (int id = 1; id <= kContacts; ++id) {
            ContactItem item = contacts.add();
            fill(item, id);
            item.save();
        }
        benchmark::DoNotOptimize(contacts.count());
    }
    // Makes the reported rate contacts per second instead of whole folders per second.
    state.SetItemsProcessed(state.iterations() * kContacts);
}
BENCHMARK(MirrorNewContacts)->Unit(benchmark::kMillisecond)->Iterations(1);

// What a contact update does: find the mirror by User1, change it, save it.
void MirrorUpdates(benchmark::State& state) {
    auto ns = Namespace::logon(populatedRoot());
    Folder contacts = ns->defaultFolder(FolderContacts);
    std::mt19937 random(7);
    // Both ends are included, so the draws run from 1 to 10,000, the ids populatedRoot saved. The
    // loop relies on that: each find has to give an item to change.
    std::uniform_int_distribution<int> ids(1, kContacts);
    for (auto _ : state) {
        for (int i = 0; i < kFinds; ++i) {
            // Builds a filter such as [User1] = '42'. Each find but the first comes right after a
            // save in the same folder, unlike in FindByUser1, where nothing changes between finds.
            std::optional<ContactItem> item = contacts.find("[User1] = '" + QString::number(ids(random)) + "'");
            item->set(ContactField::MobileTelephoneNumber, "06 " + QString::number(i));
            item->save();
        }
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(MirrorUpdates)->Unit(benchmark::kMillisecond);

// Finds in a folder whose index is up to date.
void FindByUser1(benchmark::State& state) {
    auto ns = Namespace::logon(populatedRoot());
    Folder contacts = ns->defaultFolder(FolderContacts);
    contacts.count();  // builds the index
    // The same seed and range as in FindByUser1InHashMap, so both look up the same ids in the same
    // order.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> ids(1, kContacts);
    for (auto _ : state) {
        for (int i = 0; i < kFinds; ++i) {
            benchmark::DoNotOptimize(contacts.findByUser1(QString::number(ids(random))));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(FindByUser1)->Unit(benchmark::kMillisecond);

// The peer of FindByUser1: the same cards in a hash map by the same case-folded User1,
// each find answering a copy of the card as the item does.
void FindByUser1InHashMap(benchmark::State& state) {
    // The files are read and the map is filled before the loop. As in FindByUser1, only the finds
    // are timed.
    auto ns = Namespace::logon(populatedRoot());
    const QDir folder(ns->defaultFolder(FolderContacts).path());
    QHash<QString, VCard> cards;
    for (const QString& name : folder.entryList({"*.vcf"}, QDir::Files)) {
        QFile file(folder.filePath(name));
        // A file that cannot be opened or parsed gives no card and is passed over here; the size
        // check below then stops the benchmark.
        std::optional<VCard> card = file.open(QIODevice::ReadOnly) ? VCard::parse(file.readAll()) : std::nullopt;
        if (card) {
            cards.insert(detail::readField(*card, ContactField::User1).toCaseFolded(), *card);
        }
    }
    // Two cards with the same folded User1 would also fail this check, since the second insert
    // replaces the first.
    if (cards.size() != kContacts) {
        state.SkipWithError("the contacts were not all read");
        return;
    }
    std::mt19937 random(11);
    std::uniform_int_distribution<int> ids(1, kContacts);
    for (auto _ : state) {
        for (int i = 0; i < kFinds; ++i) {
            // Folded like the keys on insertion. Digits do not change by it, but the work belongs
            // to the peer's cost.
            const auto it = cards.constFind(QString::number(ids(random)).toCaseFolded());
            std::optional<VCard> copy = it == cards.cend() ? std::nullopt : std::optional<VCard>(*it);
            benchmark::DoNotOptimize(copy);
        }
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(FindByUser1InHashMap)->Unit(benchmark::kMillisecond);

// The first look-up of a session: the index is built from every file, then the finds.
void FindByUser1FromColdStart(benchmark::State& state) {
    const QString root = populatedRoot();
    std::mt19937 random(13);
    std::uniform_int_distribution<int> ids(1, kContacts);
    for (auto _ : state) {
        // The logon is inside the loop, so every iteration starts a new session. With 1,000 finds
        // per iteration, the time per item includes a thousandth of the index build.
        auto ns = Namespace::logon(root);
        Folder contacts = ns->defaultFolder(FolderContacts);
        for (int i = 0; i < kFinds; ++i) {
            benchmark::DoNotOptimize(contacts.findByUser1(QString::number(ids(random))));
        }
    }
    state.SetItemsProcessed(state.iterations() * kFinds);
}
BENCHMARK(FindByUser1FromColdStart)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The measured benchmark comes first, its peer second. Both must be spelled as they are
    // registered above.
    return bench::runWithPeers(argc, argv, {{"FindByUser1", "FindByUser1InHashMap"}});
}
