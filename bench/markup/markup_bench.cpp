// A page of 200 paragraphs (about 40,000 bytes) with font runs, links, references and
// object marks: read into paragraphs, written back, and, for scale, scanned for "<" with
// memchr. Bytes per second of each are reported side by side.

#include "bench/common/peer_ratio.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/paragraph.h"

#include <QGuiApplication>
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>

namespace {

// Times a markup reader and writer on one shared, seeded page, with a bare byte scan as the
// yardstick. The page is built once and then lent out by reference, so all four measurements see
// the same bytes. Reading and writing also need a context in which the style and object have been
// registered before the first read.
QByteArray generatePage() {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // The markup characters are stored as entities, so in the finished page a raw "<" occurs only
    // where a tag starts, which is what the scan counts.
    static const char* const words[] = {"the",       "reader",  "shows",  "pages", "of",
                                        "formatted", "text",    "with",   "links", "and",
                                        "pictures",  "caf\xe9", "tables", "&amp;", "&lt;x&gt;"};
    QByteArray page;
    for (int p = 0; p < 200; ++p) {
        page += p % 7 == 0 ? "<Z S2 A1 l20 t6 >" : "<Z S0 >";
        const int wordCount = pick(28, 34);
        for (int w = 0; w < wordCount; ++w) {
            // Four of the 30 values add a tag, so about 26 words in 30 stay plain. Value 2 adds a
            // linked word as well as the ordinary one below, so a paragraph can hold more than
            // wordCount words.
            const int r = pick(0, 29);
            if (r == 0) {
                page += "<Y s14 y1 >";
            } else if (r == 1) {
                page += "<Y >";
            } else if (r == 2) {
                page += "<$02000003>";
                page += words[pick(0, 14)];
                page += "<%>";
            } else if (r == 3) {
                page += "<$FF000003>";
            }
            page += words[pick(0, 14)];
            page += ' ';
        }
    }
    return page;
}

const QByteArray& page() {
    static const QByteArray bytes = generatePage();
    return bytes;
}

// Must run before ReadText: index 2 goes with the S2 of every seventh paragraph, and object 3 with
// the marks ending in 3.
void setUp(render::FakeMarkupContext& context) {
    render::StyleObject arial;
    arial.index = 2;
    arial.fontName = "Arial";
    context.addStyle(arial);
    context.addObject(3, 40, 30);
}

void BM_ScanWithMemchr(benchmark::State& state) {
    const QByteArray& bytes = page();
    for (auto _ : state) {
        int tags = 0;
        const char* p = bytes.constData();
        const char* end = p + bytes.size();
        while ((p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)))) != nullptr) {
            ++tags;
            // Without this step memchr would find the same "<" for ever. In "<Z S0 >the" it hits
            // offset 0, then searches the 9 bytes left and gets null.
            ++p;
        }
        benchmark::DoNotOptimize(tags);
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ScanWithMemchr);

void BM_ReadMarkup(benchmark::State& state) {
    render::FakeMarkupContext context;
    setUp(context);
    for (auto _ : state) {
        render::ParagraphList paragraphs = render::ReadText(page(), context);
        benchmark::DoNotOptimize(paragraphs.data());
    }
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_ReadMarkup);

void BM_ReadMarkupWithQtMetrics(benchmark::State& state) {
    // Declared before the context that holds its address, so it is destroyed after it.
    const render::QtTextMeasurer measurer;
    render::FakeMarkupContext context(&measurer);
    setUp(context);
    for (auto _ : state) {
        render::ParagraphList paragraphs = render::ReadText(page(), context);
        benchmark::DoNotOptimize(paragraphs.data());
    }
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_ReadMarkupWithQtMetrics);

void BM_WriteMarkup(benchmark::State& state) {
    render::FakeMarkupContext context;
    setUp(context);
    const render::ParagraphList paragraphs = render::ReadText(page(), context);
    for (auto _ : state) {
        QByteArray out = render::WriteTextToBytes(paragraphs);
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the bytes of the source page, not of the output, so the rate has the same base as the
    // others.
    state.SetBytesProcessed(state.iterations() * page().size());
}
BENCHMARK(BM_WriteMarkup);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object, which picks its platform plugin when constructed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);  // font metrics need the font database
    return bench::runWithPeers(argc, argv,
                               {{"BM_ReadMarkup", "BM_ScanWithMemchr"},
                                {"BM_ReadMarkupWithQtMetrics", "BM_ScanWithMemchr"},
                                {"BM_WriteMarkup", "BM_ScanWithMemchr"}});
}
