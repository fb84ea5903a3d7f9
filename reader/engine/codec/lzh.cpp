/*
 * Compresses and expands byte streams by replacing repeats with references into a 4096-byte ring
 * buffer and coding the result with an adaptive Huffman tree. Encode finds repeats through binary
 * search trees over the ring, which insertNode and deleteNode keep in step with the sliding
 * window. Encode and Decode begin with the same Huffman tree and the same ring of spaces, and call
 * update after each symbol, so no code table has to be stored. The stream does not hold its
 * length, so Decode must be told the size. The tables exist only during a run.
 */
#include "reader/engine/codec/lzh.h"

#include <array>
#include <cstring>
#include <new>

namespace engine {

namespace {

// Must be a power of two, because ring indices wrap with & (N - 1). A match position takes 12
// bits, coded as 6 upper and 6 lower bits.
constexpr int N = 4096;                      // ring buffer
constexpr int F = 60;                        // longest match
constexpr int THRESHOLD = 2;                 // a match must be longer than this
constexpr int NIL = N;                       // no node in the search tree
// Symbols 0 to 255 are literal bytes; 256 to 313 stand for match lengths 3 to 60.
constexpr int N_CHAR = 256 - THRESHOLD + F;  // 314 symbols
constexpr int T = N_CHAR * 2 - 1;            // 627 tree nodes
constexpr int R = T - 1;                     // root
// Root count at which the tree is rebuilt; it stays below the 0xFFFF sentinel and fits in 16 bits.
constexpr unsigned MAX_FREQ = 0x8000;

// Code lengths of the upper 6 bits of a match position; the codes are canonical.
struct PositionCode {
    std::array<uint8_t, 64> length{};
    std::array<uint8_t, 64> code{};     // left-aligned in 8 bits
    std::array<uint8_t, 256> decode{};  // first 8 bits -> upper 6 bits
    std::array<uint8_t, 256> decodeLength{};
};

// Hands out codes in ascending order, shortest first. Symbol 0 has 3 bits and fills decode entries
// 0 to 31; symbol 1 has 4 bits, code 0x20, and fills 32 to 47. The counts add up to 64 symbols and
// their spans to 256, so every byte value decodes to a symbol. Changing a count breaks this and
// the stream format.
constexpr PositionCode makePositionCode() {
    PositionCode pc;
    constexpr int counts[] = {1, 3, 8, 12, 24, 16};  // codes of 3..8 bits
    int symbol = 0;
    unsigned next = 0;  // next code value, in 8 bits
    for (int bits = 3; bits <= 8; ++bits) {
        for (int i = 0; i < counts[bits - 3]; ++i) {
            pc.length[symbol] = static_cast<uint8_t>(bits);
            pc.code[symbol] = static_cast<uint8_t>(next);
            const unsigned span = 1u << (8 - bits);
            for (unsigned k = 0; k < span; ++k) {
                pc.decode[next + k] = static_cast<uint8_t>(symbol);
                pc.decodeLength[next + k] = static_cast<uint8_t>(bits);
            }
            next += span;
            ++symbol;
        }
    }
    return pc;
}

constexpr PositionCode kPosition = makePositionCode();

// Bit writer, most significant bit first, over the write routine.
class BitWriter {
public:
    BitWriter(TByteTransfer write, void* context) : write_(write), context_(context) {}
    // bits must be below 32 because of the shift of 1u. Fewer than 8 bits wait between calls, and
    // bits already sent may stay above them in buffer_, since the cast to a byte drops them.
    void put(int bits, uint32_t value) {  // the low bits of value
        buffer_ = (buffer_ << bits) | (value & ((1u << bits) - 1));
        count_ += bits;
        while (count_ >= 8) {
            count_ -= 8;
            emit(static_cast<uint8_t>(buffer_ >> count_));
        }
    }
    // Fills the last partial byte with zero bits on the right; on a byte boundary nothing is
    // written.
    void finish() {
        if (count_ > 0) emit(static_cast<uint8_t>(buffer_ << (8 - count_)));
        count_ = 0;
    }

private:
    void emit(uint8_t byte) { write_(context_, &byte, 1); }
    TByteTransfer write_;
    void* context_;
    uint64_t buffer_ = 0;
    int count_ = 0;
};

}  // namespace

struct TLZH::Tables {
    // The first F - 1 bytes are repeated behind the ring, so a string of F bytes can be compared
    // from any start without wrapping.
    uint8_t text_buf[N + F - 1];
    int16_t lson[N + 1];
    // Entries N + 1 to N + 256 are the roots of 256 search trees, one for each first byte.
    int16_t rson[N + 257];
    // NIL marks a string that is in no tree. The extra entry at NIL takes the writes made for
    // absent children.
    int16_t dad[N + 1];
    uint16_t freq[T + 1];
    // Parent of each node; from index T on, the leaf node of each symbol.
    int16_t prnt[T + N_CHAR];
    // A value below T is the first of two adjacent children; a value of T or more is a leaf for
    // symbol value - T.
    int16_t son[T];
};

TLZH::TLZH() = default;
TLZH::~TLZH() = default;

// Ties the tables to one run: they are zeroed on creation and freed when the run ends, also when a
// read or write routine throws.
TLZH::RunTables::RunTables(TLZH& owner) : owner_(owner) {
    owner_.t_.reset(new (std::nothrow) Tables());
    if (!owner_.t_) throw ElzhException("LZH : Cannot get memory for dictionary tables");
}

TLZH::RunTables::~RunTables() {
    owner_.t_.reset();
}

// Gives each symbol a count of 1 and pairs nodes from the bottom up: nodes 0 and 1 get parent 314
// with count 2, and root 626 ends with 314. Counts never fall as the index rises, and update and
// reconst must keep that order. Siblings start at an even index, so the lowest bit of an index
// tells left from right.
void TLZH::startHuff() {
    Tables& t = *t_;
    for (int i = 0; i < N_CHAR; ++i) {
        t.freq[i] = 1;
        t.son[i] = static_cast<int16_t>(i + T);
        t.prnt[i + T] = static_cast<int16_t>(i);
    }
    for (int i = 0, j = N_CHAR; j <= R; i += 2, ++j) {
        t.freq[j] = static_cast<uint16_t>(t.freq[i] + t.freq[i + 1]);
        t.son[j] = static_cast<int16_t>(i);
        t.prnt[i] = t.prnt[i + 1] = static_cast<int16_t>(j);
    }
    t.freq[T] = 0xFFFF;  // sentinel that stops the search in update
    // The climb in update ends on parent 0, which is found only at the root.
    t.prnt[R] = 0;
}

// Halves the frequencies and rebuilds the tree once the root count reaches MAX_FREQ.
void TLZH::reconst() {
    Tables& t = *t_;
    int j = 0;
    for (int i = 0; i < T; ++i) {
        if (t.son[i] >= T) {
            // Rounds up so that no count becomes 0: 1 stays 1 and 5 becomes 3. The leaves move to
            // the front and stay in ascending order.
            t.freq[j] = static_cast<uint16_t>((t.freq[i] + 1) / 2);
            t.son[j] = t.son[i];
            ++j;
        }
    }
    for (int i = 0, n = N_CHAR; n < T; i += 2, ++n) {
        const unsigned f = unsigned{t.freq[i]} + t.freq[i + 1];
        // Looks for the place behind the last node whose count is not above f, then shifts the
        // larger ones up, which keeps the counts sorted.
        int k = n - 1;
        while (f < t.freq[k]) --k;
        ++k;
        const size_t moved = static_cast<size_t>(n - k);
        std::memmove(&t.freq[k + 1], &t.freq[k], moved * sizeof(t.freq[0]));
        t.freq[k] = static_cast<uint16_t>(f);
        std::memmove(&t.son[k + 1], &t.son[k], moved * sizeof(t.son[0]));
        t.son[k] = static_cast<int16_t>(i);
    }
    // Nodes have moved, so the parent links are rebuilt from son.
    for (int i = 0; i < T; ++i) {
        const int k = t.son[i];
        if (k >= T) {
            t.prnt[k] = static_cast<int16_t>(i);
        } else {
            t.prnt[k] = t.prnt[k + 1] = static_cast<int16_t>(i);
        }
    }
}

// Counts one more occurrence of symbol and restores the sibling order of the tree: a node
// whose count passes the nodes after it is exchanged with the last of those.
void TLZH::update(int symbol) {
    Tables& t = *t_;
    if (t.freq[R] == MAX_FREQ) reconst();
    uint16_t* const freq = t.freq;
    int16_t* const son = t.son;
    int16_t* const prnt = t.prnt;
    int c = prnt[symbol + T];
    do {
        const unsigned k = ++freq[c];
        // If a count rises from 4 to 5 and the next ones are 4, 4 and 6, the node changes places
        // with the second 4, and the order holds again.
        if (k > freq[c + 1]) {
            int l = c + 1;
            while (k > freq[l + 1]) ++l;
            freq[c] = freq[l];
            freq[l] = static_cast<uint16_t>(k);
            const int i = son[c];
            // The children, or the leaf entry, of both exchanged nodes must point to the new
            // places. The climb then goes on from l, where the counted node now is.
            prnt[i] = static_cast<int16_t>(l);
            if (i < T) prnt[i + 1] = static_cast<int16_t>(l);
            const int j = son[l];
            son[l] = static_cast<int16_t>(i);
            prnt[j] = static_cast<int16_t>(c);
            if (j < T) prnt[j + 1] = static_cast<int16_t>(c);
            son[c] = static_cast<int16_t>(j);
            c = l;
        }
        c = prnt[c];
    } while (c != 0);
}

// Child links of ring positions need no start value, as insertNode sets them.
void TLZH::initTree() {
    Tables& t = *t_;
    for (int i = N + 1; i <= N + 256; ++i) t.rson[i] = NIL;
    for (int i = 0; i < N; ++i) t.dad[i] = NIL;
}

// Inserts the string at r into the search tree and finds its longest earlier match;
// among equally long matches the nearest wins. A match of F bytes replaces the old node.
void TLZH::insertNode(int r) {
    Tables& t = *t_;
    const uint8_t* key = &t.text_buf[r];
    // The root already fixes the first byte, so comparing starts at the second; cmp = 1 makes the
    // first step go to the right, where roots keep their tree.
    int p = N + 1 + key[0];
    int cmp = 1;
    t.rson[r] = t.lson[r] = NIL;
    matchLength_ = 0;
    for (;;) {
        int16_t* const child = cmp >= 0 ? t.rson : t.lson;
        if (child[p] == NIL) {
            child[p] = static_cast<int16_t>(r);
            t.dad[r] = static_cast<int16_t>(p);
            return;
        }
        p = child[p];
        int i = 1;
        for (; i < F; ++i) {
            cmp = key[i] - t.text_buf[p + i];
            if (cmp != 0) break;
        }
        if (i > THRESHOLD) {
            // Distance back minus one, across the wrap: r = 10 and p = 4090 give 16 - 1 = 15.
            // Decode adds the one again.
            const int distance = ((r - p) & (N - 1)) - 1;
            if (i > matchLength_) {
                matchPosition_ = distance;
                matchLength_ = i;
                if (matchLength_ >= F) break;
            } else if (i == matchLength_ && distance < matchPosition_) {
                matchPosition_ = distance;
            }
        }
    }
    // Both strings are equal over F bytes, so r takes over the place of p. It is nearer and stays
    // in the window longer.
    t.dad[r] = t.dad[p];
    t.lson[r] = t.lson[p];
    t.rson[r] = t.rson[p];
    t.dad[t.lson[p]] = static_cast<int16_t>(r);
    t.dad[t.rson[p]] = static_cast<int16_t>(r);
    if (t.rson[t.dad[p]] == p) {
        t.rson[t.dad[p]] = static_cast<int16_t>(r);
    } else {
        t.lson[t.dad[p]] = static_cast<int16_t>(r);
    }
    // Marks p as gone, so its later deleteNode does nothing.
    t.dad[p] = NIL;
}

// Removes p and keeps the order of the tree. With at most one child, that child moves up; with
// two, the largest node of the left subtree takes the place.
void TLZH::deleteNode(int p) {
    Tables& t = *t_;
    if (t.dad[p] == NIL) return;
    int q;
    if (t.rson[p] == NIL) {
        q = t.lson[p];
    } else if (t.lson[p] == NIL) {
        q = t.rson[p];
    } else {
        q = t.lson[p];
        if (t.rson[q] != NIL) {
            do {
                q = t.rson[q];
            } while (t.rson[q] != NIL);
            // Unhooks q from its old parent, which takes over q's left subtree, before q receives
            // the left subtree of p.
            t.rson[t.dad[q]] = t.lson[q];
            t.dad[t.lson[q]] = t.dad[q];
            t.lson[q] = t.lson[p];
            t.dad[t.lson[p]] = static_cast<int16_t>(q);
        }
        t.rson[q] = t.rson[p];
        t.dad[t.rson[p]] = static_cast<int16_t>(q);
    }
    t.dad[q] = t.dad[p];
    if (t.rson[t.dad[p]] == p) {
        t.rson[t.dad[p]] = static_cast<int16_t>(q);
    } else {
        t.lson[t.dad[p]] = static_cast<int16_t>(q);
    }
    t.dad[p] = NIL;
}

// Returns the number of source bytes read, which Decode later needs as size. read may be asked
// again after it has reported the end, so it must go on reporting it.
int64_t TLZH::Encode(TByteTransfer read, TByteTransfer write, void* context) {
    const RunTables tables(*this);
    Tables& t = *t_;
    auto getc = [&](uint8_t& c) { return read(context, &c, 1) == 1; };
    BitWriter bits(write, context);
    auto encodeChar = [&](int symbol) {
        // Walk from the leaf to the root; the bit of a node is its place among its siblings.
        uint32_t code = 0;
        int length = 0;
        int k = t.prnt[symbol + T];
        do {
            code |= static_cast<uint32_t>(k & 1) << length;
            ++length;
            k = t.prnt[k];
        } while (k != R);
        bits.put(length, code);
        // Must follow the output of the code, because Decode can update only once it knows the
        // symbol.
        update(symbol);
    };
    // Position 100 has upper part 1 and lower part 36: it is sent as the 4-bit code 0010 and then
    // 100100.
    auto encodePosition = [&](int position) {
        const int upper = position >> 6;
        bits.put(kPosition.length[upper], uint32_t{kPosition.code[upper]} >> (8 - kPosition.length[upper]));
        bits.put(6, static_cast<uint32_t>(position & 0x3F));
    };

    startHuff();
    initTree();
    int s = 0;
    // The look-ahead starts at r, and s, the next place to overwrite, is always F further on, here
    // wrapped to 0.
    int r = N - F;
    std::memset(t.text_buf, ' ', static_cast<size_t>(r));
    int len = 0;
    uint8_t c = 0;
    while (len < F && getc(c)) t.text_buf[r + len++] = c;
    int64_t textSize = len;
    if (len == 0) return 0;
    // Enters strings that begin with the preset spaces, so leading spaces can already match.
    // Position r comes last because its insertion sets the match used in the first round.
    for (int i = 1; i <= F; ++i) insertNode(r - i);
    insertNode(r);
    do {
        // Near the end of the input, a match may run into bytes behind the valid data.
        if (matchLength_ > len) matchLength_ = len;
        if (matchLength_ <= THRESHOLD) {
            matchLength_ = 1;
            encodeChar(t.text_buf[r]);
        } else {
            encodeChar(255 - THRESHOLD + matchLength_);
            encodePosition(matchPosition_);
        }
        const int lastMatchLength = matchLength_;
        int i = 0;
        for (; i < lastMatchLength && getc(c); ++i) {
            // The string at s leaves the tree before its first byte is replaced.
            deleteNode(s);
            t.text_buf[s] = c;
            if (s < F - 1) t.text_buf[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            insertNode(r);
        }
        textSize += i;
        // With no more input the window still moves on, but the look-ahead shrinks by one each
        // time; nothing is inserted once it is empty.
        while (i++ < lastMatchLength) {
            deleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len) insertNode(r);
        }
    } while (len > 0);
    bits.finish();
    return textSize;
}

// Returns the number of bytes written, which is below size if the input ends early. Bits are
// fetched ahead, so read may be asked for more bytes than the coded data needs.
int64_t TLZH::Decode(int64_t size, TByteTransfer read, TByteTransfer write, void* context) {
    if (size <= 0) return 0;
    const RunTables tables(*this);
    Tables& t = *t_;
    startHuff();
    std::memset(t.text_buf, ' ', N - F);

    // Bits are kept left-aligned in a 64-bit word; an input that runs out before the
    // coded data ends stops the decoder instead of being read as zero bits.
    uint64_t bitBuffer = 0;
    int bitCount = 0;
    bool ended = false;
    auto refill = [&]() {
        // Up to 56 held bits leave room for one more whole byte.
        while (!ended && bitCount <= 56) {
            uint8_t byte = 0;
            if (read(context, &byte, 1) != 1) {
                ended = true;
                break;
            }
            bitBuffer |= uint64_t{byte} << (56 - bitCount);
            bitCount += 8;
        }
    };
    // n must be at least 1, since a shift by 64 is undefined. On failure value is left as it was.
    auto take = [&](int n, uint32_t& value) {
        if (bitCount < n) {
            refill();
            if (bitCount < n) return false;
        }
        value = static_cast<uint32_t>(bitBuffer >> (64 - n));
        bitBuffer <<= n;
        bitCount -= n;
        return true;
    };

    const int16_t* const son = t.son;
    int r = N - F;
    int64_t count = 0;
    auto put = [&](uint8_t byte) {
        write(context, &byte, 1);
        t.text_buf[r] = byte;
        r = (r + 1) & (N - 1);
        ++count;
    };
    while (count < size) {
        int c = son[R];
        while (c < T) {
            if (bitCount == 0) {
                refill();
                if (bitCount == 0) return count;
            }
            // A 1 bit selects the second child of the pair.
            c += static_cast<int>(bitBuffer >> 63);
            bitBuffer <<= 1;
            --bitCount;
            c = son[c];
        }
        c -= T;
        update(c);
        if (c < 256) {
            put(static_cast<uint8_t>(c));
            continue;
        }
        uint32_t first = 0;
        uint32_t rest = 0;
        if (!take(8, first)) return count;
        // Code and lower part take decodeLength + 6 bits, of which 8 are read: a 3-bit code needs
        // 1 more, an 8-bit code 6. For position 100, first is 41 and two more zero bits give 164,
        // whose low 6 bits are 36.
        const int extra = kPosition.decodeLength[first] - 2;
        if (!take(extra, rest)) return count;
        const int position = (kPosition.decode[first] << 6) | static_cast<int>(((first << extra) | rest) & 0x3F);
        const int from = (r - position - 1) & (N - 1);
        const int length = c - 255 + THRESHOLD;
        // Copies byte by byte because source and target may overlap: position 0 with length 5
        // repeats the last byte five times.
        for (int k = 0; k < length; ++k) put(t.text_buf[(from + k) & (N - 1)]);
    }
    return count;
}

}  // namespace engine
