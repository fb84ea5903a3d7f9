#include "reader/engine/format/aeh_book.h"

#include "reader/engine/format/byte_slice.h"
#include "reader/engine/format/field_block.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/hex_colour.h"
#include "reader/engine/util/messages.h"
#include "reader/engine/util/text_utils.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace engine {
namespace {

namespace H = layout::header;

constexpr int MaxNameAttempts = 1000;

QString unsupportedText() {
    // Two lines: a box shows "\n" as a line break, a lone "\r" as nothing.
    return QStringLiteral("Unsupported file.\nPlease look for a newer release of the reader on the maker's web site.");
}

QString tooOldText() {
    return QStringLiteral(
        "Attenzione: file salvato con una versione del programma\nanteriore alla 0.98. Non più supportato. "
        "UNSUPPORTED\n");
}

bool readExactly(QIODevice& file, qint64 position, qint64 length, QByteArray& out) {
    if (position < 0 || length < 0 || !file.seek(position)) {
        return false;
    }
    out = file.read(length);
    return out.size() == length;
}

// Every record is held in a buffer of the full record size. Records that are on average
// far smaller than any writer stores them would make the reader allocate many times the
// file's size, so such a table counts as damaged.
constexpr qint64 MaxRecordGrowth = 16;
constexpr qint64 MinRecordAreaAllowance = 64 * 1024;

// The checked table: every kind with records must lie inside the record area.
bool kindTableIsSound(const AehBook& book) {
    qint64 records = 0;
    for (int k = 0; k <= book.kindCount; ++k) {
        const TAEHkindEntry& entry = book.kinds[static_cast<size_t>(k)];
        if (entry.count < 0) {
            return false;
        }
        if (entry.count == 0) {
            continue;
        }
        if (entry.offset < 0 || entry.recordSize <= 0 || entry.count > MaxObjectIndex + 1) {
            return false;
        }
        const qint64 end = qint64(entry.offset) + qint64(entry.count) * qint64(entry.recordSize);
        if (end > book.recordAreaLength) {
            return false;
        }
        records += entry.count;
    }
    return records * TAEHobjectRecord::Size <= MaxRecordGrowth * qMax(book.recordAreaLength, MinRecordAreaAllowance);
}

void applyVersion1Defaults(AehBook& book, const QString& path) {
    TAEHheader& h = book.header;
    h.setShortString(H::TextField, H::TextFieldCapacity, {});
    h.setShortString(H::Company, H::PersonCapacity, {});
    h.setShortString(H::Copyright, H::PersonCapacity, {});
    h.setShortString(H::Author, H::PersonCapacity, {});
    h.setShortString(H::ExportPrefix, H::ExportPrefixCapacity, exportPrefixFromFileName(path));
    h.setInt32(H::FirstSubText, -1);
    h.setInt32(H::SecondSubText, -1);
    h.setInt32(H::PageTreeObject, 0);
    h.setInt32(H::CustomTreeObject, 0);
    h.setInt32(H::PageBackground, 0xC0C0C0);
    h.setInt32(H::PageTextColour, 0);
    h.setInt32(H::PageLinkColour, 0xFF0000);
    h.setInt32(H::PageThirdColour, 0x0000FF);
    h.setInt32(H::PagePicture, -1);
    h.setInt16(H::Language, 1033);
}

// Where an object's blocks lie in the file (absolute positions): only blocks that lie
// wholly inside it count.
struct BlockPlaces {
    bool hasContent = false;
    qint64 contentStart = 0;
    qint64 contentLength = 0;
    bool hasFieldBlock = false;
    qint64 fieldStart = 0;
    qint64 fieldLength = 0;
};

bool placeBlock(const AehBook& book, const BlockRef& block, qint64& start, qint64& length) {
    if (!block.present()) {
        return false;
    }
    start = book.contentBase + block.position;
    length = block.length;
    return start >= 0 && start < book.fileSize && block.length <= book.fileSize - start;
}

// A block the record names that cannot be read: it runs past the end of the file (a book
// cut short) or starts before the content area.
bool blockCut(const AehBook& book, const BlockRef& block) {
    qint64 start = 0;
    qint64 length = 0;
    return block.present() && !placeBlock(book, block, start, length);
}

// Counts an object (not a free slot) whose content or field block cannot be read.
template <typename Record>
bool blocksCut(const AehBook& book, int kind, const KindInfo& info, const Record& record) {
    return blockCut(book, detail::contentBlockIn(kind, info, record)) ||
           blockCut(book, detail::fieldBlockIn(info, record));
}

template <typename Record>
void countUnread(AehBook& book, int kind, const KindInfo& info, const Record& record) {
    if (blocksCut(book, kind, info, record)) {
        ++book.unreadObjects;
    }
}

BlockPlaces locateBlocks(const AehBook& book, const StoredObject& object) {
    BlockPlaces places;
    if (!object.freeSlot) {
        places.hasContent =
            placeBlock(book, contentBlock(object.kind, object.record), places.contentStart, places.contentLength);
        places.hasFieldBlock =
            placeBlock(book, fieldBlock(object.kind, object.record), places.fieldStart, places.fieldLength);
    }
    return places;
}

// Reads the blocks of one object, `read` (absolute position, length, out) taking the
// bytes; false when a loaded field block is malformed.
template <typename Read>
bool loadBlocks(const Read& read, const AehBook& book, StoredObject& object) {
    const BlockPlaces places = locateBlocks(book, object);
    if (kindInfo(object.kind).contentStaysInFile) {
        if (places.hasContent) {
            object.hasContent = true;
            object.filePosition = places.contentStart;
            object.fileLength = places.contentLength;
        }
    } else if (places.hasContent) {
        object.hasContent = read(places.contentStart, places.contentLength, object.content);
    }
    if (places.hasFieldBlock) {
        object.hasFieldBlock = read(places.fieldStart, places.fieldLength, object.fieldBlock);
    }
    return !object.hasFieldBlock || isWellFormedFieldBlock(object.fieldBlock);
}

// Fills `object` (new, or reused from the previous record) from the record bytes at
// `bytes` (min(record size, 668) of them): read over 0xFF, upgraded, free-slot flag; no
// blocks yet.
void readRecord(StoredObject& object, int kind, qint32 index, const TAEHkindEntry& entry, const char* bytes,
                qint64 count, qint32 bookVersion, const UniqueFileNames& names) {
    object.kind = kind;
    object.index = index;
    object.storedSize = entry.recordSize;
    object.hasContent = false;
    object.content.clear();
    object.filePosition = -1;
    object.fileLength = 0;
    object.hasFieldBlock = false;
    object.fieldBlock.clear();
    if (count < TAEHobjectRecord::Size) {
        object.record.fill(0xFF);
    }
    object.record.assign(bytes, count);
    upgradeRecord(kind, object.record, entry.recordSize, bookVersion, names);
    object.freeSlot = isFreeSlot(kind, object.record);
}

qint64 recordPosition(const AehBook& book, const TAEHkindEntry& entry, qint32 index) {
    return book.recordBase + entry.offset + qint64(index) * entry.recordSize;
}

// First free slot of a kind's list, or its end.
qsizetype firstFreeSlot(const QList<StoredObject>& list) {
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].freeSlot) {
            return i;
        }
    }
    return list.size();
}

void moveObject(AehBook& book, StoredObject moved, int toKind) {
    QList<StoredObject>& target = book.objects[static_cast<size_t>(toKind)];
    const ObjectId oldId = moved.id();
    const qsizetype slot = firstFreeSlot(target);
    moved.kind = toKind;
    moved.index = static_cast<qint32>(slot);
    moved.freeSlot = false;
    if (slot < target.size()) {
        target[slot] = moved;
    } else {
        target.append(moved);
    }
    book.renumberedFrom.append(oldId);
    book.renumberedTo.append(moved.id());
}

// The generation before `version`, as the 32-bit field wraps: any stored value is valid.
qint32 versionBefore(qint32 version) {
    return static_cast<qint32>(static_cast<quint32>(version) - 1u);
}

void renumberVersion1(AehBook& book) {
    const qint32 previousVersion = versionBefore(book.bookVersion());
    for (StoredObject object : book.objects[kindNumber(TOggettiHel::mappaClic)]) {
        object.record.setInt32(layout::image::OldIndex, object.index);
        object.record.setByte(layout::image::HasZones, 0);
        object.record.setInt32(layout::image::BookVersion, previousVersion);
        moveObject(book, object, kindNumber(TOggettiHel::immagine));
    }
    for (const StoredObject& object : book.objects[kindNumber(TOggettiHel::zipLink)]) {
        moveObject(book, object, kindNumber(TOggettiHel::genLink));
    }
    book.objects[kindNumber(TOggettiHel::mappaClic)].clear();
    book.objects[kindNumber(TOggettiHel::zipLink)].clear();
}

QByteArray lowerLatin1(const QByteArray& text) {
    return QString::fromLatin1(text).toLower().toLatin1();
}

// True when upgradeRecord may change a record of this kind stored at this size (some
// upgrades depend on the record's contents too). A record it cannot change reads the same
// from its stored bytes as from the upgraded copy.
bool upgradeMayChange(int kind, qint32 storedSize) {
    switch (static_cast<TOggettiHel>(kind)) {
        case TOggettiHel::testoHtml:
            return storedSize <= layout::page::OldRecordSizeLimit;
        case TOggettiHel::internetLink:
        case TOggettiHel::mappaClic:
        case TOggettiHel::multiMedia:
            return true;
        case TOggettiHel::zipLink:
        case TOggettiHel::genLink:
            return storedSize <= layout::file::OldRecordSizeLimit;
        case TOggettiHel::immagine:
            return storedSize <= layout::image::OldRecordSizeLimit;
        case TOggettiHel::tabellaHtml:
            return storedSize <= layout::table::OldRecordSizeLimit;
        case TOggettiHel::bottoneCGI:
            return storedSize < layout::button::OldRecordSizeLimit;
        default:
            return false;
    }
}

// True when reading the book may rename a file or an image (an upgrade that makes their
// names unique): then these are built at open, in order, each name checked against those
// before it.
bool renamesFiles(const AehBook& book) {
    for (int k = 0; k <= book.kindCount; ++k) {
        const TAEHkindEntry& entry = book.kinds[static_cast<size_t>(k)];
        if (kindInfo(k).contentStaysInFile && entry.count > 0 && upgradeMayChange(k, entry.recordSize)) {
            return true;
        }
    }
    return false;
}

// The largest header with its kind table and record-area length.
constexpr qint64 MaxHeaderEnd = layout::HeaderSize + qint64(layout::MaxKindCount + 1) * KindEntrySize + 4;

// Checks the records of a version-2 book in order, kind by kind and index by index, and
// hands each over (`take`) or leaves it (`leave`), as far as the bytes read so far allow:
// a record is taken up once it lies wholly inside them, and a field block is checked once
// it does (until then it waits in `pending_`), so each part of the book is checked while
// it is still fresh in the cache. Objects that are built (files and images an upgrade may
// rename, or every object without `leave`) wait until the whole book is in, since their
// blocks are handed out as slices of it.
class RecordWalk {
public:
    RecordWalk(const QByteArray& bytes, AehBook& book, const ObjectSink& take, const NameGenerator& names,
               LeftMarks* left)
        : bytes_(bytes),
          book_(book),
          take_(take),
          left_(left),
          names_(book, names),
          bookVersion_(book.bookVersion()),
          renaming_(renamesFiles(book)) {
        // At most one field block waits per record of a kind that has them.
        qint64 blocks = 0;
        for (int k = 0; k <= book.kindCount; ++k) {
            if (kindInfo(k).fieldPositionOffset >= 0) {
                blocks += book.kinds[static_cast<size_t>(k)].count;
            }
        }
        pending_.reserve(static_cast<size_t>(blocks));
    }

    // Goes on with what the first `available` bytes of the book hold; false at the first
    // damage found.
    bool advance(qint64 available);
    // True once every record and every field block was checked.
    bool done() const { return kind_ > book_.kindCount && pendingHead_ == pending_.size(); }

private:
    struct Pending {
        qint64 start;
        qint64 end;
    };

    enum class Step { Failed, Waiting, KindDone };

    void startKind();
    Step leaveInPlace(qint64 available);
    bool checkFieldBlock(const BlockRef& block, qint64 available);
    bool checkPending(qint64 available);

    const QByteArray& bytes_;
    AehBook& book_;
    const ObjectSink& take_;
    LeftMarks* const left_;
    const UniqueFileNames names_;
    const qint32 bookVersion_;
    const bool renaming_;

    int kind_ = 0;
    qint32 index_ = 0;
    bool kindStarted_ = false;
    const KindInfo* info_ = nullptr;
    qint64 readSize_ = 0;
    bool keep_ = false;
    bool build_ = false;
    bool inPlace_ = false;
    quint8* marks_ = nullptr;  // the kind's marks in `left_`
    StoredObject object_;

    std::vector<Pending> pending_;  // field blocks not wholly read yet
    size_t pendingHead_ = 0;        // those before it are checked
    bool pendingSorted_ = true;     // by end, from pendingHead_ on
};

void RecordWalk::startKind() {
    const TAEHkindEntry& entry = book_.kinds[static_cast<size_t>(kind_)];
    info_ = &kindInfo(kind_);
    readSize_ = qMin<qint64>(entry.recordSize, TAEHobjectRecord::Size);
    // Only the names of files and images are looked at again (unique file names).
    keep_ = info_->contentStaysInFile && (renaming_ || !left_);
    build_ = keep_ || !left_;
    // A record no upgrade changes is checked on its stored bytes, without a copy.
    inPlace_ = !build_ && !upgradeMayChange(kind_, entry.recordSize);
    if (keep_) {
        book_.objects[static_cast<size_t>(kind_)].reserve(entry.count);
    }
    marks_ = nullptr;
    if (!build_ && entry.count > 0) {
        std::vector<quint8>& marks = (*left_)[static_cast<size_t>(kind_)];
        marks.assign(static_cast<size_t>(entry.count), NotLeft);
        marks_ = marks.data();
    }
    kindStarted_ = true;
}

bool RecordWalk::advance(qint64 available) {
    const bool whole = available >= book_.fileSize;
    const auto slices = [this](qint64 position, qint64 length, QByteArray& out) {
        out = sharedSlice(bytes_, position, length);
        return true;
    };
    while (kind_ <= book_.kindCount) {
        if (!kindStarted_) {
            startKind();
        }
        if (inPlace_) {
            const Step step = leaveInPlace(available);
            if (step == Step::Failed) {
                return false;
            }
            if (step == Step::Waiting) {
                return checkPending(available);
            }
        }
        const TAEHkindEntry& entry = book_.kinds[static_cast<size_t>(kind_)];
        for (; index_ < entry.count; ++index_) {
            // The header checks put every record of the table inside the file.
            const qint64 position = recordPosition(book_, entry, index_);
            if (position < 0 || position + readSize_ > book_.fileSize) {
                return false;
            }
            if (position + readSize_ > available || (build_ && !whole)) {
                return checkPending(available);
            }
            readRecord(object_, kind_, index_, entry, bytes_.constData() + position, readSize_, bookVersion_, names_);
            if (!object_.freeSlot) {
                countUnread(book_, kind_, *info_, object_.record);
            }
            if (!build_) {
                if (!object_.freeSlot && !checkFieldBlock(fieldBlock(kind_, object_.record), available)) {
                    return false;
                }
                marks_[index_] = object_.freeSlot ? LeftFree : Left;
                continue;
            }
            if (!loadBlocks(slices, book_, object_)) {
                return false;
            }
            if (keep_) {
                book_.objects[static_cast<size_t>(kind_)].append(object_);
            }
            if (!take_(object_)) {
                return false;
            }
        }
        ++kind_;
        index_ = 0;
        kindStarted_ = false;
    }
    return checkPending(available);
}

// The records of the current kind that no upgrade changes, checked on their stored bytes
// from index_ on, as far as `available` reaches. What the loop reads is kept in locals:
// its byte stores (the marks) may alias anything, and would make every member be read
// again for each record.
RecordWalk::Step RecordWalk::leaveInPlace(qint64 available) {
    const TAEHkindEntry entry = book_.kinds[static_cast<size_t>(kind_)];
    const KindInfo info = *info_;
    const qint64 readSize = readSize_;
    const qint64 fileSize = book_.fileSize;
    const char* const data = bytes_.constData();
    quint8* const marks = marks_;
    const AehBook& book = book_;
    const int kind = kind_;
    const bool hasBlocks = info.contentLengthField != LengthField::None || info.fieldPositionOffset >= 0;
    qint64 unread = 0;
    qint32 index = index_;
    qint64 position = recordPosition(book_, entry, index);
    Step step = Step::KindDone;
    for (; index < entry.count; ++index, position += entry.recordSize) {
        // The header checks put every record of the table inside the file.
        if (position < 0 || position + readSize > fileSize) {
            step = Step::Failed;
            break;
        }
        if (position + readSize > available) {
            step = Step::Waiting;
            break;
        }
        const StoredRecordView view(data + position, readSize);
        const bool freeSlot = isFreeSlot(info, view);
        if (!freeSlot && !checkFieldBlock(fieldBlock(info, view), available)) {
            step = Step::Failed;
            break;
        }
        if (!freeSlot && hasBlocks && blocksCut(book, kind, info, view)) {
            ++unread;
        }
        marks[index] = freeSlot ? LeftFree : Left;
    }
    index_ = index;
    book_.unreadObjects += unread;
    return step;
}

// The field-block check of loadBlocks, without taking the block: now when the block was
// read whole, otherwise once it is.
inline bool RecordWalk::checkFieldBlock(const BlockRef& block, qint64 available) {
    qint64 start = 0;
    qint64 length = 0;
    if (!placeBlock(book_, block, start, length)) {
        return true;  // no block, or one outside the file: read as none
    }
    const qint64 end = start + length;
    if (end <= available) {
        return isWellFormedFieldBlock(QByteArrayView(bytes_.constData() + start, length));
    }
    if (pendingHead_ < pending_.size() && end < pending_.back().end) {
        pendingSorted_ = false;
    }
    pending_.push_back({start, end});
    return true;
}

bool RecordWalk::checkPending(qint64 available) {
    if (!pendingSorted_) {
        std::sort(pending_.begin() + static_cast<std::ptrdiff_t>(pendingHead_), pending_.end(),
                  [](const Pending& a, const Pending& b) { return a.end < b.end; });
        pendingSorted_ = true;
    }
    for (; pendingHead_ < pending_.size() && pending_[pendingHead_].end <= available; ++pendingHead_) {
        const Pending& block = pending_[pendingHead_];
        if (!isWellFormedFieldBlock(QByteArrayView(bytes_.constData() + block.start, block.end - block.start))) {
            return false;
        }
    }
    if (pendingHead_ == pending_.size()) {
        pending_.clear();
        pendingHead_ = 0;
    }
    return true;
}

// A version-1 book is read whole and renumbered, then handed over.
ReadStatus handOverVersion1(QIODevice& device, const QString& path, AehBook& book, const ObjectSink& take,
                            const NameGenerator& names) {
    const ReadStatus status = readEbook(device, path, book, names);
    if (status != ReadStatus::Ok) {
        return status;
    }
    for (QList<StoredObject>& list : book.objects) {
        for (StoredObject& object : list) {
            if (!take(object)) {
                return ReadStatus::Failed;
            }
        }
        list.clear();
    }
    return ReadStatus::Ok;
}

}  // namespace

NameGenerator randomNameGenerator() {
    return [] { return QRandomGenerator::global()->generate(); };
}

qint32 AehBook::bookVersion() const {
    return header.int32At(H::BookVersion);
}

bool ResolveStoredPlace(const QList<ObjectId>& from, const QList<ObjectId>& to, int& kind, qint64& index) {
    if (index < 0 || index > MaxObjectIndex) {
        return false;
    }
    if (kind == kindNumber(TOggettiHel::zipLink) || kind == kindNumber(TOggettiHel::mappaClic)) {
        const qsizetype at = from.indexOf(makeObjectId(kind, static_cast<qint32>(index)));
        if (at >= 0) {
            kind = idKindByte(to[at]);
            index = idIndex(to[at]);
        }
    }
    return kind >= 0 && kind < FirstUnreachableKind;
}

const StoredObject* AehBook::object(int kind, qint64 index) const {
    if (!ResolveStoredPlace(renumberedFrom, renumberedTo, kind, index)) {
        return nullptr;
    }
    const QList<StoredObject>& list = objects[static_cast<size_t>(kind)];
    return index < list.size() ? &list[index] : nullptr;
}

TAEHobjectRecord recordFromBytes(const QByteArray& bytes) {
    TAEHobjectRecord record;
    record.assign(bytes.constData(), bytes.size());
    return record;
}

QByteArray fileNamePart(const QByteArray& path) {
    const qsizetype cut = qMax(path.lastIndexOf('\\'), path.lastIndexOf('/'));
    return path.mid(cut + 1);
}

QByteArray exportPrefixFromFileName(const QString& path) {
    const QByteArray name = fileNamePart(QFile::encodeName(path));
    QByteArray prefix = lowerLatin1(UnderscoreUnsafeChars(name).left(8));
    const qsizetype dot = prefix.indexOf('.');
    if (dot >= 0) {
        prefix.truncate(dot);
    }
    return prefix.left(layout::header::ExportPrefixCapacity);
}

bool UniqueFileNames::taken(const QByteArray& name) const {
    struct Source {
        TOggettiHel kind;
        int offset;
        int capacity;
    };
    static constexpr Source Sources[] = {
        {TOggettiHel::genLink, layout::file::Title, layout::file::TitleCapacity},
        {TOggettiHel::zipLink, layout::file::Title, layout::file::TitleCapacity},
        {TOggettiHel::immagine, layout::image::FileName, layout::image::FileNameCapacity},
        {TOggettiHel::mappaClic, layout::image::FileName, layout::image::FileNameCapacity},
    };
    for (const Source& source : Sources) {
        for (const StoredObject& object : book_.objects[static_cast<size_t>(kindNumber(source.kind))]) {
            if (object.record.shortString(source.offset, source.capacity).compare(name, Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    return false;
}

QByteArray UniqueFileNames::make(const QByteArray& storedName) const {
    QByteArray name = fileNamePart(storedName);
    const qsizetype dot = name.lastIndexOf('.');
    const QByteArray extension = dot >= 0 ? name.mid(dot) : QByteArray();
    for (int attempt = 0; attempt < MaxNameAttempts && taken(name); ++attempt) {
        name = "ed" + HexDigits(names_(), 6) + extension;
    }
    return name;
}

void upgradeRecord(int kind, TAEHobjectRecord& record, qint32 storedSize, qint32 bookVersion,
                   const UniqueFileNames& names) {
    // The record sizes that are upgraded are named in one place.
    if (!upgradeMayChange(kind, storedSize)) {
        return;
    }
    const qint32 previousVersion = versionBefore(bookVersion);
    auto uniqueName = [&](int offset, int capacity) {
        record.setShortString(offset, capacity, names.make(record.shortString(offset, capacity)));
    };
    switch (static_cast<TOggettiHel>(kind)) {
        case TOggettiHel::testoHtml:
            record.setInt16(layout::page::Language, 1033);
            record.setByte(layout::page::TextFormat, 1);
            record.setByte(layout::page::Protection, 0);
            record.setInt32(layout::page::BookVersion, previousVersion);
            record.setByte(layout::page::Flag200, 0);
            record.setInt16(layout::page::Delay, 5);
            record.setInt32(layout::page::FollowOnObject, -1);
            record.setInt32(layout::page::NextSlide, -1);
            record.setInt32(layout::page::FirstSubText, -1);
            record.setInt32(layout::page::SecondSubText, -1);
            break;
        case TOggettiHel::internetLink: {
            const quint8 subtype = record.byteAt(layout::common::Subtype);
            if (subtype < 5 || subtype > 8) {
                const QByteArray target =
                    record.shortString(layout::linkTarget::Title, layout::linkTarget::TitleCapacity);
                if (target.startsWith("vexo:")) {
                    record.setByte(layout::common::Subtype, 6);
                } else if (target.startsWith("http:")) {
                    record.setByte(layout::common::Subtype, 7);
                } else if (target.startsWith("mailto:")) {
                    record.setByte(layout::common::Subtype, 8);
                }
            }
            break;
        }
        case TOggettiHel::zipLink:
        case TOggettiHel::genLink:
            record.setInt32(layout::file::BookVersion, previousVersion);
            uniqueName(layout::file::Title, layout::file::TitleCapacity);
            break;
        case TOggettiHel::immagine:
            uniqueName(layout::image::FileName, layout::image::FileNameCapacity);
            record.setInt32(layout::image::OldIndex, -1);
            record.setByte(layout::image::HasZones, 0);
            record.setInt32(layout::image::BookVersion, previousVersion);
            break;
        case TOggettiHel::mappaClic:
            uniqueName(layout::image::FileName, layout::image::FileNameCapacity);
            break;
        case TOggettiHel::tabellaHtml: {
            record.setByte(layout::table::CellSpacing, 1);
            record.setInt16(layout::table::FixedWidth, 300);
            record.fillRange(layout::table::ColumnModes, layout::table::MaxColumns, 0);
            quint8 widths[layout::table::OldColumnWidthBytes];
            for (int i = 0; i < layout::table::OldColumnWidthBytes; ++i) {
                widths[i] = record.byteAt(layout::table::ColumnWidths + i);
            }
            for (int i = 0; i < layout::table::OldColumnWidthBytes; ++i) {
                record.setInt16(layout::table::ColumnWidths + 2 * i, widths[i]);
            }
            record.setByte(layout::table::WidthInPercent, 1);
            break;
        }
        case TOggettiHel::bottoneCGI:
            record.setInt16(layout::button::Reserved186, -1);
            break;
        case TOggettiHel::multiMedia: {
            const quint8 subtype = record.byteAt(layout::common::Subtype);
            const qint32 file = record.int32At(layout::multimedia::File);
            if (subtype != 5 && subtype != 6 && file != -1) {
                record.setInt32(layout::multimedia::File, file | 0x03000000);
            }
            break;
        }
        default:
            break;
    }
}

ReadStatus readHeader(QIODevice& file, const QString& path, AehBook& book) {
    book = AehBook{};
    book.fileSize = file.size();
    if (book.fileSize == 0) {
        return ReadStatus::EmptyFile;
    }
    QByteArray bytes;
    if (book.fileSize < layout::HeaderSize || !readExactly(file, 0, layout::HeaderSize, bytes)) {
        return ReadStatus::Failed;
    }
    book.header.assign(bytes.constData(), bytes.size());
    if (bytes.left(4).toUpper() != "ORVO") {
        ShowInformation(QStringLiteral("Unrecognized format."));
        return ReadStatus::Failed;
    }
    book.kindCount = book.header.byteAt(H::KindCount);
    const qint16 version = book.header.int16At(H::FormatVersion);
    if (version == 1) {
        if (book.kindCount < 8) {
            ShowInformation(tooOldText());
            return ReadStatus::Failed;
        }
        book.formatVersion = 1;
    } else if (version > 2) {
        ShowError(unsupportedText());
        return ReadStatus::Failed;
    }
    if (book.kindCount > layout::MaxKindCount) {
        ShowInformation(unsupportedText());
        return ReadStatus::Failed;
    }

    const int entries = book.kindCount + 1;
    if (!readExactly(file, layout::HeaderSize, qint64(entries) * KindEntrySize + 4, bytes)) {
        return ReadStatus::Failed;
    }
    for (int k = 0; k < entries; ++k) {
        const char* entry = bytes.constData() + k * KindEntrySize;
        book.kinds[static_cast<size_t>(k)] = {qFromLittleEndian<qint32>(entry), qFromLittleEndian<qint32>(entry + 4),
                                              qFromLittleEndian<qint32>(entry + 8)};
    }
    book.recordAreaLength = qFromLittleEndian<qint32>(bytes.constData() + entries * KindEntrySize);
    book.recordBase = layout::HeaderSize + qint64(entries) * KindEntrySize + 4;
    book.contentBase = book.recordBase + book.recordAreaLength;
    if (book.recordAreaLength < 0 || book.contentBase > book.fileSize || !kindTableIsSound(book)) {
        return ReadStatus::Failed;
    }
    if (book.formatVersion == 1) {
        applyVersion1Defaults(book, path);
    }
    return ReadStatus::Ok;
}

ReadStatus readEbook(QIODevice& file, const QString& path, AehBook& book, const NameGenerator& names) {
    const ReadStatus header = readHeader(file, path, book);
    if (header != ReadStatus::Ok) {
        return header;
    }
    const UniqueFileNames uniqueNames(book, names);
    const qint32 bookVersion = book.bookVersion();
    const auto fromDevice = [&file](qint64 position, qint64 length, QByteArray& out) {
        return readExactly(file, position, length, out);
    };
    for (int k = 0; k <= book.kindCount; ++k) {
        const TAEHkindEntry& entry = book.kinds[static_cast<size_t>(k)];
        QList<StoredObject>& list = book.objects[static_cast<size_t>(k)];
        list.reserve(entry.count);
        const qint64 readSize = qMin<qint64>(entry.recordSize, TAEHobjectRecord::Size);
        for (qint32 i = 0; i < entry.count; ++i) {
            QByteArray bytes;
            if (!readExactly(file, recordPosition(book, entry, i), readSize, bytes)) {
                return ReadStatus::Failed;
            }
            StoredObject object;
            readRecord(object, k, i, entry, bytes.constData(), bytes.size(), bookVersion, uniqueNames);
            if (!object.freeSlot) {
                countUnread(book, k, kindInfo(k), object.record);
            }
            if (!loadBlocks(fromDevice, book, object)) {
                return ReadStatus::Failed;
            }
            list.append(std::move(object));
        }
    }
    if (book.formatVersion == 1) {
        renumberVersion1(book);
    }
    return ReadStatus::Ok;
}

ReadStatus readEbookObjects(const QByteArray& bytes, const QString& path, AehBook& book, const ObjectSink& take,
                            const NameGenerator& names, LeftMarks* left) {
    QByteArray whole = bytes;
    QBuffer buffer(&whole);
    buffer.open(QIODevice::ReadOnly);
    const ReadStatus header = readHeader(buffer, path, book);
    if (header != ReadStatus::Ok) {
        return header;
    }
    if (book.formatVersion == 1) {
        return handOverVersion1(buffer, path, book, take, names);
    }
    RecordWalk walk(bytes, book, take, names, left);
    return walk.advance(bytes.size()) && walk.done() ? ReadStatus::Ok : ReadStatus::Failed;
}

ReadStatus readEbookFile(QIODevice& file, const QString& path, QByteArray& bytes, AehBook& book, const ObjectSink& take,
                         const NameGenerator& names, LeftMarks* left, qint64 pieceSize) {
    const qint64 size = qMax<qint64>(file.size(), 0);
    bytes = QByteArray(size, Qt::Uninitialized);
    // Written through this pointer only: no part of the buffer is handed out before the
    // whole file is in it.
    char* const out = bytes.data();
    qint64 available = 0;
    const auto readUpTo = [&](qint64 end) {
        while (available < end) {
            const qint64 got = file.read(out + available, end - available);
            if (got <= 0) {
                return false;  // the file ended early (it shrank) or could not be read
            }
            available += got;
        }
        return true;
    };
    const qint64 piece = pieceSize > 0 ? pieceSize : qMax<qint64>(size, 1);
    // The first piece holds the header and the largest kind table.
    if (!readUpTo(qMin(size, qMax(piece, MaxHeaderEnd)))) {
        return ReadStatus::Failed;
    }
    {
        QBuffer buffer;
        buffer.setData(QByteArray::fromRawData(out, size));
        buffer.open(QIODevice::ReadOnly);
        const ReadStatus header = readHeader(buffer, path, book);
        if (header != ReadStatus::Ok) {
            return header;
        }
    }
    if (book.formatVersion == 1) {
        // The renumbering needs every object at once.
        if (!readUpTo(size)) {
            return ReadStatus::Failed;
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return handOverVersion1(buffer, path, book, take, names);
    }
    RecordWalk walk(bytes, book, take, names, left);
    for (;;) {
        if (!walk.advance(available)) {
            return ReadStatus::Failed;
        }
        if (available == size) {
            break;
        }
        if (!readUpTo(qMin(size, available + piece))) {
            return ReadStatus::Failed;
        }
    }
    return walk.done() ? ReadStatus::Ok : ReadStatus::Failed;
}

bool readStoredObject(const QByteArray& bytes, const AehBook& book, int kind, qint32 index, StoredObject& object) {
    // Files and images are left only when no upgrade renames them.
    if (book.formatVersion != 2 || kind < 0 || kind > book.kindCount ||
        (kindInfo(kind).contentStaysInFile && renamesFiles(book)) || book.fileSize != bytes.size()) {
        return false;
    }
    const TAEHkindEntry& entry = book.kinds[static_cast<size_t>(kind)];
    const qint64 readSize = qMin<qint64>(entry.recordSize, TAEHobjectRecord::Size);
    const qint64 position = recordPosition(book, entry, index);
    if (index < 0 || index >= entry.count || position < 0 || position + readSize > book.fileSize) {
        return false;
    }
    const UniqueFileNames noRenaming(book, {});
    readRecord(object, kind, index, entry, bytes.constData() + position, readSize, book.bookVersion(), noRenaming);
    const auto slices = [&bytes](qint64 start, qint64 length, QByteArray& out) {
        out = sharedSlice(bytes, start, length);
        return true;
    };
    return loadBlocks(slices, book, object);
}

ReadStatus loadEbookFile(const QString& path, AehBook& book, const NameGenerator& names) {
    QFile file(path);
    ReadStatus status = ReadStatus::Failed;
    if (file.open(QIODevice::ReadOnly)) {
        status = readEbook(file, path, book, names);
    }
    if (status == ReadStatus::Failed) {
        book = AehBook{};
        ShowInformation(QStringLiteral("Error reading file: ") + path);
    }
    return status;
}

QByteArray readFileContent(QIODevice& file, const StoredObject& object) {
    QByteArray bytes;
    if (!object.hasContent || object.filePosition < 0 || object.fileLength > file.size() - object.filePosition ||
        !readExactly(file, object.filePosition, object.fileLength, bytes)) {
        return {};
    }
    return bytes;
}

}  // namespace engine
