#include "reader/engine/codec/lzrw1kh.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr int kHashSlots = 4096;
constexpr int kMaxDistance = 4095;
constexpr int kMinMatch = 3;
constexpr int kMaxMatch = 18;
constexpr int kMinRun = 16;
constexpr int kMaxRun = 4095;
constexpr int kGroupItems = 16;

inline void putControl(uint8_t* target, int at, uint32_t control) {
    target[at] = static_cast<uint8_t>(control >> 8);
    target[at + 1] = static_cast<uint8_t>(control);
}

// Length of the common prefix of a and b, at most limit: eight bytes at a time while
// eight more fit under the limit, then byte by byte, so nothing past the limit is read.
inline int commonLength(const uint8_t* a, const uint8_t* b, int limit) {
    int length = 0;
    while (length + 8 <= limit) {
        uint64_t x = 0;
        uint64_t y = 0;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        const uint64_t diff = x ^ y;
        if (diff != 0) {
            if constexpr (std::endian::native == std::endian::little) {
                return length + (std::countr_zero(diff) >> 3);
            } else {
                return length + (std::countl_zero(diff) >> 3);
            }
        }
        length += 8;
    }
    while (length < limit && a[length] == b[length]) ++length;
    return length;
}

// The match test of CompressBlock; see FindMatch.
inline bool findMatch(int16_t* hash, const uint8_t* source, int position, int count, int& matchPosition,
                      int& matchLength) {
    // Near the block end no match of three bytes fits; the slot would never be read again.
    if (position + kMinMatch > count) return false;
    const uint8_t* key = source + position;
    uint32_t h = ((((uint32_t{key[0]} << 4) ^ key[1]) << 4) ^ key[2]) * 40543u;
    h = (h >> 4) & 0xFFF;
    const int candidate = hash[h];
    hash[h] = static_cast<int16_t>(position);
    if (candidate < 0 || position - candidate > kMaxDistance) return false;
    const int length = commonLength(source + candidate, key, std::min(kMaxMatch, count - position));
    if (length < kMinMatch) return false;
    matchPosition = candidate;
    matchLength = length;
    return true;
}

}  // namespace

TLZR::TLZR() {
    hash_.reset(new (std::nothrow) int16_t[kHashSlots]);
    if (!hash_) throw ELzrw1KHCompressor();
}

bool TLZR::FindMatch(const uint8_t* source, int position, int count, int& matchPosition, int& matchLength) {
    return findMatch(hash_.get(), source, position, count, matchPosition, matchLength);
}

int TLZR::CompressBlock(const uint8_t* source, int count, uint8_t* target) {
    std::fill(hash_.get(), hash_.get() + kHashSlots, int16_t{-1});
    target[0] = kFlagCompressed;
    int controlAt = 1;
    int out = 3;
    int items = 0;
    uint32_t control = 0;
    int p = 0;
    while (p < count && out <= count) {
        if (items == kGroupItems) {
            putControl(target, controlAt, control);
            controlAt = out;
            out += 2;
            items = 0;
            control = 0;
        }
        control <<= 1;
        ++items;
        const uint8_t b = source[p];
        int run = 1;
        if (p + 1 < count && source[p + 1] == b) {  // a run is looked for only when the next byte repeats
            const int runLimit = std::min(count - p, kMaxRun);
            while (run < runLimit && source[p + run] == b) ++run;
        }
        int matchPosition = 0;
        int matchLength = 0;
        if (run >= kMinRun) {
            const int r = run - kMinRun;
            target[out] = 0;
            target[out + 1] = static_cast<uint8_t>(r >> 8);
            target[out + 2] = static_cast<uint8_t>(r);
            target[out + 3] = b;
            out += 4;
            p += run;
            control |= 1;
        } else if (findMatch(hash_.get(), source, p, count, matchPosition, matchLength)) {
            const uint32_t v = (static_cast<uint32_t>(p - matchPosition) << 4) | static_cast<uint32_t>(matchLength - 3);
            target[out] = static_cast<uint8_t>(v >> 8);
            target[out + 1] = static_cast<uint8_t>(v);
            out += 2;
            p += matchLength;
            control |= 1;
        } else {
            target[out++] = b;
            ++p;
        }
    }
    putControl(target, controlAt, control << (kGroupItems - items));
    if (out > count) {
        target[0] = kFlagStored;
        if (count > 0) std::memcpy(target + 1, source, static_cast<size_t>(count));
        return count + 1;
    }
    return out;
}

int TLZR::DecompressBlock(const uint8_t* source, int length, uint8_t* target, int capacity) {
    if (length <= 1) return 0;
    if (source[0] == kFlagStored) {
        if (length - 1 > capacity) return -1;
        std::memcpy(target, source + 1, static_cast<size_t>(length - 1));
        return length - 1;
    }
    if (length < 3) return -1;
    uint32_t control = (uint32_t{source[1]} << 8) | source[2];
    int bitsLeft = kGroupItems;
    int in = 3;
    int out = 0;
    while (in < length) {
        if (bitsLeft == 0) {
            if (in + 2 >= length) return -1;  // a control word with no item after it
            control = (uint32_t{source[in]} << 8) | source[in + 1];
            in += 2;
            bitsLeft = kGroupItems;
        }
        if ((control & 0x8000) == 0) {
            // The literals up to the next copy or run item (or the group's or input's
            // end) are copied in one go, with one bound check for all of them.
            const int literals = std::min({std::countl_zero(static_cast<uint16_t>(control)), bitsLeft, length - in});
            if (literals > capacity - out) return -1;
            if (capacity - out >= kGroupItems && length - in >= kGroupItems) {
                // A group holds at most 16 literals: one fixed-size copy is cheaper than a
                // call sized to the count; the bytes past them are written over later.
                std::memcpy(target + out, source + in, kGroupItems);
            } else {
                std::memcpy(target + out, source + in, static_cast<size_t>(literals));
            }
            in += literals;
            out += literals;
            control <<= literals;
            bitsLeft -= literals;
            continue;
        } else {
            if (in + 2 > length) return -1;
            const uint32_t v = (uint32_t{source[in]} << 8) | source[in + 1];
            const int distance = static_cast<int>(v >> 4);
            if (distance != 0) {
                const int copy = static_cast<int>(v & 15) + kMinMatch;
                in += 2;
                if (distance > out || copy > capacity - out) return -1;
                uint8_t* to = target + out;
                const uint8_t* from = to - distance;
                if (distance >= 8 && capacity - out >= 24) {
                    // Each 8-byte piece reads only bytes already written (distance >= 8).
                    std::memcpy(to, from, 8);
                    std::memcpy(to + 8, from + 8, 8);
                    std::memcpy(to + 16, from + 16, 8);
                } else {
                    for (int i = 0; i < copy; ++i) to[i] = from[i];
                }
                out += copy;
            } else {
                if (in + 4 > length) return -1;
                const int run = (((source[in + 1] & 15) << 8) | source[in + 2]) + kMinRun;
                if (run > capacity - out) return -1;
                std::memset(target + out, source[in + 3], static_cast<size_t>(run));
                out += run;
                in += 4;
            }
        }
        control <<= 1;
        --bitsLeft;
    }
    return out;
}

}  // namespace engine
