// The characters of a paragraph seen through its runs, and the free list paragraphs are made from.

#include "reader/render/markup/paragraph.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <QByteArray>

#if defined(__SANITIZE_ADDRESS__)
#define TARN_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TARN_ASAN 1
#endif
#endif
#ifndef TARN_ASAN
#define TARN_ASAN 0
#endif
#if TARN_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace render {

// Paragraphs are made and freed by the hundred for every page read, laid out or edited.
// Each thread keeps the blocks of the paragraphs it freed (up to a bound) and makes new
// paragraphs from them, so that the general allocator is left out of that round trip.
// A block is plain memory: one freed on another thread than the one that made it simply
// joins that thread's list. The lists give their blocks back when their thread ends.
// Under the address sanitizer a kept block is poisoned, so a paragraph used after it was
// freed is still reported.
namespace {

struct FreeBlock {
    FreeBlock* next;
};

// The list of one thread. Trivially destructible, so it stays usable after the thread's
// guard has emptied it (a paragraph freed by a later destructor goes to the heap).
struct FreeParagraphBlocks {
    FreeBlock* head = nullptr;
    unsigned count = 0;
    bool closed = false;  // the thread is ending: no more blocks are kept
};
constinit thread_local FreeParagraphBlocks freeBlocks;

// At most this many blocks per thread (about two megabytes): more than a long page
// holds, so that reading a page after the one before it was freed finds its blocks here.
constexpr unsigned maxFreeBlocks = 2048;

// Marks a kept block as not to be touched (or, kept false, gives it back to use). The
// link to the next kept block stays readable: the leak checker does not follow pointers
// through poisoned memory, and would take every block after the first for lost.
void setKept(void* block, bool kept) {
#if TARN_ASAN
    if (kept) {
        ASAN_POISON_MEMORY_REGION(static_cast<char*>(block) + sizeof(FreeBlock), sizeof(TAEHparag) - sizeof(FreeBlock));
    } else {
        ASAN_UNPOISON_MEMORY_REGION(block, sizeof(TAEHparag));
    }
#else
    (void)block;
    (void)kept;
#endif
}

struct FreeBlocksGuard {
    ~FreeBlocksGuard() {
        freeBlocks.closed = true;
        while (FreeBlock* block = freeBlocks.head) {
            setKept(block, false);
            freeBlocks.head = block->next;
            ::operator delete(block);
        }
        freeBlocks.count = 0;
    }
};

}  // namespace

ParagraphTextArena::~ParagraphTextArena() {
    giveBackSpareReferences();
}

void ParagraphTextArena::giveBackSpareReferences() {
    if (spare_ > 0) {
        // The arena still holds its own reference, so this never frees the block.
        block_.d_ptr()->ref_.fetchAndSubRelease(spare_);
        spare_ = 0;
    }
}

void ParagraphTextArena::newBlock(qsizetype size) {
    giveBackSpareReferences();
    block_ = QByteArray::DataPointer(QTypedArrayData<char>::allocate(size), 0);
    next_ = block_.data();
    room_ = size;
    lastBlock_ = size;
    // The references of all the texts the block can hold (each takes at least its zero
    // byte), taken in one atomic step instead of one per text: an atomic step waits for
    // the processor's pending writes, and a page writes much per text.
    spare_ = static_cast<int>(std::min<qsizetype>(size, maxSpareReferences));
    block_.d_ptr()->ref_.fetchAndAddRelaxed(spare_);
}

QByteArray ParagraphTextArena::take(const char* chars, qsizetype n, qsizetype rest) {
    if (room_ < n + 1) {
        // Blocks grow from small (a table cell's few words) to large (a long page), never
        // past what the rest of the text can hold.
        const qsizetype grown = std::min<qsizetype>(std::max<qsizetype>(firstBlock, 2 * lastBlock_), largestBlock);
        newBlock(std::max(n + 1, std::min(grown, n + 1 + std::max<qsizetype>(rest, 0))));
    }
    if (n > 0) {
        std::memcpy(next_, chars, static_cast<size_t>(n));
    }
    return commit(n);
}

void* TAEHparag::operator new(std::size_t size) {
    if (size == sizeof(TAEHparag) && freeBlocks.head) {
        FreeBlock* block = freeBlocks.head;
        setKept(block, false);
        freeBlocks.head = block->next;
        --freeBlocks.count;
        return block;
    }
    return ::operator new(size);
}

void TAEHparag::operator delete(void* p, std::size_t size) noexcept {
    if (!p) {
        return;
    }
    if (size != sizeof(TAEHparag) || freeBlocks.closed || freeBlocks.count >= maxFreeBlocks) {
        ::operator delete(p);
        return;
    }
    // The guard's destructor runs when the thread ends, once a paragraph was kept.
    thread_local FreeBlocksGuard guard;
    (void)guard;
    auto* block = static_cast<FreeBlock*>(p);
    block->next = freeBlocks.head;
    freeBlocks.head = block;
    ++freeBlocks.count;
    setKept(block, true);
}

int TAEHparag::runIndex(int i) const {
    if (runs.size() == 1) {
        return 0;
    }
    // The last run starting at or before i.
    const auto after =
        std::upper_bound(runs.begin() + 1, runs.end(), i, [](int at, const TextRun& run) { return at < run.start; });
    return static_cast<int>(after - runs.begin()) - 1;
}

qint32 TAEHparag::objectAt(int i) const {
    const TextRun& run = runAt(i);
    return run.start == i ? run.object : -1;
}

qint32 TAEHparag::runStyleAt(int i) const {
    const TextRun& run = runAt(i);
    return run.start == i ? run.runStyle : -1;
}

int TAEHparag::charWidth(int i) const {
    if (i < 0 || i >= length()) {
        return 0;
    }
    qint32 width = 0;
    charWidths(i, i + 1, &width);
    return width;
}

void TAEHparag::charWidths(int first, int last, qint32* widths) const {
    first = std::max(first, 0);
    last = std::min(last, length());
    if (first >= last) {
        return;
    }
    if (!widthOverrides_.empty()) {
        std::copy(widthOverrides_.begin() + first, widthOverrides_.begin() + last, widths);
        return;
    }
    const char* const bytes = text.constData();
    for (size_t r = static_cast<size_t>(runIndex(first)); r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        if (run.start >= last) {
            break;
        }
        const int from = std::max(first, static_cast<int>(run.start));
        const int to = std::min(last, runEnd(r));
        if (from >= to) {
            continue;
        }
        qint32* out = widths + (from - first);
        if (run.object >= 0) {
            std::fill_n(out, to - from, run.objectWidth);
        } else if (run.font >= 0 && static_cast<size_t>(run.font) < fonts.size() && fonts[size_t(run.font)]) {
            const auto prev = from == run.start ? 0 : static_cast<unsigned char>(bytes[from - 1]);
            fonts[static_cast<size_t>(run.font)]->widths(prev, bytes + from, to - from, out);
        } else {
            std::fill_n(out, to - from, 0);
        }
    }
}

TAEHcharRec TAEHparag::record(int i) const {
    const TextRun& run = runAt(i);
    TAEHcharRec rec;
    rec.width = charWidth(i);
    rec.height = run.height;
    rec.ascent = run.ascent;
    rec.link = run.link;
    if (run.start == i) {
        rec.runStyle = run.runStyle;
        rec.object = run.object;
    }
    return rec;
}

void TAEHparag::setCharWidth(int i, int width) {
    if (i < 0 || i >= length()) {
        return;
    }
    if (widthOverrides_.empty()) {
        std::vector<qint32> widths(static_cast<size_t>(length()));
        charWidths(0, length(), widths.data());
        widthOverrides_ = std::move(widths);
    }
    widthOverrides_[static_cast<size_t>(i)] = width;
    ++widthChanges_;
}

void TAEHparag::setObjectMetrics(int i, int width, int height, int ascent) {
    const size_t r = static_cast<size_t>(runIndex(i));
    TextRun& run = runs[r];
    if (run.start != i || run.object < 0) {
        return;
    }
    setObjectSize(run, width, height, ascent);
    if (!widthOverrides_.empty()) {
        widthOverrides_[static_cast<size_t>(i)] = width;
    }
}

void TAEHparag::truncate(int at) {
    at = std::clamp(at, 0, length());
    const size_t cut = static_cast<size_t>(runIndex(at));
    if (runs[cut].start == at) {
        TextRun& end = runs[cut];
        end.runStyle = -1;
        end.object = -1;
        end.objectWidth = 0;
    }
    runs.resize(cut + 1);
    text.truncate(at);
    if (!widthOverrides_.empty()) {
        widthOverrides_.resize(static_cast<size_t>(at));
    }
}

void TAEHparag::appendObjectRun(qint32 object, int width, int height, int ascent) {
    const int at = length();
    text.append(' ');
    placeObjectRun(at, object, width, height, ascent);
}

}  // namespace render
