#pragma once
// Block codec of the fast format: LZRW1 in its KH variant (4096-slot hash, copy items of
// 3..18 bytes up to 4095 bytes back, run items of 16..4095 equal bytes). Every block is
// coded on its own: the hash table is reset at the start of each block.

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace engine {

// The hash table could not be allocated.
class ELzrw1KHCompressor : public std::runtime_error {
public:
    ELzrw1KHCompressor() : std::runtime_error("LZRW1KH : no memory for HASH table") {}
};

class TLZR {
public:
    static constexpr int kBlockSize = 32768;
    // A compressed block may pass the input size by a few bytes before it is discarded
    // and stored instead: the target of CompressBlock must hold count + kTargetSlack bytes.
    static constexpr int kTargetSlack = 8;
    static constexpr uint8_t kFlagCompressed = 0x40;
    static constexpr uint8_t kFlagStored = 0x80;

    TLZR();

    // Compresses count (0..kBlockSize) bytes of source into target and answers the
    // compressed length (at most count + 1: a block that does not shrink is stored).
    int CompressBlock(const uint8_t* source, int count, uint8_t* target);

    // Decompresses the length bytes of one compressed block into target, which holds
    // capacity bytes, and answers the uncompressed length. Answers -1 for a damaged block
    // (an item cut off by the block end, a copy reaching before the start of the output,
    // output past capacity); nothing is then read or written outside the two buffers.
    // Bytes of target beyond the answered length may have been used as scratch.
    static int DecompressBlock(const uint8_t* source, int length, uint8_t* target, int capacity = kBlockSize);

    // Looks up the three bytes at position in the hash table (and stores position there):
    // answers whether an earlier position within 4095 bytes starts a match of at least 3
    // bytes, and gives that position and the match length (at most 18, not past count).
    bool FindMatch(const uint8_t* source, int position, int count, int& matchPosition, int& matchLength);

private:
    std::unique_ptr<int16_t[]> hash_;
};

}  // namespace engine
