#pragma once
// Stream codec of the good format: LZSS over a 4096-byte ring buffer with matches of
// 3..60 bytes, coded by an adaptive Huffman tree of 314 symbols, match positions by a
// fixed code for their upper 6 bits plus 6 plain bits. Bits are written most significant
// first; the last byte is padded with zero bits.

#include <cstdint>
#include <memory>
#include <stdexcept>

namespace engine {

// The coding tables could not be allocated.
class ElzhException : public std::runtime_error {
public:
    explicit ElzhException(const char* message) : std::runtime_error(message) {}
};

// Moves count (always 1) bytes between buffer and the caller's data and answers the count
// actually moved; a read answers 0 at the end of the input. Errors are thrown.
using TByteTransfer = int (*)(void* context, uint8_t* buffer, int count);

class TLZH {
public:
    TLZH();
    ~TLZH();

    // Codes everything the read routine gives and answers the number of bytes read.
    int64_t Encode(TByteTransfer read, TByteTransfer write, void* context);

    // Produces size bytes through the write routine (a match that passes size is written
    // whole) and answers the number of bytes written. When the input ends before the
    // coded data does, decoding stops there and the answer is below size.
    int64_t Decode(int64_t size, TByteTransfer read, TByteTransfer write, void* context);

private:
    struct Tables;
    // The tables live for one coding run.
    class RunTables {
    public:
        explicit RunTables(TLZH& owner);
        ~RunTables();

    private:
        TLZH& owner_;
    };
    void startHuff();
    void reconst();
    void update(int symbol);
    void initTree();
    void insertNode(int r);
    void deleteNode(int p);

    std::unique_ptr<Tables> t_;
    int matchPosition_ = 0;
    int matchLength_ = 0;
};

}  // namespace engine
