// Filling a letter: a generated 20-page template with 24 placeholders, each several
// times and split across runs, merged by 24 replace-all calls, beside a plain
// std::string replace-all of the same placeholders over the same text; and the whole
// open, merge and save.
#include "bench/common/peer_ratio.h"
#include "platform/wordproc/document.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using platform::wordproc::Document;
using platform::wordproc::Find;
using platform::wordproc::Package;

namespace {

const char* const kKeys[] = {"1stName",   "mName", "lName",  "fName",  "Attn",  "Salut",     "Funct",    "Dept",
                             "Phone",     "Mob",   "Fax",    "Email",  "cName", "cbAddress", "cbZip",    "cbCity",
                             "csAddress", "csZip", "csCity", "cPhone", "cFax",  "Vat",       "District", "Country"};

struct Corpus {
    QByteArray package;
    std::string text;  // the same main text, UTF-8
};

// 20 pages of 40 paragraphs; every fourth paragraph holds two placeholders, one of
// them split over three runs.
const Corpus& corpus() {
    static const Corpus c = [] {
        Corpus result;
        QString body;
        int k = 0;
        for (int p = 0; p < 800; ++p) {
            const QString filler =
                QString("Paragraph %1 of the letter, with ordinary words to search through. ").arg(p);
            if (p % 4 == 0) {
                const QString a = kKeys[k++ % 24];
                const QString b = kKeys[k++ % 24];
                body += "<w:p><w:r><w:t xml:space=\"preserve\">" + filler + "\u00AB" + a +
                        "\u00BB and \u00AB</w:t></w:r>"
                        "<w:proofErr w:type=\"spellStart\"/><w:r><w:rPr><w:b/></w:rPr><w:t>" +
                        b.left(2) + "</w:t></w:r><w:r><w:t xml:space=\"preserve\">" + b.mid(2) +
                        "\u00BB end.</w:t></w:r></w:p>";
                result.text += (filler + "\u00AB" + a + "\u00BB and \u00AB" + b + "\u00BB end.\r").toStdString();
            } else {
                body += "<w:p><w:r><w:t xml:space=\"preserve\">" + filler + "</w:t></w:r></w:p>";
                result.text += (filler + "\r").toStdString();
            }
        }
        result.package = Document::packageWithBody(body).toBytes();
        return result;
    }();
    return c;
}

void merge(Document& document) {
    Find options;
    options.matchCase = true;
    for (const char* key : kKeys) {
        document.replaceAll(QString("\u00AB%1\u00BB").arg(key), QString("value of %1").arg(key), options,
                            document.contentRange());
    }
}

void BM_MergeTwentyPages(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        auto document = Document::fromPackage(Package::fromBytes(corpus().package, "bench"), "bench.docx");
        state.ResumeTiming();
        merge(*document);
        benchmark::DoNotOptimize(document->length());
    }
}
BENCHMARK(BM_MergeTwentyPages)->Unit(benchmark::kMicrosecond);

// The peer: the same 24 replace-all calls on a plain std::string of the same text.
void BM_PlainStringReplace(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = corpus().text;
        for (const char* key : kKeys) {
            const std::string from = std::string("\u00AB") + key + "\u00BB";
            const std::string to = std::string("value of ") + key;
            for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
                text.replace(at, from.size(), to);
            }
        }
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_PlainStringReplace)->Unit(benchmark::kMicrosecond);

void BM_OpenMergeSave(benchmark::State& state) {
    for (auto _ : state) {
        auto document = Document::fromPackage(Package::fromBytes(corpus().package, "bench"), "bench.docx");
        merge(*document);
        benchmark::DoNotOptimize(document->package().toBytes().size());
    }
}
BENCHMARK(BM_OpenMergeSave)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return bench::runWithPeers(argc, argv, {{"BM_MergeTwentyPages", "BM_PlainStringReplace"}});
}
