// Arbitrary bytes as a stored chapter tree of a small book: reading never fails, every
// node is at most one level deeper than the one before, and writing what was read is a
// fixed point (reading that output and writing it again gives the same bytes).

#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/docset/aeh_set.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

engine::TAEHset& book() {
    static engine::TAEHset* set = [] {
        auto* made = new engine::TAEHset();
        for (int i = 0; i < 3; ++i) {
            made->RegisterObject(made->NewObject(0), 0, -1);
        }
        return made;
    }();
    return *set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const engine::ChapterStreamRead first = engine::ReadChapterStream(input, &book(), 0);
    int previous = -1;
    for (const engine::ChapterNode& node : first.nodes) {
        if (node.depth < 0 || node.depth > previous + 1) {
            std::fprintf(stderr, "node at depth %d after depth %d\n", node.depth, previous);
            std::abort();
        }
        previous = node.depth;
    }
    const QByteArray written = engine::WriteChapterStream(first.nodes);
    const engine::ChapterStreamRead second = engine::ReadChapterStream(written, &book(), 0);
    if (second.decodeError || second.levelError || engine::WriteChapterStream(second.nodes) != written) {
        std::fprintf(stderr, "writing what was read is not a fixed point\n");
        std::abort();
    }
    return 0;
}
