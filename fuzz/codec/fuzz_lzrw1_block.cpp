// One LZRW1-KH block: arbitrary bytes decoded as a compressed block must stay inside the
// buffers, and arbitrary data compressed as a block must decode to itself.
#include "reader/engine/codec/lzrw1kh.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int kBlock = engine::TLZR::kBlockSize;
    const int length = static_cast<int>(size < size_t{kBlock + 1} ? size : size_t{kBlock + 1});
    // Exact-size heap copies, so that any read or write past them is reported.
    auto source = std::make_unique<uint8_t[]>(static_cast<size_t>(length));
    std::memcpy(source.get(), data, static_cast<size_t>(length));
    auto target = std::make_unique<uint8_t[]>(kBlock);
    const int n = engine::TLZR::DecompressBlock(source.get(), length, target.get(), kBlock);
    if (n > kBlock) std::abort();

    const int count = length < kBlock ? length : kBlock;
    static engine::TLZR codec;
    auto packed = std::make_unique<uint8_t[]>(static_cast<size_t>(count) + engine::TLZR::kTargetSlack + 1);
    const int packedLength = codec.CompressBlock(source.get(), count, packed.get());
    if (packedLength > count + 1 || packedLength < 1) std::abort();
    const int back = engine::TLZR::DecompressBlock(packed.get(), packedLength, target.get(), kBlock);
    if (back != count || std::memcmp(target.get(), source.get(), static_cast<size_t>(count)) != 0) std::abort();
    return 0;
}
