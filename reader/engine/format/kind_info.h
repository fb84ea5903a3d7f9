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

// True when the record marks a free slot of its kind.
bool isFreeSlot(int kind, const TAEHobjectRecord& record);
bool isFreeSlot(int kind, const StoredRecordView& record);
// The object's content block; length 0 when the kind has none.
BlockRef contentBlock(int kind, const TAEHobjectRecord& record);
// The object's field block; a negative position or length means none (both 0).
BlockRef fieldBlock(int kind, const TAEHobjectRecord& record);
BlockRef fieldBlock(int kind, const StoredRecordView& record);
// The title stored in the record for kinds that keep one at a fixed place.
QByteArray storedTitle(int kind, const TAEHobjectRecord& record);

}  // namespace engine
