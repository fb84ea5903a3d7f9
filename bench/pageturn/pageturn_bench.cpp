// A page turn: a read-only frame set shows another page of a book (the page window, its
// working copy, the rich text box, a table) and paints what 800 × 600 show. Beside it QTextDocument
// builds the same text and table from HTML, lays it out at the same width and paints the
// same area. Then turns to random pages of a generated book of 5,000 pages (opening not
// timed), reported as median and 99th percentile.

#include "bench/common/peer_ratio.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/frames/frame_set.h"
#include "tools/aehbuild/aehbuild.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>

namespace {

namespace L = engine::layout;

constexpr QSize View(800, 600);
constexpr int TableRows = 3;
constexpr int TableColumns = 3;

struct Page {
    QByteArray markup;
    QString html;
};

// `paragraphs` paragraphs of words with bold runs; a 3 × 3 table after the first few.
Page generatePage(int paragraphs, unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const words[] = {"the",        "reader", "shows", "pages", "of",       "formatted",
                                        "paragraphs", "with",   "links", "and",   "pictures", "tables"};
    Page page;
    page.html = QStringLiteral("<html><body style=\"font-family:'Liberation Serif'; font-size:12pt\">");
    for (int p = 0; p < paragraphs; ++p) {
        if (p == 3) {
            page.markup += "<Z S0 ><$08000000>";
            page.html += QStringLiteral("<table width=\"100%\" cellspacing=\"2\">");
            for (int r = 0; r < TableRows; ++r) {
                page.html += QStringLiteral("<tr>");
                for (int c = 0; c < TableColumns; ++c) {
                    const QByteArray cell = QByteArray("cell ") + QByteArray::number(r) + ' ' + QByteArray::number(c);
                    page.markup += "<Z S1 >" + cell + "<T>";
                    page.html += QStringLiteral("<td>%1</td>").arg(QString::fromLatin1(cell));
                }
                page.html += QStringLiteral("</tr>");
            }
            page.html += QStringLiteral("</table>");
        }
        page.markup += "<Z S0 >";
        page.html += QStringLiteral("<p>");
        const int wordCount = pick(28, 40);
        bool bold = false;
        for (int w = 0; w < wordCount; ++w) {
            const int r = pick(0, 19);
            const char* word = words[pick(0, 11)];
            if (r == 0 && !bold) {
                page.markup += "<Y y1 >";
                page.html += QStringLiteral("<b>");
                bold = true;
            } else if (r == 1 && bold) {
                page.markup += "<Y >";
                page.html += QStringLiteral("</b>");
                bold = false;
            }
            page.markup += QByteArray(word) + ' ';
            page.html += QLatin1String(word) + QLatin1Char(' ');
        }
        if (bold) {
            page.markup += "<Y >";
            page.html += QStringLiteral("</b>");
        }
        page.html += QStringLiteral("</p>");
    }
    page.markup += '\0';
    page.html += QStringLiteral("</body></html>");
    return page;
}

aehbuild::ObjectPlan tableObject() {
    aehbuild::ObjectPlan table;
    table.kind = 8;
    table.patches = {
        aehbuild::Patch::byte(L::table::Rows, TableRows), aehbuild::Patch::byte(L::table::Columns, TableColumns),
        aehbuild::Patch::byte(L::table::WidthInPercent, 1), aehbuild::Patch::byte(L::table::WidthPercentage, 100),
        aehbuild::Patch::byte(L::table::CellSpacing, 2)};
    for (int c = 0; c < TableColumns; ++c) {
        table.patches << aehbuild::Patch::byte(L::table::ColumnModes + c, 0)
                      << aehbuild::Patch::int16(L::table::ColumnWidths + 2 * c, 100 / TableColumns);
    }
    return table;
}

// A book of `pages` pages, each of `paragraphs` paragraphs and a table of its own.
QString writeBook(const QTemporaryDir& dir, const QString& name, int pages, int paragraphs) {
    aehbuild::BookPlan plan;
    for (int i = 0; i < pages; ++i) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = "Page " + QByteArray::number(i);
        page.content = generatePage(paragraphs, static_cast<unsigned>(i + 1))
                           .markup.replace("<$08000000>",
                                           QByteArray("<$08") + QByteArray::number(i, 16).rightJustified(6, '0') + '>');
        plan.objects.append(page);
        plan.objects.append(tableObject());
    }
    for (const char* style : {"[no style]", "[no style intab]"}) {
        aehbuild::ObjectPlan object;
        object.kind = 17;
        object.title = style;
        plan.objects.append(object);
    }
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(aehbuild::build(plan).bytes);
    return path;
}

// A read-only frame set of 800 × 600; a turn is a change of its main page, painted.
struct Reader {
    explicit Reader(const QString& path) {
        set.LoadEbookFile(path);
        frames.resize(View);
        frames.SetReadOnly(true);
        frames.SetLinkedAEHset(&set);
        frames.show();
    }
    void turnTo(int page) {
        frames.SetMainPageNumber(page);
        frames.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    engine::TAEHset set;
    render::frames::TInsiemeCornici frames;
    QImage image{View, QImage::Format_ARGB32_Premultiplied};
};

const QTemporaryDir& folder() {
    static const QTemporaryDir dir;
    return dir;
}

// Two pages of 200 paragraphs: every turn shows the other one (never the page already
// shown, which would only refocus).
void BM_PageTurn(benchmark::State& state) {
    Reader reader(writeBook(folder(), QStringLiteral("two.aeh"), 2, 200));
    int page = 0;
    for (auto _ : state) {
        reader.turnTo(page);
        benchmark::DoNotOptimize(reader.image.bits());
        page ^= 1;
    }
}
BENCHMARK(BM_PageTurn)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentPageTurn(benchmark::State& state) {
    const Page pages[2] = {generatePage(200, 1), generatePage(200, 2)};
    QImage image(View, QImage::Format_ARGB32_Premultiplied);
    int page = 0;
    for (auto _ : state) {
        QTextDocument document;
        document.setHtml(pages[page].html);
        document.setTextWidth(View.width());
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter, QRectF(QPointF(), View));
        painter.end();
        benchmark::DoNotOptimize(image.bits());
        page ^= 1;
    }
}
BENCHMARK(BM_QTextDocumentPageTurn)->Unit(benchmark::kMillisecond);

// Random turns in a book of 5,000 pages of 20 paragraphs and a table each.
void BM_RandomTurns5000(benchmark::State& state) {
    static const QString path = writeBook(folder(), QStringLiteral("big.aeh"), 5000, 20);
    Reader reader(path);
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> pick(0, 4999);
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        reader.turnTo(pick(rng));
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty()) {
        state.counters["median_ms"] = times[times.size() / 2];
        state.counters["p99_ms"] = times[std::min(times.size() - 1, times.size() * 99 / 100)];
        state.counters["goal_ms"] = 100;
    }
}
BENCHMARK(BM_RandomTurns5000)->Unit(benchmark::kMillisecond)->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runWithPeers(argc, argv, {{"BM_PageTurn", "BM_QTextDocumentPageTurn"}});
}
