// Input: int32 record length, int32 width, int32 height, then the map's content.
#include "reader/render/frames/frame_arrange.h"
#include "reader/render/frames/frame_map.h"

#include <QtEndian>

#include <cstdlib>

namespace {

using namespace render::frames;

// Lays out one frame's children, then recurses into each with the size it was given. A frame
// without children ends the descent, and the caller checks the tree's depth first, which bounds
// the recursion.
void arrange(const MapFrame& frame, int width, int height) {
    if (frame.children.empty()) {
        return;
    }
    std::vector<const FrameRecord*> children;
    // These pointers refer into frame.children, which stays unchanged while they are in use.
    for (const MapFrame& child : frame.children) {
        children.push_back(&child.record);
    }
    const Arrangement a = ArrangeChildren(width, height, frame.record.barSize(), children);
    if (a.sizes.size() != children.size() || a.available < 0) {
        std::abort();
    }
    for (int size : a.sizes) {
        if (size < 0) {
            std::abort();
        }
    }
    // Only the rectangle is clamped to zero; ArrangeChildren receives the raw sizes, negative ones
    // included.
    const QRect area(0, 0, std::max(width, 0), std::max(height, 0));
    const std::vector<ChildPlace> places = PlaceChildren(area, frame.record.barSize(), children, a);
    for (size_t i = 0; i < places.size(); ++i) {
        if (places[i].frame.width() < 0 || places[i].frame.height() < 0) {
            std::abort();
        }
        arrange(frame.children[i], places[i].frame.width(), places[i].frame.height());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 12) {
        return 0;
    }
    const qint32 length = qFromLittleEndian<qint32>(data);
    // The remainder keeps its sign, so -250000 gives -50000 and negative sizes are tried too.
    const qint32 width = qFromLittleEndian<qint32>(data + 4) % 100000;
    const qint32 height = qFromLittleEndian<qint32>(data + 8) % 100000;
    const QByteArrayView stream(reinterpret_cast<const char*>(data + 12), static_cast<qsizetype>(size - 12));
    const FrameMapReading read = ReadFrameMap(stream, length);
    if (read.top.depth() > MaxFrameDepth) {
        std::abort();
    }
    arrange(read.top, width, height);
    const QByteArray written = WriteFrameMap(read.top);
    // The written map is read with record length 58, whatever length the input named. Comparison
    // is against the first writing, not the input, which may be damaged.
    const FrameMapReading again = ReadFrameMap(written, 58);
    if (again.problem || again.endedEarly || WriteFrameMap(again.top) != written) {
        std::abort();
    }
    return 0;
}
