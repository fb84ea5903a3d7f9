// Compresses and decompresses one generated corpus (book-like text with markup, binary
// records, runs) with the fast and the good format, zlib level 1 and LZ4, and enciphers
// 1 MiB with the Blowfish ECB framing and with a bare BF_ecb_encrypt loop. After the runs
// it prints each figure as a ratio to its reference (zlib, or the bare loop). On a busy
// machine run it with --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true:
// the summary then relates the medians.

#include "bench/common/peer_ratio.h"
#include "reader/engine/cipher/blowfish.h"
#include "reader/engine/codec/lzrw1.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <QBuffer>
#include <benchmark/benchmark.h>
#include <lz4.h>
#include <openssl/blowfish.h>
#include <zlib.h>

#include <cstdio>
#include <map>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Words made of syllables, drawn with a Zipf-like skew, in sentences and paragraphs with
// the kind of markup a book page carries.
QByteArray bookText(int size, std::mt19937& rng) {
    static const char* const syllables[] = {"ta",  "ren", "vi",  "ew",  "bo",   "ok",  "pa", "ge", "li", "nk", "st",
                                            "yle", "fra", "me",  "con", "tent", "re",  "ad", "er", "in", "de", "x",
                                            "qu",  "ick", "the", "and", "ion",  "ing", "mo", "ra", "lu", "ne"};
    std::vector<QByteArray> vocabulary;
    // Words of one to four syllables; the same word may turn up more than once. None is empty,
    // which the access to word[0] below relies on.
    for (int i = 0; i < 6000; ++i) {
        QByteArray word;
        const int parts = 1 + static_cast<int>(rng() % 4);
        for (int k = 0; k < parts; ++k) word += syllables[rng() % std::size(syllables)];
        vocabulary.push_back(word);
    }
    std::vector<double> weights;
    // Weight 1/(i+1) makes the first word twice as likely as the second and a hundred times as
    // likely as the hundredth, so a few words make up much of the text.
    for (size_t i = 0; i < vocabulary.size(); ++i) weights.push_back(1.0 / static_cast<double>(i + 1));
    std::discrete_distribution<size_t> pick(weights.begin(), weights.end());
    QByteArray text;
    // Room for some overshoot, as the loop ends only after a whole paragraph; the result is cut to
    // size at the end.
    text.reserve(size + 256);
    while (text.size() < size) {
        text += "<Z S" + QByteArray::number(static_cast<int>(rng() % 12)) + " >";
        const int sentences = 2 + static_cast<int>(rng() % 6);
        for (int s = 0; s < sentences; ++s) {
            const int words = 4 + static_cast<int>(rng() % 18);
            for (int w = 0; w < words; ++w) {
                QByteArray word = vocabulary[pick(rng)];
                // Turns an ASCII lower-case letter into its capital, 't' (116) into 'T' (84). It
                // must come before the markup is put round the word, while the first character is
                // still a letter.
                if (w == 0) word[0] = static_cast<char>(word[0] - 32);
                // About one word in 40 gets a tag with a random hexadecimal number, a part of the
                // text that repeats badly.
                if (rng() % 40 == 0) word = "<$0" + QByteArray::number(rng() % 0xFFFFFF, 16) + ">" + word + "<%>";
                text += word;
                // The last word ends the sentence; after the others a comma follows about one time
                // in 12.
                text += (w + 1 < words) ? (rng() % 12 == 0 ? ", " : " ") : ". ";
            }
        }
        text += "\r\n";
    }
    text.truncate(size);
    return text;
}

// Records of small integers and slowly changing values, as in tables and pictures.
QByteArray binaryRecords(int size, std::mt19937& rng) {
    QByteArray data;
    data.reserve(size);
    uint32_t value = 0;
    while (data.size() < size) {
        // Grows by 0 to 63 for each record, so the high bytes stay the same over long stretches.
        value += rng() % 64;
        // 16 bytes that mix what packs well with what does not: a slow counter, a value below 256,
        // a constant zero and a fully random number.
        const uint32_t record[4] = {value, static_cast<uint32_t>(rng() % 256), 0, static_cast<uint32_t>(rng())};
        data.append(reinterpret_cast<const char*>(record), sizeof record);
    }
    data.truncate(size);
    return data;
}

QByteArray runs(int size, std::mt19937& rng) {
    QByteArray data;
    while (data.size() < size) {
        // A run of 1 to 600 equal bytes with the value 0, 1 or 2, then one random byte to break it
        // off.
        data.append(QByteArray(1 + static_cast<int>(rng() % 600), static_cast<char>(rng() % 3)));
        data.append(static_cast<char>(rng()));
    }
    data.truncate(size);
    return data;
}

const QByteArray& corpus() {
    // Built once, on first use, so all the codecs work on the same bytes. The parts add up to 3
    // MiB + 1 MiB + 512 KiB = 4718592 bytes.
    static const QByteArray data = [] {
        std::mt19937 rng(2026);
        return bookText(3 << 20, rng) + binaryRecords(1 << 20, rng) + runs(512 << 10, rng);
    }();
    return data;
}

// Packs or unpacks through streams in memory. Unlike the zlib and LZ4 helpers it needs no size for
// unpacking, since the output buffer grows as it is written.
QByteArray lzrw1(const QByteArray& input, bool compress, engine::TCompressMode mode) {
    // QBuffer wants a pointer to a non-const array. The copy shares its bytes with the input, so
    // it costs next to nothing.
    QByteArray in = input;
    QByteArray out;
    // Reserved ahead so that growing the buffer weighs little in the timing; 8 MiB is more than
    // the whole unpacked corpus.
    out.reserve(compress ? input.size() / 2 : 8 << 20);
    QBuffer inStream(&in);
    QBuffer outStream(&out);
    inStream.open(QIODevice::ReadOnly);
    outStream.open(QIODevice::WriteOnly);
    engine::Tlzrw1Core core;
    core.UseStream = true;
    core.InputStream = &inStream;
    core.OutputStream = &outStream;
    core.CompressMode = mode;
    compress ? core.Compress() : core.Decompress();
    return out;
}

QByteArray zlibCompress(const QByteArray& input) {
    // compressBound gives the largest size the packed data can have, so the buffer always
    // suffices. length carries that capacity into compress2 and comes back as the size written, to
    // which the array is then cut.
    uLongf length = compressBound(static_cast<uLong>(input.size()));
    QByteArray out(static_cast<qsizetype>(length), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(input.constData()),
                  static_cast<uLong>(input.size()), 1) != Z_OK)
        throw std::runtime_error("zlib compress failed");
    out.truncate(static_cast<qsizetype>(length));
    return out;
}

// The zlib data does not tell its unpacked size, so the caller must pass it. A buffer that is too
// small makes uncompress fail, and this throws.
QByteArray zlibDecompress(const QByteArray& input, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    uLongf length = static_cast<uLongf>(size);
    if (uncompress(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(input.constData()),
                   static_cast<uLong>(input.size())) != Z_OK)
        throw std::runtime_error("zlib uncompress failed");
    return out;
}

QByteArray lz4Compress(const QByteArray& input) {
    // With a buffer of this size LZ4 always has room for its result, even for data that does not
    // shrink.
    QByteArray out(LZ4_compressBound(static_cast<int>(input.size())), Qt::Uninitialized);
    const int n = LZ4_compress_default(input.constData(), out.data(), static_cast<int>(input.size()),
                                       static_cast<int>(out.size()));
    out.truncate(n);
    return out;
}

QByteArray lz4Decompress(const QByteArray& input, qsizetype size) {
    QByteArray out(size, Qt::Uninitialized);
    // The result is the number of bytes written, or negative for malformed input, so the one
    // comparison with size catches both an error and a short result.
    if (LZ4_decompress_safe(input.constData(), out.data(), static_cast<int>(input.size()), static_cast<int>(size)) !=
        size)
        throw std::runtime_error("lz4 decompress failed");
    return out;
}

// The values are the benchmark arguments. They index kCodecNames and stand in the run names, so
// Zlib1 is codec:2 in the reporter's pairs and in printSummary; a change of order must be made in
// all of these.
enum Codec { Fast, Good, Zlib1, Lz4 };

QByteArray compressWith(Codec codec, const QByteArray& data) {
    switch (codec) {
        case Fast:
            return lzrw1(data, true, engine::TCompressMode::Fast);
        case Good:
            return lzrw1(data, true, engine::TCompressMode::Good);
        case Zlib1:
            return zlibCompress(data);
        case Lz4:
            return lz4Compress(data);
    }
    // Reached only for a value outside the enum.
    return {};
}

QByteArray decompressWith(Codec codec, const QByteArray& packed, qsizetype size) {
    switch (codec) {
        case Fast:
        case Good:
            // Data of both formats is unpacked with the same setting. The round trip check in
            // BM_Decompress covers data packed with Fast as well.
            return lzrw1(packed, false, engine::TCompressMode::Good);
        case Zlib1:
            return zlibDecompress(packed, size);
        case Lz4:
            return lz4Decompress(packed, size);
    }
    return {};
}

void BM_Compress(benchmark::State& state) {
    const auto codec = static_cast<Codec>(state.range(0));
    // Fetched before the loop, so generating the corpus on first use is not timed.
    const QByteArray& data = corpus();
    qsizetype packedSize = 0;
    for (auto _ : state) {
        const QByteArray packed = compressWith(codec, data);
        packedSize = packed.size();
        // Keeps the compiler from dropping a result that nothing else reads.
        benchmark::DoNotOptimize(packed.constData());
    }
    state.SetBytesProcessed(state.iterations() * data.size());
    // Packed size as a percentage of the plain size, so smaller is better. All rounds pack the
    // same data, so the last one's size serves.
    state.counters["ratio%"] = 100.0 * static_cast<double>(packedSize) / static_cast<double>(data.size());
}

void BM_Decompress(benchmark::State& state) {
    const auto codec = static_cast<Codec>(state.range(0));
    const QByteArray& data = corpus();
    const QByteArray packed = compressWith(codec, data);
    // Checks the round trip once, outside the timing, so that no speed is reported for a codec
    // that returns different data.
    if (decompressWith(codec, packed, data.size()) != data) {
        state.SkipWithError("round trip differs");
        return;
    }
    for (auto _ : state) {
        const QByteArray plain = decompressWith(codec, packed, data.size());
        benchmark::DoNotOptimize(plain.constData());
    }
    // Counts the plain bytes, not the packed ones. The codecs pack to different sizes, and only
    // this makes their rates comparable.
    state.SetBytesProcessed(state.iterations() * data.size());
}

// Must stay a multiple of the 8-byte Blowfish block, as the bare loop handles whole blocks only.
constexpr int kCipherBytes = 1 << 20;
const char kKey[] = "benchmark key 16";

void BM_BlowfishEcbFraming(benchmark::State& state) {
    std::vector<uint8_t> in(kCipherBytes, 0x5A);
    std::vector<uint8_t> out(kCipherBytes);
    engine::TBlowFish cipher;
    // The key is set up once, outside the loop, here and in the bare loop, so neither figure
    // contains the key schedule.
    cipher.setKey(kKey);
    cipher.CipherMode = engine::TCipherMode::ECBMode;
    cipher.InputType = engine::TSourceType::SourceByteArray;
    for (auto _ : state) {
        // Pointers and length are set again each round, so no round depends on what EncipherBuffer
        // leaves in them.
        cipher.InputBuffer = in.data();
        cipher.OutputBuffer = out.data();
        cipher.InputLength = kCipherBytes;
        cipher.EncipherBuffer();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kCipherBytes);
}

void BM_BlowfishEcbBareLoop(benchmark::State& state) {
    std::vector<uint8_t> in(kCipherBytes, 0x5A);
    std::vector<uint8_t> out(kCipherBytes);
    BF_KEY key;
    // The - 1 leaves out the terminating zero, so the key is the 16 characters themselves.
    BF_set_key(&key, static_cast<int>(sizeof kKey - 1), reinterpret_cast<const unsigned char*>(kKey));
    for (auto _ : state) {
        // 1 MiB in blocks of 8 bytes makes 131072 calls per round, with nothing around them but
        // the loop.
        for (int k = 0; k < kCipherBytes; k += BF_BLOCK)
            BF_ecb_encrypt(in.data() + k, out.data() + k, &key, BF_ENCRYPT);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * kCipherBytes);
}

// In the order of Codec, whose values index it.
const char* const kCodecNames[] = {"fast", "good", "zlib1", "lz4"};

void codecArgs(benchmark::internal::Benchmark* b) {
    for (int codec = Fast; codec <= Lz4; ++codec) b->Arg(codec);
    // The argument name makes the runs appear as BM_Compress/codec:2 and so on, the form in which
    // the summary looks them up.
    b->ArgName("codec")->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Compress)->Apply(codecArgs);
BENCHMARK(BM_Decompress)->Apply(codecArgs);
BENCHMARK(BM_BlowfishEcbFraming)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BlowfishEcbBareLoop)->Unit(benchmark::kMicrosecond);

// Keeps each run's throughput so the summary can relate it to its reference.
class SummaryReporter : public bench::PeerRatioReporter {
public:
    // Each pair is a benchmark and its reference. LZ4 has no pair here and is related to zlib only
    // in the table of printSummary.
    SummaryReporter()
        : PeerRatioReporter({{"BM_Compress/codec:0", "BM_Compress/codec:2"},
                             {"BM_Compress/codec:1", "BM_Compress/codec:2"},
                             {"BM_Decompress/codec:0", "BM_Decompress/codec:2"},
                             {"BM_Decompress/codec:1", "BM_Decompress/codec:2"},
                             {"BM_BlowfishEcbFraming", "BM_BlowfishEcbBareLoop"}}) {}
    std::map<std::string, double> rates;
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const Run& run : reports) {
            const auto it = run.counters.find("bytes_per_second");
            // Runs without a throughput figure leave no entry, and printSummary shows 0 for them.
            if (it == run.counters.end()) continue;
            // With repetitions the median (reported after the single runs) stands.
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                rates[run.run_name.str()] = it->second.value;
        }
        // The base class does its own reporting with the same runs, so it has to be called as
        // well.
        PeerRatioReporter::ReportRuns(reports);
    }
};

void printSummary(const std::map<std::string, double>& rates) {
    // A benchmark that did not run, for example because of a filter, gives 0. Each division below
    // is guarded against that value.
    auto rate = [&](const std::string& name) {
        const auto it = rates.find(name);
        return it == rates.end() ? 0.0 : it->second;
    };
    std::printf("\ncorpus: %lld bytes (book text %d, binary records %d, runs %d)\n",
                static_cast<long long>(corpus().size()), 3 << 20, 1 << 20, 512 << 10);
    std::printf("%-28s %10s %10s\n", "", "MB/s", "x zlib1");
    for (const char* direction : {"BM_Compress", "BM_Decompress"}) {
        // Codec 2 is Zlib1, so its own line shows 1.00. A codec at 300 MB/s beside zlib at 150
        // MB/s shows 2.00.
        const double zlib = rate(std::string(direction) + "/codec:2");
        for (int codec = Fast; codec <= Lz4; ++codec) {
            const double r = rate(std::string(direction) + "/codec:" + std::to_string(codec));
            // Adding 3 skips the "BM_" of the name. MB/s counts in millions of bytes, not MiB.
            std::printf("%-14s %-13s %10.1f %10.2f\n", direction + 3, kCodecNames[codec], r / 1e6,
                        zlib > 0 ? r / zlib : 0.0);
        }
    }
    const double bare = rate("BM_BlowfishEcbBareLoop");
    const double framing = rate("BM_BlowfishEcbFraming");
    std::printf("%-28s %10.1f %10s\n", "Blowfish ECB bare loop", bare / 1e6, "");
    std::printf("%-28s %10.1f %9.2fx bare\n", "Blowfish ECB framing", framing / 1e6, bare > 0 ? framing / bare : 0.0);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize takes the options it knows out of argv, so whatever is left is a mistyped one and
    // ends the program.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    // Printed last, when the reporter has seen all the runs and the medians have replaced the
    // single figures.
    printSummary(reporter.rates);
    return 0;
}
