/*
 * Tests Tlzrw1Core from outside, through memory streams and through files on disk. Stream tests
 * put their bytes in a StreamRun, whose buffers feed the core and catch its output; the compress
 * and decompress helpers also check that the returned count equals the bytes written. The expected
 * layout is a four-byte id and a four-byte size, followed in the fast format by blocks that each
 * carry a two-byte length. Failures are judged by the exact exception message, so new wording in
 * the codec breaks these tests.
 */
#include "reader/engine/codec/lzrw1.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/codec/tests/codec_samples.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::ELzrw1Exception;
using engine::TCompressMode;
using engine::Tlzrw1Core;

QByteArray hex(const char* text) {
    return QByteArray::fromHex(text);
}

// Reads four bytes stored lowest first, starting from the highest so that each step shifts the
// earlier ones up: 10 27 00 00 gives 10000. The caller must make sure that at + 4 lies within the
// data.
int32_t int32At(const QByteArray& data, int at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<uint8_t>(data[at + i]);
    return static_cast<int32_t>(v);
}

// One run over memory streams; texts collects what a visible panel would show.
struct StreamRun {
    Tlzrw1Core core;
    QByteArray inputData;
    QByteArray outputData;
    // The buffers work directly on the arrays above, which are declared first so that they outlive
    // them. A test can therefore look into outputData as soon as the run returns.
    QBuffer input{&inputData};
    QBuffer output{&outputData};
    QStringList texts;

    explicit StreamRun(const QByteArray& data) : inputData(data) {
        input.open(QIODevice::ReadOnly);
        output.open(QIODevice::WriteOnly);
        core.UseStream = true;
        core.InputStream = &input;
        core.OutputStream = &output;
        // The callback keeps a pointer to this object, so a StreamRun has to stay where it was
        // built for as long as its core may call back.
        core.ShowText = [this](const QString& text) { texts << text; };
    }
};

QByteArray compress(const QByteArray& data, TCompressMode mode) {
    StreamRun run(data);
    run.core.CompressMode = mode;
    const int32_t written = run.core.Compress();
    EXPECT_EQ(written, run.outputData.size());
    return run.outputData;
}

QByteArray decompress(const QByteArray& data) {
    StreamRun run(data);
    const int32_t written = run.core.Decompress();
    EXPECT_EQ(written, run.outputData.size());
    return run.outputData;
}

QString decompressError(const QByteArray& data) {
    StreamRun run(data);
    try {
        run.core.Decompress();
    } catch (const ELzrw1Exception& e) {
        return e.message();
    }
    // Input that decodes without complaint gives a text that matches none of the expected
    // messages, so the comparison in the test fails.
    return QStringLiteral("no error");
}

// Splits a fast-format body into its stored blocks.
QList<QByteArray> fastBlocks(const QByteArray& stream) {
    QList<QByteArray> blocks;
    // The blocks start after the eight header bytes. Each begins with its length, low byte first,
    // which does not count the two length bytes: 01 00 80 is one block holding just 80. Both
    // length bytes are read without a check, so pass complete streams only.
    int at = 8;
    while (at < stream.size()) {
        const int length = static_cast<uint8_t>(stream[at]) | (static_cast<uint8_t>(stream[at + 1]) << 8);
        blocks << stream.mid(at + 2, length);
        at += 2 + length;
    }
    return blocks;
}

const QString kFastSize = "Lzrw1 (decompression LZRW1/KH) : Original and compressed sizes do not match !";
const QString kGoodSize = "Lzrw1 (LZH decompression) : Original and compressed sizes do not match !";
const QString kNoHeader = "Lzrw1 decompression : input stream contains no valid header !";
const QString kReadError = "Lzrw1 : Error reading from input stream !";

TEST(Lzrw1Stream, EmptyInputGivesHeaderAndOneEmptyBlock) {
    // An empty input still gets one fast block of length 1, the flag 80 with no data behind it,
    // while the good format ends right after the header.
    EXPECT_EQ(compress({}, TCompressMode::Fast), hex("57525a4c00000000010080"));
    EXPECT_EQ(compress({}, TCompressMode::Good), hex("21485a4c00000000"));
    EXPECT_TRUE(decompress(hex("57525a4c00000000010080")).isEmpty());
    EXPECT_TRUE(decompress(hex("21485a4c00000000")).isEmpty());
}

TEST(Lzrw1Stream, GoodFormatCodesOneLiteralWithTheInitialTree) {
    // 'A' is leaf 65 of the initial tree: nine bits 111001101, padded with zeros.
    EXPECT_EQ(compress("A", TCompressMode::Good), hex("21485a4c01000000e680"));
    // With the padding the nine bits become 1110 0110 1000 0000, the bytes e6 80 behind the
    // recorded size of 1.
    EXPECT_EQ(decompress(hex("21485a4c01000000e680")), QByteArray("A"));
}

// A block of less than 32768 bytes ends a fast stream, so an input of exactly two blocks needs a
// third, empty one to mark the end.
TEST(Lzrw1Stream, FullBlocksEndWithAnEmptyBlock) {
    const QByteArray data = codec_samples::make(codec_samples::Kind::Text, 65536);
    const QByteArray packed = compress(data, TCompressMode::Fast);
    // The recorded size 65536 is 00 00 01 00 with the lowest byte first.
    EXPECT_EQ(packed.left(8), hex("57525a4c00000100"));
    const auto blocks = fastBlocks(packed);
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[2], hex("80"));
    EXPECT_EQ(decompress(packed), data);
}

TEST(Lzrw1Stream, RandomBlockIsStored) {
    const QByteArray data = codec_samples::make(codec_samples::Kind::Random, 32768 + 5);
    const auto blocks = fastBlocks(compress(data, TCompressMode::Fast));
    ASSERT_EQ(blocks.size(), 2);
    // One flag byte and 32768 data bytes: a block that does not shrink grows by a single byte. The
    // five bytes left over form a second block of six.
    EXPECT_EQ(blocks[0].size(), 32769);
    EXPECT_EQ(blocks[0][0], '\x80');
    EXPECT_EQ(blocks[0].mid(1), data.left(32768));
    EXPECT_EQ(blocks[1], '\x80' + data.mid(32768));
}

TEST(Lzrw1Stream, BothFormatsRoundTrip) {
    using codec_samples::Kind;
    for (auto mode : {TCompressMode::Fast, TCompressMode::Good}) {
        for (auto kind : {Kind::Random, Kind::Text, Kind::Runs}) {
            for (int size : {0, 1, 32767, 32768, 32769, 65536}) {
                SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(mode) << " kind "
                                                << static_cast<int>(kind) << " size " << size);
                // The seed changes with the size, so the shorter samples are not just the
                // beginnings of the longer ones.
                const QByteArray data = codec_samples::make(kind, size, static_cast<uint32_t>(size) + 3);
                const QByteArray packed = compress(data, mode);
                EXPECT_EQ(int32At(packed, 0), mode == TCompressMode::Fast ? Tlzrw1Core::kFastId : Tlzrw1Core::kGoodId);
                EXPECT_EQ(int32At(packed, 4), size);
                if (kind == Kind::Random) {
                    // The allowance is 8 header bytes, 3 bytes per block for length and flag, and
                    // one hundredth of the size on top. For size 0 this gives 11, exactly the
                    // length of an empty fast stream.
                    EXPECT_LE(packed.size(), size + 8 + 3 * (size / 32768 + 1) + size / 100);
                } else if (size > 1000) {
                    // Samples of 0 or 1 byte are left out, as the header alone is larger than they
                    // are.
                    EXPECT_LT(packed.size(), size / 2);
                }
                EXPECT_EQ(decompress(packed), data);
            }
        }
    }
}

TEST(Lzrw1Stream, DecompressionStopsAfterTheShortBlock) {
    const QByteArray packed = compress("short input, short input", TCompressMode::Fast);
    StreamRun run(packed + "trailing bytes");
    run.core.Decompress();
    EXPECT_EQ(run.outputData, QByteArray("short input, short input"));
    // The input stays just behind the short block, so a caller can go on reading whatever follows
    // in the same stream.
    EXPECT_EQ(run.input.pos(), packed.size());
}

TEST(Lzrw1Stream, ReadsFromTheCurrentPositions) {
    const QByteArray data = codec_samples::make(codec_samples::Kind::Text, 5000);
    StreamRun run("skip" + data);
    run.input.seek(4);
    // Both streams now hold four bytes in front of their positions. The run has to read and write
    // from byte 4 on, or "skip" would turn up in the result or "keep" would be lost.
    run.outputData = "keep";
    run.output.seek(4);
    run.core.CompressMode = TCompressMode::Fast;
    run.core.Compress();
    EXPECT_TRUE(run.outputData.startsWith("keep"));
    EXPECT_EQ(decompress(run.outputData.mid(4)), data);
}

TEST(Lzrw1Stream, RunStartedInsideARunIsRefusedAndTheFirstGoesOn) {
    // A window handling its events during a run may be asked for another one; the codec
    // tables belong to the first run, so the second is refused instead of freeing them.
    const QByteArray data = codec_samples::make(codec_samples::Kind::Text, 70000);
    StreamRun run(data);
    run.core.CompressMode = TCompressMode::Good;
    QStringList refused;
    run.core.ProcessMessages = [&] {
        for (auto nested : {&Tlzrw1Core::Compress, &Tlzrw1Core::Decompress}) {
            // Each refusal is caught here, inside the callback, so that it does not travel up
            // through the outer Compress and end the first run.
            try {
                (run.core.*nested)();
            } catch (const ELzrw1Exception& e) {
                refused << e.message();
            }
        }
        try {
            run.core.Advise();
        } catch (const ELzrw1Exception& e) {
            refused << e.message();
        }
    };
    run.core.Compress();
    // An empty list would mean that the callback did not run during the compression, and the
    // checks below would then prove nothing.
    ASSERT_FALSE(refused.isEmpty());
    EXPECT_EQ(refused.front(), "Lzrw1 (de)compression : a run is already in progress !");
    // The refusals must all carry the same text, whichever of the three calls was turned down.
    EXPECT_EQ(refused.count(refused.front()), refused.size());
    EXPECT_EQ(decompress(run.outputData), data);
    // The callback goes first, because it could start nested runs from inside this Advise as well.
    run.core.ProcessMessages = nullptr;
    EXPECT_EQ(run.core.Advise(), TCompressMode::Good) << "the component is free again";
}

TEST(Lzrw1Stream, ShowsProgressAndResultTexts) {
    StreamRun run(codec_samples::make(codec_samples::Kind::Runs, 40000));
    run.core.CompressMode = TCompressMode::Fast;
    int messagesProcessed = 0;
    run.core.ProcessMessages = [&] { ++messagesProcessed; };
    const int32_t written = run.core.Compress();
    ASSERT_GE(run.texts.size(), 3);
    // The first text appears once the first block is read but before it is written, so the output
    // so far is just the eight header bytes.
    EXPECT_EQ(run.texts[0], "(LZRW1/KH) Bytes in : 32768 Bytes out : 8");
    // The figure is output as a percentage of input, cut to a whole number: 9999 bytes from 40000
    // would show 24%.
    EXPECT_EQ(run.texts.last(),
              QString("Lzrw1 : inputstream successfully compressed at %1%").arg(qint64{written} * 100 / 40000));
    EXPECT_GT(messagesProcessed, 0);

    StreamRun back(run.outputData);
    back.core.Decompress();
    // The ratio is again output to input, so it rises above 100 when the data had shrunk.
    EXPECT_EQ(back.texts.last(), QString("LZrw1 : inputstream successfully decompressed at %1%")
                                     .arg(qint64{40000} * 100 / run.outputData.size()));

    StreamRun good(codec_samples::make(codec_samples::Kind::Text, 40000));
    good.core.Compress();
    EXPECT_TRUE(good.texts.first().startsWith("(LZH) Bytes in : 32768 Bytes out : "));

    // With no input there is nothing to divide by, and the text shows 0% although a header was
    // written.
    StreamRun empty({});
    empty.core.Compress();
    EXPECT_EQ(empty.texts.last(), "Lzrw1 : inputstream successfully compressed at 0%");
}

TEST(Lzrw1Stream, DamagedInputFailsWithTheHeaderSizeOrReadMessage) {
    const QByteArray text = codec_samples::make(codec_samples::Kind::Text, 40000);
    const QByteArray fast = compress(text, TCompressMode::Fast);
    const QByteArray good = compress(text, TCompressMode::Good);
    auto withSize = [](QByteArray stream, int32_t size) {
        // The recorded size sits in bytes 4 to 7, lowest byte first. Shifting it as an unsigned
        // number keeps the bit pattern of negative sizes such as -5.
        for (int i = 0; i < 4; ++i) stream[4 + i] = static_cast<char>(static_cast<uint32_t>(size) >> (8 * i));
        return stream;
    };
    struct Case {
        const char* name;
        QByteArray stream;
        QString message;
    };
    // In the fast format, input that runs out gives the read message, while a body that decodes
    // wrongly or to another total gives the size message. Cutting at 10 plus the first block keeps
    // header, length and one full block, after which another must follow. The item 00 ff wants
    // bytes from 15 back when only one has been written. Eight runs of 4111 bytes make 32888, more
    // than the 32768 of a block. The good format has no block lengths, so a cut shows up as a size
    // mismatch.
    const std::vector<Case> cases = {
        {"unknown id", hex("00112233") + fast.mid(4), kNoHeader},
        {"empty input", {}, kReadError},
        {"input shorter than an id", hex("5752"), kReadError},
        {"input cut in the recorded size", hex("57525a4c0000"), kReadError},
        {"fast stream cut in a block length", fast.left(9), kReadError},
        {"fast stream cut between blocks", fast.left(10 + fastBlocks(fast)[0].size()), kReadError},
        {"fast body one byte short", fast.chopped(1), kReadError},
        {"fast header size too small", withSize(fast, 39999), kFastSize},
        {"fast header size too large", withSize(fast, 40001), kFastSize},
        {"stored length beyond the buffer and the data", hex("57525a4c10000000ffff80"), kReadError},
        {"stored length beyond the buffer, data present", hex("57525a4c10000000ffff") + QByteArray(0xffff, '\x80'),
         kFastSize},
        {"copy before the output start", hex("57525a4c0100000006004040004100ff"), kFastSize},
        {"runs past the block end", hex("57525a4c00000100230040ff00") + hex("000fff72").repeated(8), kFastSize},
        {"good body one byte short", good.chopped(1), kGoodSize},
        {"good size far beyond the input", withSize(good, 0x7FFFFFFF), kGoodSize},
        {"good size negative", withSize(good, -5), kGoodSize},
        {"good body of garbage", hex("21485a4c10270000") + QByteArray(64, '\xff'), kGoodSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decompressError(c.stream), c.message);
    }
}

TEST(Lzrw1Stream, UnusableStreamsAreRefused) {
    Tlzrw1Core core;
    core.UseStream = true;
    // This buffer is not opened at any point, so the core has to refuse it.
    QBuffer closed;
    QByteArray data = "x";
    QBuffer open(&data);
    open.open(QIODevice::ReadWrite);
    core.InputStream = &closed;
    core.OutputStream = &open;
    // The inner handler checks the message, and the rethrow lets EXPECT_THROW see the exception as
    // well.
    EXPECT_THROW(
        try { core.Decompress(); } catch (const ELzrw1Exception& e) {
            EXPECT_EQ(e.message(), "Lzrw1 (de)compression : Failed to initialize input stream !");
            throw;
        },
        ELzrw1Exception);
    // The input is usable now, so the refusal must come from the missing output.
    core.InputStream = &open;
    core.OutputStream = nullptr;
    EXPECT_THROW(
        try { core.Compress(); } catch (const ELzrw1Exception& e) {
            EXPECT_EQ(e.message(), "Lzrw1 (de)compression : Failed to initialize output stream !");
            throw;
        },
        ELzrw1Exception);
}

TEST(Lzrw1Advise, SmallInputIsGoodWithoutSampling) {
    // This is one byte less than three blocks of 32768, the size at which the next test expects
    // samples to be taken.
    StreamRun run(QByteArray(98303, '\0'));
    run.core.CompressMode = TCompressMode::Auto;
    run.input.seek(100);
    EXPECT_EQ(run.core.Advise(), TCompressMode::Good);
    // Here the answer is also stored in CompressMode, whereas the next test expects the mode to
    // stay Auto after sampling.
    EXPECT_EQ(run.core.CompressMode, TCompressMode::Good);
    EXPECT_EQ(run.texts, QStringList({"Guessing the best compression mode for the inputstream",
                                      "Lzrw1 recommends GOOD compression :  small file !!"}));
    EXPECT_EQ(run.input.pos(), 100);
}

TEST(Lzrw1Advise, SamplesTheBlocksAtOneAndTwoThirds) {
    const QByteArray random = codec_samples::make(codec_samples::Kind::Random, 32768);
    const QByteArray zeros(65536, '\0');
    struct Case {
        QByteArray data;
        TCompressMode answer;
        QString text;
    };
    // Only the two sampled blocks count. In the first case both hold zeros and the random block in
    // front is ignored; in the second both are random and the zeros in front are ignored.
    const std::vector<Case> cases = {
        // 98304 bytes: the samples are the blocks at 32768 and 65536.
        {random + zeros, TCompressMode::Fast, "Lzrw1 recommends FAST compression : 0%."},
        {zeros.left(32768) + random + random, TCompressMode::Good, "Lzrw1 recommends GOOD compression : 100%."},
    };
    for (const auto& c : cases) {
        StreamRun run(c.data);
        run.core.CompressMode = TCompressMode::Auto;
        EXPECT_EQ(run.core.Advise(), c.answer);
        EXPECT_EQ(run.core.CompressMode, TCompressMode::Auto);
        EXPECT_EQ(run.texts.last(), c.text);
        // Sampling reads from the middle of the input, so the position must be put back, or a
        // compression that follows would miss the beginning.
        EXPECT_EQ(run.input.pos(), 0);
    }
    StreamRun automatic(random + zeros);
    automatic.core.CompressMode = TCompressMode::Auto;
    automatic.core.Compress();
    // The id shows that a run in Auto mode takes the format that Advise gave for the same data.
    EXPECT_EQ(int32At(automatic.outputData, 0), Tlzrw1Core::kFastId);
    EXPECT_EQ(decompress(automatic.outputData), random + zeros);
}

// Gives the file tests paths in a scratch folder and helpers that write a file, read it back and
// turn a codec exception into its message.
class Lzrw1Files : public testing::Test {
protected:
    QString path(const char* name) const { return QDir(testsupport::scratchDir()).filePath(name); }
    static void write(const QString& name, const QByteArray& data) {
        QFile f(name);
        // ASSERT_TRUE leaves only this helper, which has to return void for it; the test itself
        // goes on after a failed open.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    static QByteArray read(const QString& name) {
        QFile f(name);
        // The marker text tells a missing file from an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QString error(const std::function<void()>& action) {
        try {
            action();
        } catch (const ELzrw1Exception& e) {
            return e.message();
        }
        return "no error";
    }
};

TEST_F(Lzrw1Files, RoundTripThroughFilesWithTexts) {
    const QByteArray data = codec_samples::make(codec_samples::Kind::Text, 70000);
    write(path("plain"), data);
    Tlzrw1Core core;
    QStringList texts;
    core.ShowText = [&](const QString& t) { texts << t; };
    core.InputFile = path("plain");
    core.OutputFile = path("packed");
    const int32_t packed = core.Compress();
    EXPECT_EQ(read(path("packed")).size(), packed);
    // In file mode the result text starts with the path of the input, unlike the text of a stream
    // run.
    EXPECT_EQ(
        texts.last(),
        path("plain") + QString(" : Lzrw1 : successfully compressed at %1%").arg(qint64{packed} * 100 / data.size()));
    core.InputFile = path("packed");
    core.OutputFile = path("back");
    EXPECT_EQ(core.Decompress(), data.size());
    EXPECT_EQ(read(path("back")), data);
    EXPECT_TRUE(texts.last().startsWith(path("packed") + " : Lzrw1 : successfully decompressed at "));
}

TEST_F(Lzrw1Files, FailuresNameTheFileAndKeepAnEarlierOutput) {
    // The header is valid and announces 5 bytes, but the block length ffff has no data behind it.
    write(path("damaged"), hex("57525a4c05000000ffff"));
    write(path("noheader"), hex("0102030405060708"));
    write(path("existing"), "earlier content");
    Tlzrw1Core core;
    core.InputFile = path("damaged");
    core.OutputFile = path("existing");
    EXPECT_EQ(error([&] { core.Decompress(); }), "Lzrw1 : Error reading from input file : " + path("damaged"));
    EXPECT_EQ(read(path("existing")), QByteArray("earlier content"));

    // A length of 3 fits into a block, unlike ffff above, so this covers data that is missing
    // behind a plausible length.
    write(path("cut"), hex("57525a4c050000000300"));
    core.InputFile = path("cut");
    EXPECT_EQ(error([&] { core.Decompress(); }), "Lzrw1 : Error reading from input file : " + path("cut"));
    EXPECT_EQ(read(path("existing")), QByteArray("earlier content"));

    core.InputFile = path("noheader");
    core.OutputFile = path("fresh");
    EXPECT_EQ(error([&] { core.Decompress(); }),
              path("noheader") + " : Lzrw1 decompression : this file has no valid header !");
    // A refused header must not leave a new output file behind.
    EXPECT_FALSE(QFile::exists(path("fresh")));

    core.InputFile = path("absent");
    EXPECT_EQ(error([&] { core.Compress(); }), "Lzrw1 (de)compression : Failed to open input file : " + path("absent"));
    EXPECT_EQ(error([&] { core.Advise(); }), "Lzrw1 advise : can not get the size of : " + path("absent"));

    // This input can be opened, so the failure has to come from the output path, whose folders do
    // not exist.
    core.InputFile = path("existing");
    core.OutputFile = path("no/such/folder/out");
    EXPECT_EQ(error([&] { core.Compress(); }),
              "Lzrw1 (de)compression : Failed to open output file : " + path("no/such/folder/out"));
}

}  // namespace
