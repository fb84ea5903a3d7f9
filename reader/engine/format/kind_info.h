#pragma once
// What the book format says about each object kind: where its title, content length and
// field block stand in the record, how a free slot is marked, and the subtype a new
// object gets.

#include "reader/engine/format/layout.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/format/record.h"

#include <QByteArray>

namespace engine {

enum class LengthField : quint8 { None, Int32, Int16 };

enum class FreeSlotMarker : quint8 {
    None,      // the kind has no free slots
    Subtype,   // the subtype byte equals freeSubtype
    DashName,  // kind 4: the name is "-"
};

struct KindInfo {
    int titleOffset = -1;  // short string, -1 = no stored title
    int titleCapacity = 0;
    int contentLengthOffset = -1;
    LengthField contentLengthField = LengthField::None;
    int fieldPositionOffset = -1;  // -1 = no field block
    int fieldLengthOffset = -1;
    FreeSlotMarker freeMarker = FreeSlotMarker::None;
    quint8 freeSubtype = 0;
    int newSubtype = -1;                         // -1 = none given
    bool contentStaysInFile = false;             // kinds 2, 3, 5, 6: read on demand from the book's bytes
    int recordSize = layout::MinimalRecordSize;  // size of a record of the current layout
};

// The description of kind 0..26; an empty description outside that range.
const KindInfo& kindInfo(int kind);

// A block of the content area, relative to the content base.
struct BlockRef {
    qint64 position = 0;
    qint64 length = 0;
    bool present() const { return length > 0; }
};

namespace detail {
// The same reading on a record and on a record's stored bytes read in place.
template <typename Record>
bool freeSlotIn(const KindInfo& info, const Record& record) {
    switch (info.freeMarker) {
        case FreeSlotMarker::Subtype:
            return record.byteAt(layout::common::Subtype) == info.freeSubtype;
        case FreeSlotMarker::DashName: {
            // The short string (at most its capacity, never past the record) is "-".
            const int at = layout::keyword::Name;
            const int length =
                qMin(qMin<int>(record.byteAt(at), layout::keyword::NameCapacity), TAEHobjectRecord::Size - at - 1);
            return length == 1 && record.byteAt(at + 1) == '-';
        }
        case FreeSlotMarker::None:
            break;
    }
    return false;
}

template <typename Record>
BlockRef fieldBlockIn(const KindInfo& info, const Record& record) {
    if (info.fieldPositionOffset < 0) {
        return {};
    }
    BlockRef block{record.int32At(info.fieldPositionOffset), record.int32At(info.fieldLengthOffset)};
    if (block.position < 0 || block.length < 0) {
        return {};
    }
    return block;
}

template <typename Record>
BlockRef contentBlockIn(int kind, const KindInfo& info, const Record& record) {
    BlockRef block;
    switch (info.contentLengthField) {
        case LengthField::None:
            return block;
        case LengthField::Int32:
            block.length = record.int32At(info.contentLengthOffset);
            break;
        case LengthField::Int16:
            block.length = record.int16At(info.contentLengthOffset);
            break;
    }
    if (kind == kindNumber(TOggettiHel::tabellaHtml) && record.int32At(layout::table::HasContent) == 0) {
        block.length = 0;
    }
    block.position = record.int32At(layout::common::ContentPosition);
    if (kind == kindNumber(TOggettiHel::multiMedia) && block.position == -1) {
        block.position = 0;
    }
    if (block.position < 0 || block.length < 0) {
        return {};
    }
    return block;
}

}  // namespace detail

// True when the record marks a free slot of its kind.
bool isFreeSlot(int kind, const TAEHobjectRecord& record);
bool isFreeSlot(int kind, const StoredRecordView& record);
// The same with the kind's description looked up once for many records.
inline bool isFreeSlot(const KindInfo& info, const StoredRecordView& record) {
    return detail::freeSlotIn(info, record);
}
// The object's content block; length 0 when the kind has none.
BlockRef contentBlock(int kind, const TAEHobjectRecord& record);
inline BlockRef contentBlock(int kind, const KindInfo& info, const StoredRecordView& record) {
    return detail::contentBlockIn(kind, info, record);
}
// The object's field block; a negative position or length means none (both 0).
BlockRef fieldBlock(int kind, const TAEHobjectRecord& record);
BlockRef fieldBlock(int kind, const StoredRecordView& record);
inline BlockRef fieldBlock(const KindInfo& info, const StoredRecordView& record) {
    return detail::fieldBlockIn(info, record);
}
// The title stored in the record for kinds that keep one at a fixed place.
QByteArray storedTitle(int kind, const TAEHobjectRecord& record);

}  // namespace engine
