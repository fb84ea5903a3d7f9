/*
 * Checks block framing and chaining with a Blowfish cipher against fixed vectors and against
 * libcrypto's own CBC and CFB routines. The helper run feeds a byte array through one cipher
 * object and returns just the bytes it reports as produced, after checking the margin behind them.
 * Cipher objects hold state between runs: the key schedule, the chaining register and the vector.
 * A run with keep = false starts the chain anew from the vector, while keep = true goes on from
 * the last block. The file tests write cipher text to a scratch folder, decipher it and read the
 * result back.
 */
#include "reader/engine/cipher/blowfish.h"

#include "platform/testsupport/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/blowfish.h>

#include <vector>

namespace {

using engine::TBlowFish;
using engine::TCipherMode;
using engine::TSourceType;
using Bytes = std::vector<uint8_t>;

Bytes fromHex(const char* text) {
    const QByteArray b = QByteArray::fromHex(text);
    return Bytes(b.begin(), b.end());
}

Bytes bytesOf(const QByteArray& b) {
    return Bytes(b.begin(), b.end());
}

// Filler for output areas: a byte that still holds this value counts as not written.
constexpr uint8_t kUntouched = 0xEE;

// Runs the framing over input into an output area with room to spare, and checks that
// nothing past the padded length is written and the input stays as it was.
struct ArrayRun {
    // Cut down to the reported length, padding included.
    Bytes output;
    int length = 0;
};

// Run itself only deciphers, so enciphering needs two steps: a string run to set up key and
// register, then a direct call of EncipherBuffer. With keep = true the set-up is left out and the
// chain goes on. The cipher's InputBuffer still points at the local copy after the return, so a
// caller that then uses the cipher directly has to set the pointers again.
ArrayRun run(TBlowFish& bf, const Bytes& input, bool encipher, bool keep = false) {
    const Bytes original = input;
    Bytes in = input;
    ArrayRun r;
    // Padding adds at most 7 bytes to reach a whole 8-byte block, so at least 9 of the 16 spare
    // bytes must keep the filler.
    r.output.assign(in.size() + 16, kUntouched);
    bf.InputType = TSourceType::SourceByteArray;
    bf.InputBuffer = in.data();
    bf.OutputBuffer = r.output.data();
    bf.InputLength = static_cast<int>(in.size());
    if (encipher) {
        if (!keep) {
            // A string run keys the cipher and loads the register without touching data.
            bf.InputType = TSourceType::SourceString;
            bf.Run(false);
            bf.InputType = TSourceType::SourceByteArray;
        }
        bf.EncipherBuffer();
    } else {
        bf.Run(keep);
    }
    // The cipher has raised InputLength by the padding, for example from 13 to 16 in CBC mode.
    r.length = bf.InputLength;
    EXPECT_EQ(in, original) << "the input was written";
    for (size_t i = static_cast<size_t>(r.length); i < r.output.size(); ++i)
        EXPECT_EQ(r.output[i], kUntouched) << "written past the output at " << i;
    r.output.resize(static_cast<size_t>(r.length));
    return r;
}

// libcrypto's own chaining modes serve as the reference for the framing.
Bytes referenceCbc(const QByteArray& key, const QByteArray& iv, Bytes data, int enc) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    // Rounds up to whole blocks with zero bytes, as the framing does: 13 becomes (13 + 7) / 8 * 8
    // = 16, while 16 stays 16.
    data.resize((data.size() + 7) / 8 * 8, 0);
    Bytes out(data.size());
    // Gives exactly 8 bytes, zero-filled if iv is shorter and cut if it is longer. The library
    // writes the running chain value back into this array, so it has to be a copy of iv.
    QByteArray ivec = iv.leftJustified(8, '\0', true);
    BF_cbc_encrypt(data.data(), out.data(), static_cast<long>(data.size()), &schedule,
                   reinterpret_cast<unsigned char*>(ivec.data()), enc);
    return out;
}

Bytes referenceCfb(const QByteArray& key, const QByteArray& iv, const Bytes& data, int enc) {
    BF_KEY schedule;
    BF_set_key(&schedule, static_cast<int>(key.size()), reinterpret_cast<const unsigned char*>(key.constData()));
    // CFB works as a key stream, so the output is as long as the data and nothing is padded.
    Bytes out(data.size());
    QByteArray ivec = iv.leftJustified(8, '\0', true);
    // Position inside the current feedback block; zero starts at a block boundary. The library
    // advances it during the call.
    int num = 0;
    BF_cfb64_encrypt(data.data(), out.data(), static_cast<long>(data.size()), &schedule,
                     reinterpret_cast<unsigned char*>(ivec.data()), &num, enc);
    return out;
}

// Each vector is a single block of 8 bytes, so neither padding nor chaining plays a part and a
// failure points at the block cipher or its key schedule.
TEST(BlowFish, MatchesThePublishedEcbVectors) {
    struct Vector {
        const char* key;
        const char* plain;
        const char* cipher;
    };
    const Vector vectors[] = {
        {"0000000000000000", "0000000000000000", "4ef997456198dd78"},
        {"ffffffffffffffff", "ffffffffffffffff", "51866fd5b85ecb8a"},
        {"3000000000000000", "1000000000000001", "7d856f9a613063f2"},
        {"1111111111111111", "1111111111111111", "2466dd878b963c9d"},
        {"0123456789abcdef", "1111111111111111", "61f9c3802281b096"},
        {"fedcba9876543210", "0123456789abcdef", "0aceab0fc6a0a28d"},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE(v.key);
        TBlowFish bf;
        bf.setKey(QByteArray::fromHex(v.key));
        bf.CipherMode = TCipherMode::ECBMode;
        EXPECT_EQ(run(bf, fromHex(v.plain), true).output, fromHex(v.cipher));
        // The same object deciphers after enciphering, which also shows that the first run leaves
        // the key usable.
        EXPECT_EQ(run(bf, fromHex(v.cipher), false).output, fromHex(v.plain));
    }
}

// 28 characters and the terminating zero: 29 bytes, the common chaining-mode sample.
const QByteArray kModeKey = QByteArray::fromHex("0123456789abcdeff0e1d2c3b4a59687");
const QByteArray kModeIv = QByteArray::fromHex("fedcba9876543210");
const Bytes kModeData = [] {
    Bytes b = bytesOf("7654321 Now is the time for ");
    // The array made from the literal stops before its terminator, so the 29th byte is appended by
    // hand. The odd length leaves a last block of 5 bytes, which CBC pads to 32 bytes in all and
    // CFB keeps at 29.
    b.push_back(0);
    return b;
}();

// Compares with fixed cipher text as well as with the library, so a mistake in the reference
// helpers would show up too.
TEST(BlowFish, ChainingModesMatchTheReference) {
    struct Case {
        TCipherMode mode;
        const char* cipher;
    };
    const Case cases[] = {
        {TCipherMode::CBCMode, "6b77b4d63006dee605b156e27403979358deb9e7154616d959f1652bd5ff92cc"},
        {TCipherMode::CFBMode, "e73214a2822139caf26ecf6d2eb9e76e3da3de04d1517200519d57a6c3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TBlowFish bf;
        bf.setKey(kModeKey);
        bf.CipherMode = c.mode;
        bf.IVector = kModeIv;
        const Bytes cipher = run(bf, kModeData, true).output;
        EXPECT_EQ(cipher, fromHex(c.cipher));
        const Bytes reference = c.mode == TCipherMode::CBCMode ? referenceCbc(kModeKey, kModeIv, kModeData, BF_ENCRYPT)
                                                               : referenceCfb(kModeKey, kModeIv, kModeData, BF_ENCRYPT);
        EXPECT_EQ(cipher, reference);
        // Deciphering goes through Run(false), which reloads the register from IVector; otherwise
        // it would start from the last cipher block of the run before.
        Bytes plain = run(bf, cipher, false).output;
        Bytes expected = kModeData;
        // The padding is not removed by deciphering: CBC gives back three extra zeros here, CFB
        // none.
        expected.resize(cipher.size(), 0);
        EXPECT_EQ(plain, expected);
    }
}

// The 13 bytes fill one block and 5 bytes of a second, so the padded modes must report 16 and CFB
// 13.
TEST(BlowFish, TrailingBlockIsPaddedOnlyInEcbAndCbc) {
    const Bytes thirteen = bytesOf("thirteen byte");
    struct Case {
        TCipherMode mode;
        int length;
    };
    for (const Case c :
         {Case{TCipherMode::ECBMode, 16}, Case{TCipherMode::CBCMode, 16}, Case{TCipherMode::CFBMode, 13}}) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        TBlowFish bf;
        bf.setKey("a key of some length");
        bf.CipherMode = c.mode;
        bf.IVector = "12345678";
        const ArrayRun forward = run(bf, thirteen, true);
        EXPECT_EQ(forward.length, c.length);
        Bytes back = run(bf, forward.output, false).output;
        Bytes expected = thirteen;
        expected.resize(static_cast<size_t>(c.length), 0);
        EXPECT_EQ(back, expected);
    }
    TBlowFish bf;
    bf.CipherMode = TCipherMode::CBCMode;
    // Empty input gives no padding block: the length stays 0 and the output area is not written.
    EXPECT_EQ(run(bf, {}, false).length, 0);
}

// CBC needs each cipher block again to decipher the one after it, so writing the plain text over
// the input works only if that block is saved first. The 10000 bytes go through in pieces of 4096,
// 4096 and 1808, which covers the piece borders too.
TEST(BlowFish, CbcDecipheringInPlaceEqualsIntoASeparateArea) {
    TBlowFish bf;
    bf.setKey("in place key");
    bf.CipherMode = TCipherMode::CBCMode;
    bf.IVector = "iv-chars";
    Bytes cipher = referenceCbc("in place key", "iv-chars", Bytes(10000, 'p'), BF_ENCRYPT);
    const Bytes separate = run(bf, cipher, false).output;
    // InputType is still the byte-array setting made by run, so only the pointers and the length
    // need to be set.
    bf.InputBuffer = cipher.data();
    bf.OutputBuffer = cipher.data();
    bf.InputLength = static_cast<int>(cipher.size());
    bf.Run(false);
    EXPECT_EQ(cipher, separate);
    EXPECT_EQ(separate, Bytes(10000, 'p'));
}

// 9000 bytes are 1125 whole blocks, handled as pieces of 4096, 4096 and 808, so the register has
// to survive two piece borders within one run.
TEST(BlowFish, LongInputEqualsOnePassAndKeepContinuesTheChain) {
    Bytes data(9000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 3);
    const Bytes cipher = referenceCbc("chain key!", "ABCDEFGH", data, BF_ENCRYPT);
    TBlowFish bf;
    bf.setKey("chain key!");
    bf.CipherMode = TCipherMode::CBCMode;
    bf.IVector = "ABCDEFGH";
    EXPECT_EQ(run(bf, cipher, false).output, data);

    // A split must fall on a block boundary, here after 500 blocks. Inside a block, CBC would pad
    // the first part with zeros and break the chain.
    const Bytes first(cipher.begin(), cipher.begin() + 4000);
    const Bytes second(cipher.begin() + 4000, cipher.end());
    Bytes halves = run(bf, first, false).output;
    const Bytes rest = run(bf, second, false, true).output;
    halves.insert(halves.end(), rest.begin(), rest.end());
    EXPECT_EQ(halves, data);

    bf.CipherMode = TCipherMode::CFBMode;
    const Bytes cfb = referenceCfb("chain key!", "ABCDEFGH", data, BF_ENCRYPT);
    // The register still holds the end of the CBC chain; keep = false replaces it with the vector
    // before the CFB chain starts.
    Bytes cfbHalves = run(bf, Bytes(cfb.begin(), cfb.begin() + 4000), false).output;
    const Bytes cfbRest = run(bf, Bytes(cfb.begin() + 4000, cfb.end()), false, true).output;
    cfbHalves.insert(cfbHalves.end(), cfbRest.begin(), cfbRest.end());
    EXPECT_EQ(cfbHalves, data);
}

// The cipher stores the vector it makes in IVector, and the reference can only be computed by
// reading it back from there.
TEST(BlowFish, EmptyVectorBecomesEightPrintableCharacters) {
    for (auto mode : {TCipherMode::CBCMode, TCipherMode::CFBMode}) {
        TBlowFish bf;
        bf.setKey("printable");
        bf.CipherMode = mode;
        const Bytes cipher = run(bf, Bytes(24, 'x'), true).output;
        // Fatal on mismatch, because the checks below rely on a full 8-byte vector.
        ASSERT_EQ(bf.IVector.size(), 8);
        for (char c : bf.IVector) EXPECT_TRUE(c >= '!' && c <= '}') << int(c);
        const Bytes reference = mode == TCipherMode::CBCMode
                                    ? referenceCbc("printable", bf.IVector, Bytes(24, 'x'), BF_ENCRYPT)
                                    : referenceCfb("printable", bf.IVector, Bytes(24, 'x'), BF_ENCRYPT);
        EXPECT_EQ(cipher, reference);
    }
}

// "abc" must act as those three bytes followed by five zeros, which is what the reference helper
// builds.
TEST(BlowFish, ShortVectorIsFilledWithZeros) {
    TBlowFish bf;
    bf.setKey("short iv key");
    bf.CipherMode = TCipherMode::CBCMode;
    bf.IVector = "abc";
    EXPECT_EQ(run(bf, Bytes(16, 'q'), true).output, referenceCbc("short iv key", "abc", Bytes(16, 'q'), BF_ENCRYPT));
}

// Pins both ends of the accepted range: 7 and 66 bytes encipher like no key at all, 8 and 65 do
// not.
TEST(BlowFish, KeysOutsideEightToSixtyFiveCharactersCountAsEmpty) {
    // A new object for each key, so nothing of an earlier schedule can carry over. The mode stays
    // at its ECB default, which keeps random vectors out of the comparison.
    auto encipher = [](const QByteArray& key) {
        TBlowFish bf;
        bf.setKey(key);
        return run(bf, Bytes(8, 'k'), true).output;
    };
    const Bytes empty = encipher("");
    EXPECT_EQ(encipher("seven c"), empty);
    EXPECT_EQ(encipher(QByteArray(66, 'k')), empty);
    EXPECT_NE(encipher("eight ch"), empty);
    const QByteArray longest = QByteArray(64, 'k') + 'z';
    EXPECT_NE(encipher(longest), empty);
    // The two keys differ only in the 65th byte, so this shows that the last accepted byte has an
    // effect.
    EXPECT_NE(encipher(longest), encipher(longest.left(64)));
}

// InputBuffer stays null here, so the run must not read input either.
TEST(BlowFish, StringRunsProduceNoOutput) {
    TBlowFish bf;
    bf.setKey("string key");
    bf.InputType = TSourceType::SourceString;
    bf.InputString = "not acted on";
    Bytes area(8, kUntouched);
    bf.OutputBuffer = area.data();
    bf.InputLength = 8;
    bf.Run(false);
    EXPECT_EQ(area, Bytes(8, kUntouched));
}

class BlowFishFiles : public testing::Test {
protected:
    static QString path(const char* name) { return QDir(testsupport::scratchDir()).filePath(name); }
    // The file is closed when f goes out of scope, so the data is on disk before the cipher opens
    // it. A failed assertion leaves only this helper, not the calling test.
    static void write(const QString& name, const Bytes& data) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<qint64>(data.size()));
    }
    // A file that cannot be opened reads as empty.
    static Bytes read(const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? bytesOf(f.readAll()) : Bytes{};
    }
};

// The sizes stand for a file of exactly one chunk, one with a partial second chunk and an empty
// one. All are multiples of 8, so the plain text comes back without padding.
TEST_F(BlowFishFiles, FileLoopEqualsOnePass) {
    for (int size : {4096, 5000, 0}) {
        SCOPED_TRACE(size);
        Bytes data(static_cast<size_t>(size));
        // 251 does not divide the chunk size, so a chunk that is repeated or misplaced changes the
        // result.
        for (int i = 0; i < size; ++i) data[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 251);
        const Bytes cipher = referenceCbc("file key 1", "fileiv!!", data, BF_ENCRYPT);
        write(path("cipher"), cipher);
        TBlowFish bf;
        bf.setKey("file key 1");
        bf.CipherMode = TCipherMode::CBCMode;
        bf.IVector = "fileiv!!";
        bf.InputType = TSourceType::SourceFile;
        bf.InputFilePath = path("cipher");
        bf.OutputFilePath = path("plain");
        bf.Run(false);
        EXPECT_EQ(read(path("plain")), data);
        // InputLength keeps the size of the last chunk. For 5000 bytes that is 904; for 4096 the
        // loop reads once more, gets nothing and leaves 0.
        EXPECT_EQ(bf.InputLength, size % 4096 == 0 ? 0 : static_cast<int>(cipher.size()) % 4096);
    }
}

// Covers both open failures. The input is opened first, so with a missing input the output file is
// not created.
TEST_F(BlowFishFiles, MissingInputRaisesAnIoError) {
    TBlowFish bf;
    bf.setKey("file key 2");
    bf.InputType = TSourceType::SourceFile;
    bf.InputFilePath = path("absent");
    bf.OutputFilePath = path("out");
    EXPECT_THROW(bf.Run(false), engine::EInOutError);
    bf.InputFilePath = path("present");
    write(bf.InputFilePath, Bytes(8, 1));
    // QFile does not create missing folders, so here the input opens and the output fails.
    bf.OutputFilePath = path("no/such/folder/out");
    EXPECT_THROW(bf.Run(false), engine::EInOutError);
}

}  // namespace
