// The book search for a word on no page of a generated 5,000-page book (so every page is
// tested), caps ignored and caps matched, beside memmem over the same pages' plain text
// decoded before the run. A third search looks for a word whose bytes are all on every
// page, so that no page is ruled out early.

#include "reader/app/search.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "tools/aehbuild/aehbuild.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>

#include <benchmark/benchmark.h>
#include <cstring>

namespace {

constexpr int Pages = 5000;
const QByteArray Absent = "zanzibar";

const QString& bookPath() {
    static const QString path = [] {
        QRandomGenerator random(11);
        aehbuild::BookPlan plan;
        for (int i = 0; i < Pages; ++i) {
            aehbuild::ObjectPlan page;
            page.kind = 0;
            page.title = "Page " + QByteArray::number(i);
            QByteArray text = "<Z S0 >";
            for (int w = 0; w < 120; ++w) {
                if (w % 20 == 0) text += "<B>";
                text += "Word" + QByteArray::number(random.bounded(1000)) + " &amp; ";
                if (w % 20 == 19) text += "</b><Z S0 >";
            }
            page.content = text + '\0';
            plan.objects.append(page);
        }
        const QString file = QDir::tempPath() + "/search_bench.aeh";
        QFile out(file);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        out.write(aehbuild::build(plan).bytes);
        return file;
    }();
    return path;
}

engine::TAEHset& book() {
    static engine::TAEHset set;
    static const bool loaded = set.LoadEbookFile(bookPath());
    (void)loaded;
    return set;
}

void searchBook(benchmark::State& state, bool matchCase, const QByteArray& word = Absent) {
    engine::TAEHset& set = book();
    for (auto _ : state) {
        readerapp::BookSearch search;
        const auto hit = search.Next(set, -1, {word, {}, {}, {}}, matchCase);
        if (hit.page != -1) state.SkipWithError("the absent word was found");
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(state.iterations() * Pages);
}

void BM_BookSearchCapsIgnored(benchmark::State& state) {
    searchBook(state, false);
}
void BM_BookSearchCapsMatched(benchmark::State& state) {
    searchBook(state, true);
}

// Every byte of this word is on every page, the word itself on none, and its "&" and
// blank are what references decode to: no page is ruled out before its references are
// decoded and the word is looked for.
void BM_BookSearchBytesOnEveryPage(benchmark::State& state) {
    searchBook(state, false, "Word1000 &");
}

void BM_MemmemOverDecodedText(benchmark::State& state) {
    engine::TAEHset& set = book();
    QList<QByteArray> texts;
    for (int i = 0; i < set.GetObjectCount(0); ++i) texts.append(set.GetObject(0, i)->SearchableText());
    for (auto _ : state) {
        int hits = 0;
        for (const QByteArray& text : texts) {
            hits += memmem(text.constData(), static_cast<size_t>(text.size()), Absent.constData(),
                           static_cast<size_t>(Absent.size())) != nullptr;
        }
        if (hits != 0) state.SkipWithError("the absent word was found");
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * Pages);
}

BENCHMARK(BM_BookSearchCapsIgnored)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookSearchCapsMatched)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BookSearchBytesOnEveryPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemmemOverDecodedText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
