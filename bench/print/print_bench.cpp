// A chapter of 200 pages, each of eight paragraphs with bold runs, printed to one PDF: the
// pages of a generated book as the print window prints them (working copies, print
// objects, text read and laid out on the printer, each page a new sheet), the same stored
// texts through the print job alone, and QTextDocument::print from the same text as HTML,
// each page breaking before its first paragraph. Counters give the sheets printed and
// sheets per second; x_peer compares each with QTextDocument.

#include "bench/common/peer_ratio.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/print/page_printer.h"
#include "reader/print/page_setup.h"
#include "reader/print/text_printer.h"
#include "reader/render/markup/fake_markup_context.h"
#include "tools/aehbuild/aehbuild.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Compares three ways of turning the same generated chapter into a PDF. One generator writes each
// word to both the stored markup and the HTML, so the contents match. The first route goes through
// a book file on disk, the second hands the stored texts straight to a print job, and the third
// prints the HTML. Each writes to a file of its own and reports its sheets from the same kind of
// counter.
constexpr int kPages = 200;

// Both fields hold the same words and bold runs: pages has one entry a page, html the whole
// chapter in one string.
struct Chapter {
    std::vector<QByteArray> pages;  // stored texts
    QString html;
};

Chapter generateChapter() {
    std::mt19937 rng(7);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const words[] = {"the",        "reader", "prints", "pages", "of",       "formatted",
                                        "paragraphs", "with",   "sheets", "and",   "margins", "chapters"};
    Chapter chapter;
    chapter.html = QStringLiteral("<html><body style=\"font-family:'Liberation Serif'; font-size:12pt\">");
    for (int p = 0; p < kPages; ++p) {
        QByteArray text;
        for (int para = 0; para < 8; ++para) {
            text += "<Z S0 F\"Liberation Serif\" s12 >";
            // Page 0 gets no break, so 200 pages have 199 breaks.
            chapter.html += para == 0 && p > 0 ? QStringLiteral("<p style=\"page-break-before:always\">")
                                               : QStringLiteral("<p>");
            bool bold = false;
            // The length is drawn once, in the initialiser, and not again at each test.
            for (int w = 0, n = pick(30, 45); w < n; ++w) {
                const int r = pick(0, 15);
                // The bold flag lets a run open only when none is open and close only when one is,
                // so the HTML tags stay paired and never nest.
                if (r == 0 && !bold) {
                    text += "<Y y1 >";
                    chapter.html += QStringLiteral("<b>");
                    bold = true;
                } else if (r == 1 && bold) {
                    text += "<Y >";
                    chapter.html += QStringLiteral("</b>");
                    bold = false;
                }
                const char* word = words[pick(0, 11)];
                text += QByteArray(word) + ' ';
                chapter.html += QLatin1String(word) + QLatin1Char(' ');
            }
            // A run still open ends with its paragraph, because the flag starts as false in the
            // next one and the b element must close inside its p.
            if (bold) {
                text += "<Y >";
                chapter.html += QStringLiteral("</b>");
            }
            chapter.html += QStringLiteral("</p>");
        }
        chapter.pages.push_back(text);
    }
    chapter.html += QStringLiteral("</body></html>");
    return chapter;
}

const Chapter& chapter() {
    static const Chapter generated = generateChapter();
    return generated;
}

QString outputFile(const char* name) { return QDir::temp().filePath(QString::fromLatin1(name)); }

// The chapter as pages 0..199 of a book on disk.
QString chapterBook() {
    // Written once per process, on first use; later calls only return the path.
    static const QString path = [] {
        aehbuild::BookPlan plan;
        for (const QByteArray& text : chapter().pages) {
            aehbuild::ObjectPlan page;
            page.title = "page";
            // The stored content ends in a zero byte, which the texts in Chapter lack.
            page.content = text + '\0';
            plan.objects << page;
        }
        const QString file = QDir::temp().filePath(QStringLiteral("tarn-print-bench.aeh"));
        QFile out(file);
        // Truncating leaves no tail of a longer file from an earlier run.
        if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) out.write(aehbuild::build(plan).bytes);
        return file;
    }();
    return path;
}

void BM_PrintBookChapterToPdf(benchmark::State& state) {
    engine::TAEHset set;
    // Loading is checked before the timed loop, so a missing or unreadable book ends the benchmark
    // with a message instead of a meaningless time.
    if (!set.LoadEbookFile(chapterBook())) {
        state.SkipWithError("the generated book did not open");
        return;
    }
    QList<qint32> pages;
    // Relies on the book numbering its pages in the order chapterBook added them.
    for (int p = 0; p < kPages; ++p) pages << p;
    print::TPageSetupDialog setup;
    setup.SetUpAsMainWindow();
    setup.Printer().setOutputFormat(QPrinter::PdfFormat);
    setup.Printer().setOutputFileName(outputFile("tarn-print-bench-book.pdf"));
    int sheets = 0;
    for (auto _ : state) {
        // A new job for every pass, so starting and ending the PDF are part of the time.
        print::TextPrintJob job(setup);
        // End runs only if the pages were printed, and its own failure counts as well.
        if (!print::PrintPages(set, pages, job) || !job.End()) {
            state.SkipWithError(job.Error().toStdString().c_str());
            // SkipWithError does not leave the loop by itself.
            break;
        }
        sheets = job.Sheets();
    }
    state.counters["sheets"] = sheets;
    // This flag multiplies by the iterations and divides by the time: 200 sheets in each of 4
    // passes over 2 seconds give 400 a second.
    state.counters["sheets/s"] = benchmark::Counter(double(sheets), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintBookChapterToPdf)->Unit(benchmark::kMillisecond);

void BM_PrintJobChapterToPdf(benchmark::State& state) {
    print::TPageSetupDialog setup;
    setup.SetUpAsMainWindow();
    setup.Printer().setOutputFormat(QPrinter::PdfFormat);
    setup.Printer().setOutputFileName(outputFile("tarn-print-bench.pdf"));
    // One context serves all passes. No styles are added to it, and each paragraph tag names its
    // font and size itself.
    render::FakeMarkupContext book;
    int sheets = 0;
    for (auto _ : state) {
        print::TextPrintJob job(setup);
        for (const QByteArray& page : chapter().pages) {
            job.PrintText(page, book, 0xFFFFFF, QStringLiteral("page"));
        }
        // The result of PrintText is not looked at, so End is where a failed job shows.
        if (!job.End()) {
            state.SkipWithError(job.Error().toStdString().c_str());
            break;
        }
        sheets = job.Sheets();
    }
    state.counters["sheets"] = sheets;
    state.counters["sheets/s"] = benchmark::Counter(double(sheets), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_PrintJobChapterToPdf)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentChapterToPdf(benchmark::State& state) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(outputFile("tarn-print-bench-qt.pdf"));
    // The margins set the printable area, and with it how many sheets the text fills.
    printer.setPageMargins(QMarginsF(25, 25, 25, 25), QPageLayout::Millimeter);
    QTextDocument document;
    document.setHtml(chapter().html);
    // The sheets print() makes: the text laid out on the printer's printable area.
    std::unique_ptr<QTextDocument> laidOut(document.clone());
    // Must come before the count: it makes the layout measure fonts at the printer's resolution,
    // the unit of the page size set next. With screen metrics the text would come out far too
    // small for such a page.
    laidOut->documentLayout()->setPaintDevice(&printer);
    laidOut->setPageSize(printer.pageRect(QPrinter::DevicePixel).size());
    const int sheets = laidOut->pageCount();
    for (auto _ : state) {
        // Lays the document out again on every call, so layout is timed here too. The count above
        // is taken once, outside the loop, as the text does not change.
        document.print(&printer);
    }
    state.counters["sheets"] = sheets;
    state.counters["sheets/s"] = benchmark::Counter(double(sheets), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_QTextDocumentChapterToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The names are plain strings and must match the registered functions. Both print routes share
    // one peer, so their ratios can be set side by side.
    return bench::runWithPeers(argc, argv,
                               {{"BM_PrintBookChapterToPdf", "BM_QTextDocumentChapterToPdf"},
                                {"BM_PrintJobChapterToPdf", "BM_QTextDocumentChapterToPdf"}});
}
