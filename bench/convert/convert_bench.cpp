// A generated book of 1,000 pages (runs, bulleted and numbered lists, a table and links on
// every page) exported to RTF by ExportPages, beside a pass that reads the same pages and
// writes them with RTF's byte escaping only; and the exported document (scaled to tens of
// megabytes) read back by ImportStream, beside a tokenising pass over the same bytes that
// finds control words, groups and text but keeps no state. Megabytes per second of the
// input are reported; the export's output size is a counter.

#include "bench/common/peer_ratio.h"
#include "reader/convert/aeh_to_rtf.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/styles/style_object.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <random>

namespace {

namespace L = engine::layout;

// The input of the export benchmarks: styles, one link, a table per page and the pages, all in one
// set. Styles, link and tables are registered before the text that refers to them, because the
// text carries the index RegisterObject returns.
struct GeneratedBook {
    engine::TAEHset set;
    QList<qint32> pages;
    qint64 markupBytes = 0;

    GeneratedBook() {
        render::StyleObject bullets;
        bullets.name = "Bullets";
        bullets.numbering = 10;
        render::StyleObject numbers;
        numbers.name = "Numbers";
        numbers.numbering = 6;
        const QByteArray b = QByteArray::number(addStyle(bullets));
        const QByteArray n = QByteArray::number(addStyle(numbers));
        auto link = set.NewObject(1);
        link->Record().setShortString(L::linkTarget::Title, L::linkTarget::TitleCapacity, "http://example.com/page");
        const qint32 linkIndex = set.RegisterObject(std::move(link), 1, -1);
        // The fixed seed repeats the same book on every run with one standard library;
        // uniform_int_distribution may give other numbers with another, so sizes are comparable
        // only within one toolchain.
        std::mt19937 rng(11);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
        static const char* const words[] = {"the",  "reader", "shows", "pages",       "of",     "formatted", "text",
                                            "with", "links",  "and",   "caf&eacute;", "tables", "&amp;",     "{x}"};
        for (int p = 0; p < 1000; ++p) {
            auto table = set.NewObject(8);
            engine::TAEHobjectRecord& r = table->Record();
            r.setByte(L::table::Rows, 2);
            r.setByte(L::table::Columns, 2);
            // Modes take one byte per column and widths two, hence the offsets + 1 here and + 2
            // below for the second column.
            r.setByte(L::table::ColumnModes, 0);
            r.setByte(L::table::ColumnModes + 1, 0);
            r.setInt16(L::table::ColumnWidths, 40);
            r.setInt16(L::table::ColumnWidths + 2, 60);
            const qint32 tableIndex = set.RegisterObject(std::move(table), 8, -1);
            QByteArray text;
            for (int para = 0; para < 24; ++para) {
                // Of ten equally likely values, 0 gives a bulleted paragraph, 1 a numbered one and
                // the other eight a plain one.
                const int kind = pick(0, 9);
                text += kind == 0 ? "<Z S" + b + " >" : kind == 1 ? "<Z S" + n + " >" : QByteArray("<Z S0 >");
                for (int w = pick(10, 16); w > 0; --w) {
                    // Three of 21 values put markup before the word, so about one word in seven
                    // has some.
                    const int r2 = pick(0, 20);
                    if (r2 == 0) {
                        text += "<Y y1 s12 >";
                    } else if (r2 == 1) {
                        text += "<Y >";
                    } else if (r2 == 2) {
                        text += mark(1, linkIndex) + "link<%>";
                    }
                    text += words[pick(0, 13)];
                    text += ' ';
                }
                // The table follows the 13th of 24 paragraphs; its four cell texts match the 2
                // rows by 2 columns set above.
                if (para == 12) {
                    text += mark(8, tableIndex) + "<Z S1 >a<T><Z S1 >b<T><Z S1 >c<T><Z S1 >d<T>";
                }
            }
            // Counted before the closing NUL is added, so throughput is based on the markup alone.
            markupBytes += text.size();
            auto page = set.NewObject(0);
            page->SetContent(text + '\0');
            pages << set.RegisterObject(std::move(page), 0, -1);
        }
    }
    qint32 addStyle(const render::StyleObject& style) {
        auto object = set.NewObject(17);
        style.toRecord(object->Record());
        return set.RegisterObject(std::move(object), 17, -1);
    }
    // Packs the kind into the top byte and the index into the low 24 bits, as eight hex digits:
    // kind 8 with index 5 gives "<$08000005>". An index that needs more than 24 bits would spill
    // into the kind.
    static QByteArray mark(int kind, qint32 index) {
        return "<$" + QByteArray::number((quint32(kind) << 24) | quint32(index), 16).toUpper().rightJustified(8, '0') +
               ">";
    }
};

// Built on the first call and shared by all callers; it is never deleted, so no destructor runs at
// exit.
GeneratedBook& book() {
    static GeneratedBook* b = new GeneratedBook;
    return *b;
}

// The static object keeps the exported files until the program ends, when its destructor removes
// the directory.
QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

void BM_ExportPagesRtf(benchmark::State& state) {
    convert::TAEHtortf conv;
    conv.LinkedAEHset = &book().set;
    // 2^40 bytes is far more than this book yields; largeRtf sets the same value, so both exports
    // run under one setting.
    conv.LargeExportBytes = qint64(1) << 40;
    conv.ExportFileName = folder().filePath(QStringLiteral("book.rtf"));
    for (auto _ : state) {
        conv.ExportPages(book().pages);
    }
    state.SetBytesProcessed(state.iterations() * book().markupBytes);
    // Reads the size of the file left by the last iteration, since each one exports to the same
    // name.
    state.counters["rtf_bytes"] = static_cast<double>(QFile(conv.ExportFileName).size());
}
BENCHMARK(BM_ExportPagesRtf)->Unit(benchmark::kMillisecond);

// The peer: the same pages read and written out with RTF's escaping of bytes only.
void BM_EscapeOnlyPeer(benchmark::State& state) {
    const QString path = folder().filePath(QStringLiteral("escaped.rtf"));
    for (auto _ : state) {
        // Truncating starts the file afresh in each iteration; it is closed when out leaves scope,
        // so opening and closing are timed along with the writing.
        QFile out(path);
        out.open(QIODevice::WriteOnly | QIODevice::Truncate);
        for (const qint32 page : book().pages) {
            const QByteArray text = book().set.GetPage(page)->ContentBytes();
            QByteArray escaped;
            escaped.reserve(text.size() + text.size() / 8);
            for (const char c : text) {
                // Unsigned, so bytes from 128 up do not turn negative, which would break the range
                // test and the index into hex.
                const auto b = static_cast<unsigned char>(c);
                // Backslash and braces are RTF syntax and take a backslash; other bytes outside 32
                // to 125 become hex, so 0xE9 is written as \'e9.
                if (b == '\\' || b == '{' || b == '}') {
                    escaped += '\\';
                    escaped += c;
                } else if (b < 32 || b >= 126) {
                    static const char hex[] = "0123456789abcdef";
                    escaped += "\\'";
                    escaped += hex[b >> 4];
                    escaped += hex[b & 15];
                } else {
                    escaped += c;
                }
            }
            out.write(escaped);
        }
    }
    state.SetBytesProcessed(state.iterations() * book().markupBytes);
}
BENCHMARK(BM_EscapeOnlyPeer)->Unit(benchmark::kMillisecond);

// The exported book, repeated to tens of megabytes.
const QByteArray& largeRtf() {
    // Built by the first caller and kept, so importer and peer read identical bytes; both fetch it
    // before their loops, which leaves the export untimed.
    static const QByteArray rtf = [] {
        convert::TAEHtortf conv;
        conv.LinkedAEHset = &book().set;
        conv.LargeExportBytes = qint64(1) << 40;
        conv.ExportFileName = folder().filePath(QStringLiteral("large.rtf"));
        conv.ExportPages(book().pages);
        QFile f(conv.ExportFileName);
        f.open(QIODevice::ReadOnly);
        const QByteArray one = f.readAll();
        // Splits the export at its first \pard: what comes before is kept once as the header, the
        // rest is repeated. The last byte is left off the body as the brace closing the document,
        // so the copies stay inside one group and a single brace is added after the loop.
        const qsizetype headEnd = one.indexOf("\\pard");
        QByteArray body = one.mid(headEnd, one.size() - headEnd - 1);
        QByteArray out = one.left(headEnd);
        // The size is tested before a copy is added, so the result passes 24 MiB by less than one
        // body and its separator. Each copy is followed by a section break with default section
        // properties.
        while (out.size() < 24 * 1024 * 1024) {
            out += body;
            out += "\\sect\\sectd ";
        }
        out += '}';
        return out;
    }();
    return rtf;
}

void BM_ImportStream(benchmark::State& state) {
    const QByteArray& rtf = largeRtf();
    engine::TAEHset set;
    for (auto _ : state) {
        // Every import starts after NewEbook with a new converter and buffer, all prepared while
        // the timer is paused.
        state.PauseTiming();
        set.NewEbook();
        convert::TAEHtortf conv;
        conv.LinkedAEHset = &set;
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        state.ResumeTiming();
        conv.ImportStream(rtf, out);
        benchmark::DoNotOptimize(out.data().data());
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_ImportStream)->Unit(benchmark::kMillisecond);

// The peer: control words, groups and text told apart, nothing kept.
void BM_TokenisePeer(benchmark::State& state) {
    const QByteArray& rtf = largeRtf();
    for (auto _ : state) {
        qint64 words = 0;
        qint64 groups = 0;
        qint64 text = 0;
        const char* p = rtf.constData();
        const char* const end = p + rtf.size();
        while (p < end) {
            const char c = *p++;
            if (c == '{' || c == '}') {
                ++groups;
            } else if (c == '\\' && p < end) {
                // A letter after the backslash starts a control word, which takes in an optional
                // minus, digits and one space: "\fs24 x" is one word and one text character. A
                // second space would count as text.
                if ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) {
                    while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) {
                        ++p;
                    }
                    if (p < end && *p == '-') {
                        ++p;
                    }
                    while (p < end && *p >= '0' && *p <= '9') {
                        ++p;
                    }
                    if (p < end && *p == ' ') {
                        ++p;
                    }
                    ++words;
                } else {
                    // Skips the quote and two hex digits of \'e9, or the single character of a
                    // symbol such as \{; either counts as one text character.
                    p += *p == '\'' ? 3 : 1;
                    ++text;
                }
            } else if (c != '\r' && c != '\n') {
                // Raw line ends are not text in RTF, so they are left out of the count.
                ++text;
            }
        }
        // Using the sum keeps the compiler from dropping the counting loop.
        benchmark::DoNotOptimize(words + groups + text);
    }
    state.SetBytesProcessed(state.iterations() * rtf.size());
}
BENCHMARK(BM_TokenisePeer)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must be set before the application object is made, since its constructor loads the platform
    // plugin; no display is then needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Comes before the benchmark library parses the arguments, so Qt can take out its own options,
    // which that library would reject.
    QGuiApplication app(argc, argv);
    return bench::runWithPeers(argc, argv,
                               {{"BM_ExportPagesRtf", "BM_EscapeOnlyPeer"}, {"BM_ImportStream", "BM_TokenisePeer"}});
}
