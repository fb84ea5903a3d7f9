/*
 * Describes, for each object kind, where its record keeps the title, the content length and the
 * field block, and how a free slot is marked. The table is built once from the offsets in
 * layout.h, and kindInfo is the way into it. The functions after it look up the entry and hand it
 * to shared helpers or read the record with it, so a layout change belongs in the table and not in
 * them.
 */
#include "reader/engine/format/kind_info.h"

#include "reader/engine/format/layout.h"

#include <array>

namespace engine {
namespace {

namespace L = layout;

// Returns a fresh entry, so it has to come before the helpers below, which change an existing
// entry in place; assigning it later would wipe out what they set.
KindInfo titled(int titleOffset, int capacity, int recordSize) {
    KindInfo info;
    info.titleOffset = titleOffset;
    info.titleCapacity = capacity;
    info.recordSize = recordSize;
    return info;
}

// Takes the offset of the length field inside the record, not a length. The width matters because
// a neighbouring field would be read along with a 16-bit length taken as 32 bits.
KindInfo& withContent(KindInfo& info, int lengthOffset, LengthField width = LengthField::Int32) {
    info.contentLengthOffset = lengthOffset;
    info.contentLengthField = width;
    return info;
}

// Both arguments are offsets within the record, of the fields holding the block's position and
// length.
KindInfo& withFields(KindInfo& info, int position, int length) {
    info.fieldPositionOffset = position;
    info.fieldLengthOffset = length;
    return info;
}

// The two subtypes must differ, or an object given newSubtype would carry the free mark. Kind 1,
// for example, has 5 for a free slot and 4 as newSubtype.
KindInfo& freeBySubtype(KindInfo& info, quint8 subtype, int newSubtype) {
    info.freeMarker = FreeSlotMarker::Subtype;
    info.freeSubtype = subtype;
    info.newSubtype = newSubtype;
    return info;
}

// Kinds 14 and 15 are not filled in and keep the default entry. An entry's base is assigned first
// and then refined, and the index is the kind number stored in object ids, so entries must not be
// shifted.
std::array<KindInfo, KindCount> makeTable() {
    std::array<KindInfo, KindCount> t{};
    KindInfo* k = t.data();

    k[0] = titled(L::page::Title, L::page::TitleCapacity, L::page::RecordSize);
    withContent(k[0], L::page::ContentLength);
    withFields(k[0], L::page::FieldPosition, L::page::FieldLength);
    freeBySubtype(k[0], 3, 0);

    k[1] = titled(L::linkTarget::Title, L::linkTarget::TitleCapacity, L::linkTarget::RecordSize);
    freeBySubtype(k[1], 5, 4);

    k[2] = titled(L::file::Title, L::file::TitleCapacity, L::file::RecordSize);
    withContent(k[2], L::file::ContentLength);
    // Set for kinds 2, 3, 5 and 6, the ones whose StoredObject carries a file position and length
    // instead of a copy of the content.
    k[2].contentStaysInFile = true;

    // Copies the finished entry of kind 2, including contentStaysInFile, and adds only the free
    // mark. A change made to kind 2 after this line would not reach kind 3.
    k[3] = k[2];
    freeBySubtype(k[3], 5, 4);

    k[4] = titled(L::keyword::Name, L::keyword::NameCapacity, L::keyword::RecordSize);
    // This kind is not marked through a subtype, so freeSubtype and newSubtype keep their
    // defaults.
    k[4].freeMarker = FreeSlotMarker::DashName;

    k[5] = titled(L::image::Title, L::image::TitleCapacity, L::image::RecordSize);
    withContent(k[5], L::image::ContentLength);
    freeBySubtype(k[5], 3, 0);
    k[5].contentStaysInFile = true;

    // Shares the image record size and content length offset with kind 5, but sets neither a title
    // nor a free-slot marker.
    k[6] = KindInfo{};
    withContent(k[6], L::image::ContentLength);
    k[6].contentStaysInFile = true;
    k[6].recordSize = L::image::RecordSize;

    k[7] = titled(L::program::Title, L::program::TitleCapacity, L::program::RecordSize);
    // Set by hand because freeBySubtype would also need a newSubtype, which stays at its default
    // here.
    k[7].freeMarker = FreeSlotMarker::Subtype;
    k[7].freeSubtype = 1;

    k[8] = KindInfo{};
    k[8].recordSize = L::table::RecordSize;
    // The one kind whose content length is stored in 16 bits.
    withContent(k[8], L::table::ContentLength, LengthField::Int16);
    withFields(k[8], L::table::FieldPosition, L::table::FieldLength);
    freeBySubtype(k[8], 0, 2);

    k[9] = titled(L::frameMap::Title, L::frameMap::TitleCapacity, L::frameMap::RecordSize);
    withContent(k[9], L::frameMap::ContentLength);
    freeBySubtype(k[9], 1, 2);

    k[10] = KindInfo{};
    k[10].recordSize = L::specialLink::RecordSize;
    withContent(k[10], L::specialLink::ContentLength);
    withFields(k[10], L::specialLink::FieldPosition, L::specialLink::FieldLength);
    freeBySubtype(k[10], 0, 1);

    k[11] = KindInfo{};
    k[11].recordSize = L::shortObject::RecordSize;
    withContent(k[11], L::shortObject::ContentLength);
    withFields(k[11], L::shortObject::FieldPosition, L::shortObject::FieldLength);
    freeBySubtype(k[11], 0, 1);

    k[12] = titled(L::customObject::Title, L::customObject::TitleCapacity, L::customObject::RecordSize);
    withContent(k[12], L::customObject::ContentLength);
    withFields(k[12], L::customObject::FieldPosition, L::customObject::FieldLength);
    freeBySubtype(k[12], 0, 1);

    k[13] = titled(L::dataObject::Title, L::dataObject::TitleCapacity, L::dataObject::RecordSize);
    withContent(k[13], L::dataObject::ContentLength);
    withFields(k[13], L::dataObject::FieldPosition, L::dataObject::FieldLength);
    freeBySubtype(k[13], 0, 7);

    k[16] = titled(L::placement::Title, L::placement::TitleCapacity, L::placement::RecordSize);
    withFields(k[16], L::placement::FieldPosition, L::placement::FieldLength);
    freeBySubtype(k[16], 0, 1);

    k[17] = titled(L::style::Title, L::style::TitleCapacity, L::style::RecordSize);
    freeBySubtype(k[17], 0, 1);

    k[18] = titled(L::fontFace::Title, L::fontFace::TitleCapacity, L::fontFace::RecordSize);
    freeBySubtype(k[18], 0, 1);

    // Only the free mark is described: no record size, title, content or field block is set for
    // this kind.
    k[19] = KindInfo{};
    freeBySubtype(k[19], 0, 1);

    // Kinds 20 and 21 share the title and content length offsets, but their record sizes and field
    // block offsets differ, so neither entry can stand in for the other.
    k[20] = titled(L::input::Title, L::input::TitleCapacity, L::input::StaticRecordSize);
    withContent(k[20], L::input::ContentLength);
    withFields(k[20], L::input::StaticFieldPosition, L::input::StaticFieldLength);
    freeBySubtype(k[20], 0, 1);

    k[21] = titled(L::input::Title, L::input::TitleCapacity, L::input::DynamicRecordSize);
    withContent(k[21], L::input::ContentLength);
    withFields(k[21], L::input::DynamicFieldPosition, L::input::DynamicFieldLength);
    freeBySubtype(k[21], 0, 1);

    k[22] = titled(L::button::Title, L::button::TitleCapacity, L::button::RecordSize);
    withFields(k[22], L::button::FieldPosition, L::button::FieldLength);
    freeBySubtype(k[22], 0, 1);

    k[23] = titled(L::formStart::Title, L::formStart::TitleCapacity, L::formStart::RecordSize);
    withFields(k[23], L::formStart::FieldPosition, L::formStart::FieldLength);
    freeBySubtype(k[23], 0, 1);

    k[24] = KindInfo{};
    k[24].recordSize = L::multimedia::RecordSize;
    withContent(k[24], L::multimedia::ContentLength);
    withFields(k[24], L::multimedia::FieldPosition, L::multimedia::FieldLength);
    freeBySubtype(k[24], 0, 1);
    return t;
}

}  // namespace

// The returned reference stays valid until the program ends, since both entries are function
// statics, initialised once even with several threads. Kinds outside 0 to 24 get the empty entry;
// the test comes before the cast, which would turn -1 into a huge index.
const KindInfo& kindInfo(int kind) {
    static const std::array<KindInfo, KindCount> table = makeTable();
    static const KindInfo empty{};
    if (kind < 0 || kind >= KindCount) {
        return empty;
    }
    return table[static_cast<size_t>(kind)];
}

bool isFreeSlot(int kind, const TAEHobjectRecord& record) {
    return detail::freeSlotIn(kindInfo(kind), record);
}

// The same test on a record still in its stored form; sharing one helper keeps both overloads to
// one rule.
bool isFreeSlot(int kind, const StoredRecordView& record) {
    return detail::freeSlotIn(kindInfo(kind), record);
}

// Unlike the field block, the content lookup also needs the kind number itself, not just its table
// entry.
BlockRef contentBlock(int kind, const TAEHobjectRecord& record) {
    return detail::contentBlockIn(kind, kindInfo(kind), record);
}

BlockRef fieldBlock(int kind, const TAEHobjectRecord& record) {
    return detail::fieldBlockIn(kindInfo(kind), record);
}

BlockRef fieldBlock(int kind, const StoredRecordView& record) {
    return detail::fieldBlockIn(kindInfo(kind), record);
}

// A negative title offset means the kind has no title, and the answer is then empty. The capacity
// passed on is the kind's own, as title fields differ in size.
QByteArray storedTitle(int kind, const TAEHobjectRecord& record) {
    const KindInfo& info = kindInfo(kind);
    if (info.titleOffset < 0) {
        return {};
    }
    return record.shortString(info.titleOffset, info.titleCapacity);
}

}  // namespace engine
