/*
 * Checks the block codec TLZR against blocks written out byte by byte, against damaged blocks and
 * with full-size samples. A block starts with a flag, 80 for stored data or 40 for items. Items
 * come in groups of up to 16 behind a two-byte control word, whose bits, from the top down, tell a
 * literal (0) from a copy or run (1). CompressBlock needs a TLZR object, which the tests reuse
 * from block to block, while DecompressBlock needs none and answers -1 for damage.
 */
#include "reader/engine/codec/lzrw1kh.h"

#include "reader/engine/codec/tests/codec_samples.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using engine::TLZR;
using Bytes = std::vector<uint8_t>;

Bytes bytesOf(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

Bytes compressBlock(TLZR& lzr, const Bytes& input) {
    // The target is larger than the input by kTargetSlack, and the returned count then cuts it to
    // the real length of the block.
    Bytes block(input.size() + TLZR::kTargetSlack);
    block.resize(static_cast<size_t>(lzr.CompressBlock(input.data(), static_cast<int>(input.size()), block.data())));
    return block;
}

struct ExactCase {
    const char* name;
    Bytes input;
    Bytes block;
};

TEST(Lzrw1khBlock, CompressesToTheDocumentedItems) {
    // A copy holds a 12-bit distance and, in four bits, its length less 3: 00 63 goes 6 back for 6
    // bytes. Distance 0 marks a run, whose length less 16 takes 12 bits: 00 00 18 and 'A' is 24 +
    // 16 = 40 times 'A'. Fifteen equal bytes are too few for a run and become a literal and a copy
    // of 14. The letters a to h would need 1 + 2 + 8 = 11 bytes as items but take 9 when stored.
    const std::vector<ExactCase> cases = {
        {"empty block is stored", {}, {0x80}},
        {"40 equal bytes are one run item", Bytes(40, 'A'), {0x40, 0x80, 0x00, 0x00, 0x00, 0x18, 'A'}},
        {"15 equal bytes are a literal and a distance-1 copy", Bytes(15, 'A'), {0x40, 0x40, 0x00, 'A', 0x00, 0x1B}},
        {"repeat is a copy item",
         bytesOf("abcdefabcdef"),
         {0x40, 0x02, 0x00, 'a', 'b', 'c', 'd', 'e', 'f', 0x00, 0x63}},
        {"run followed by more items",
         [] {
             Bytes b(40, 'A');
             for (char c : std::string("xyzxyz")) b.push_back(static_cast<uint8_t>(c));
             return b;
         }(),
         {0x40, 0x88, 0x00, 0x00, 0x00, 0x18, 'A', 'x', 'y', 'z', 0x00, 0x30}},
        {"seventeenth item opens a second control word", bytesOf("0123456789ABCDEF0123456789ABCDEF"),
         [] {
             Bytes b = {0x40, 0x00, 0x00};
             for (char c : std::string("0123456789ABCDEF")) b.push_back(static_cast<uint8_t>(c));
             for (uint8_t x : Bytes{0x80, 0x00, 0x01, 0x0D}) b.push_back(x);
             return b;
         }()},
        {"data that does not shrink is stored", bytesOf("abcdefgh"), {0x80, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'}},
    };
    TLZR lzr;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(compressBlock(lzr, c.input), c.block);
        Bytes back(TLZR::kBlockSize);
        const int n = TLZR::DecompressBlock(c.block.data(), static_cast<int>(c.block.size()), back.data());
        ASSERT_GE(n, 0);
        back.resize(static_cast<size_t>(n));
        EXPECT_EQ(back, c.input);
    }
}

TEST(Lzrw1khBlock, DecodesAHandAssembledBlock) {
    // 16 literals, then a second control word (two set bits): a copy of 3 bytes from 16
    // back, and a run of 20 'x'.
    Bytes block = {0x40, 0x00, 0x00};
    for (char c : std::string("ABCDEFGHIJKLMNOP")) block.push_back(static_cast<uint8_t>(c));
    for (uint8_t x : Bytes{0xC0, 0x00, 0x01, 0x00, 0x00, 0x00, 0x04, 'x'}) block.push_back(x);
    Bytes out(TLZR::kBlockSize);
    const int n = TLZR::DecompressBlock(block.data(), static_cast<int>(block.size()), out.data());
    // 16 literals, 3 copied bytes and a run of 4 + 16 = 20 make 39.
    ASSERT_EQ(n, 39);
    EXPECT_EQ(std::string(out.begin(), out.begin() + n), "ABCDEFGHIJKLMNOPABC" + std::string(20, 'x'));
}

// The copy reads bytes that it has itself just written, so the decoder must go forward byte by
// byte; a block move such as memmove would give other data.
TEST(Lzrw1khBlock, OverlappingCopyRepeatsBytes) {
    const Bytes block = {0x40, 0x40, 0x00, 'z', 0x00, 0x1F};  // literal, then distance 1 length 18
    Bytes out(TLZR::kBlockSize);
    ASSERT_EQ(TLZR::DecompressBlock(block.data(), static_cast<int>(block.size()), out.data()), 19);
    EXPECT_EQ(std::string(out.begin(), out.begin() + 19), std::string(19, 'z'));
}

TEST(Lzrw1khBlock, DamagedBlocksAreRefusedWithinTheirBuffers) {
    struct Damaged {
        const char* name;
        Bytes block;
        int capacity;
    };
    Bytes runs = {0x40, 0xFF, 0x00};  // eight runs of 4111 bytes pass a 32768-byte block
    for (int i = 0; i < 8; ++i)
        for (uint8_t x : Bytes{0x00, 0x0F, 0xFF, 'r'}) runs.push_back(x);
    // The copy 00 50 reaches 5 back when one byte has been written. A second control word must be
    // followed by at least one item, and the last block holds only half of its control word.
    const std::vector<Damaged> cases = {
        {"copy reaches before the output start", {0x40, 0x40, 0x00, 'a', 0x00, 0x50}, TLZR::kBlockSize},
        {"copy as the first item", {0x40, 0x80, 0x00, 0x00, 0x10}, TLZR::kBlockSize},
        {"copy item cut by the block end", {0x40, 0x40, 0x00, 'a', 0x00}, TLZR::kBlockSize},
        {"run item cut by the block end", {0x40, 0x80, 0x00, 0x00, 0x00, 0x10}, TLZR::kBlockSize},
        {"runs past the block end", runs, TLZR::kBlockSize},
        {"stored data larger than the target", {0x80, 1, 2, 3, 4, 5}, 4},
        {"literals past the target", {0x40, 0x00, 0x00, 1, 2, 3, 4, 5}, 4},
        {"control word with no item",
         [] {
             Bytes b = {0x40, 0x00, 0x00};
             b.insert(b.end(), 16, 'q');
             b.push_back(0x00);
             b.push_back(0x00);
             return b;
         }(),
         TLZR::kBlockSize},
        {"flag without control word", {0x40, 0x00}, TLZR::kBlockSize},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Exact-size heap buffers, so the sanitizer reports any access outside them.
        std::vector<uint8_t> source(c.block);
        std::vector<uint8_t> target(static_cast<size_t>(c.capacity));
        EXPECT_EQ(TLZR::DecompressBlock(source.data(), static_cast<int>(source.size()), target.data(), c.capacity), -1);
    }
}

TEST(Lzrw1khBlock, RoundTripsFullBlocksOfEveryKind) {
    TLZR lzr;
    for (auto kind : {codec_samples::Kind::Random, codec_samples::Kind::Text, codec_samples::Kind::Runs}) {
        const QByteArray sample = codec_samples::make(kind, TLZR::kBlockSize, 7);
        const Bytes input(sample.begin(), sample.end());
        const Bytes block = compressBlock(lzr, input);
        // The one byte above the input size is the flag of a stored block.
        ASSERT_LE(block.size(), input.size() + 1);
        Bytes back(TLZR::kBlockSize);
        ASSERT_EQ(TLZR::DecompressBlock(block.data(), static_cast<int>(block.size()), back.data()), TLZR::kBlockSize);
        EXPECT_EQ(back, input);
    }
}

}  // namespace
