#pragma once
// The frame map: the content of a kind-9 object, the records of a frame tree in
// pre-order (a frame, then each child subtree). Reading never leaves the stream and
// never trusts a length or a depth from it; writing gives records of 58 bytes.

#include "reader/render/frames/frame_record.h"

#include <QByteArray>
#include <QByteArrayView>

#include <vector>

namespace render::frames {

// One frame of a map read into memory (or built for writing).
struct MapFrame {
    FrameRecord record;
    std::vector<MapFrame> children;

    bool operator==(const MapFrame&) const = default;
    int count() const;  // this frame and all below it
    int depth() const;  // 1 for a leaf
};

// Frames nest at most this deep (the top frame is level 1); a record that would sit
// deeper ends the reading.
inline constexpr int MaxFrameDepth = 32;

// The record length a kind-9 object gives its records: -1 (the field of older, 89-byte
// object records) means 58. Anything else is answered as stored.
qint32 EffectiveRecordLength(qint32 stored);

struct FrameMapReading {
    // "Map problem.": no content, no usable record length, or not even the top record
    // whole. The page is then shown in one frame.
    bool problem = false;
    // The reading stopped before the end of the stream (a record belonging nowhere, a
    // record past the depth cap, or one cut short by the end).
    bool endedEarly = false;
    MapFrame top;
};

// Reads a map whose records are `recordLength` bytes (as stored: -1 means 58; 0 and
// other negative values are a problem). Of a longer record the first 58 bytes are read
// and the rest skipped; a shorter one is read over the frame's current values and then
// completed. The top record is read over `top` (a new frame's record by default); with
// `nested` (a map read into a frame that is itself a child) a top record whose parent id
// is -1 only gives the frame its own id, layout, has-children, page, bar size and unit.
FrameMapReading ReadFrameMap(QByteArrayView stream, qint32 recordLength,
                             const FrameRecord& top = NewFrameRecord("Frame000000"), bool nested = false);

// Writes the tree in pre-order, 58 bytes a record: own ids are the frames' places in
// pre-order counted from 1, the top's parent id is -1, each child's parent id its
// parent's own id, and has-children is 1 or 0; every other byte as the record holds it.
QByteArray WriteFrameMap(const MapFrame& top);

}  // namespace render::frames
