/*
 * Turns a flat stream of frame records into a tree and back. One cursor moves forward through the
 * stream: each record's parent id is compared with the own id of the frame being filled, and a
 * mismatch leaves it to the frame above. A frame's own id therefore has to be in place before its
 * children are read. Writing walks the tree in the same order but numbers the frames afresh, so
 * stored ids need not survive a round trip.
 */
#include "reader/render/frames/frame_map.h"

#include <algorithm>

namespace render::frames {

namespace R = frameRecord;

int MapFrame::count() const {
    int n = 1;
    for (const MapFrame& child : children) {
        n += child.count();
    }
    return n;
}

int MapFrame::depth() const {
    int deepest = 0;
    for (const MapFrame& child : children) {
        deepest = std::max(deepest, child.depth());
    }
    return deepest + 1;
}

qint32 EffectiveRecordLength(qint32 stored) {
    return stored == -1 ? R::Size : stored;
}

namespace {

class MapReader {
public:
    MapReader(QByteArrayView stream, qint32 length) : stream_(stream), length_(length) {}

    // The bytes of the record at the current position that are read (at most 58), or
    // none when the stream holds fewer.
    bool peek(qsizetype* readable) const {
        // Only the part that lands in the record must be present: with 80-byte records 58 bytes
        // are enough, and the other 22 may be missing at the end of the stream.
        const qsizetype wanted = std::min<qint64>(length_, R::Size);
        if (stream_.size() - pos_ < wanted) {
            return false;
        }
        *readable = wanted;
        return true;
    }
    bool atEnd() const { return pos_ >= stream_.size(); }
    // The parent id of the record at the current position; of a record too short to hold
    // one, -1.
    qint32 peekParentId(qsizetype readable) const {
        FrameRecord probe;
        probe.setInt32(R::ParentId, -1);
        probe.assign(stream_.data() + pos_, readable);
        return probe.parentId();
    }
    // Reads the record at the current position over `record` and moves past it.
    void read(FrameRecord& record, qsizetype readable) {
        record.assign(stream_.data() + pos_, readable);
        pos_ += std::min<qint64>(length_, stream_.size() - pos_);
        if (length_ < R::Size) {
            CompleteShortRecord(record);
        }
    }

    // Reads the children of `frame` (at `level`, the top being 1) while the next record
    // names it as its parent.
    void readChildren(MapFrame& frame, int level) {
        while (!ended_ && !atEnd()) {
            qsizetype readable = 0;
            if (!peek(&readable)) {
                ended_ = true;
                return;
            }
            // A record naming another parent stays unread for the callers up the tree. With own
            // ids 1, 2, 3 and parent ids -1, 1, 1, frame 2 turns record 3 away and frame 1 takes
            // it.
            if (peekParentId(readable) != frame.record.ownId()) {
                return;
            }
            if (level >= MaxFrameDepth) {
                // The flag also stops the loops of the levels above; the frames read so far stay
                // in the tree.
                ended_ = true;
                return;
            }
            MapFrame child;
            child.record = NewFrameRecord(NewFrameName(static_cast<quint32>(++made_)));
            read(child.record, readable);
            readChildren(child, level + 1);
            frame.children.push_back(std::move(child));
        }
    }

    // Bytes left over mean that no open frame accepted the next record.
    bool ended() const { return ended_ || !atEnd(); }

private:
    QByteArrayView stream_;
    qint64 pos_ = 0;
    qint32 length_;
    bool ended_ = false;
    int made_ = 0;
};

}  // namespace

FrameMapReading ReadFrameMap(QByteArrayView stream, qint32 recordLength, const FrameRecord& top, bool nested) {
    FrameMapReading result;
    result.top.record = top;
    const qint32 length = EffectiveRecordLength(recordLength);
    if (stream.isEmpty() || length <= 0) {
        result.problem = true;
        return result;
    }
    MapReader reader(stream, length);
    qsizetype readable = 0;
    if (!reader.peek(&readable)) {
        result.problem = true;
        return result;
    }
    FrameRecord read = top;
    reader.read(read, readable);
    if (nested && read.parentId() == -1) {
        FrameRecord& own = result.top.record;
        // The child records name this id as their parent, so readChildren needs the stored one and
        // not the id `top` came with.
        own.setInt32(R::OwnId, read.ownId());
        own.setByte(R::Layout, read.layout());
        own.setByte(R::HasChildren, read.byteAt(R::HasChildren));
        own.setInt32(R::Page, read.page());
        own.setByte(R::BarSize, read.barSize());
        own.setByte(R::SizeUnit, read.sizeUnit());
    } else {
        result.top.record = read;
    }
    reader.readChildren(result.top, 1);
    result.endedEarly = reader.ended();
    return result;
}

namespace {

void writeFrame(const MapFrame& frame, qint32 parentId, qint32* nextId, QByteArray& out) {
    FrameRecord record = frame.record;
    // The counter is shared by the whole walk. A top with two children, the first having one of
    // its own, gets ids 1, 2, 3, 4 and parent ids -1, 1, 2, 1.
    const qint32 ownId = (*nextId)++;
    record.setInt32(R::OwnId, ownId);
    record.setInt32(R::ParentId, parentId);
    record.setByte(R::HasChildren, frame.children.empty() ? 0 : 1);
    out.append(reinterpret_cast<const char*>(record.data()), R::Size);
    for (const MapFrame& child : frame.children) {
        writeFrame(child, ownId, nextId, out);
    }
}

}  // namespace

QByteArray WriteFrameMap(const MapFrame& top) {
    QByteArray out;
    out.reserve(qsizetype(top.count()) * R::Size);
    qint32 nextId = 1;
    writeFrame(top, -1, &nextId, out);
    return out;
}

}  // namespace render::frames
