#pragma once
// Reading an ".aeh" book: the header and its checks, the kind table, every object record
// (upgraded when an older writer stored it), the blocks kept in memory, and the
// renumbering of version-1 books. The document set builds its objects from the result.
//
// Every size, offset and count read from the file is checked against the file's length
// before it is used: a damaged book fails to open, it never makes the reader read out of
// bounds or allocate what the file does not hold.

#include "reader/engine/format/kind_info.h"
#include "reader/engine/format/object_id.h"
#include "reader/engine/format/record.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <vector>

namespace engine {

// The random part of a unique file name: the low 24 bits of each answer become six
// lower-case hexadecimal digits. Tests pass a repeatable generator.
using NameGenerator = std::function<quint32()>;
NameGenerator randomNameGenerator();

// One object as stored in the book.
struct StoredObject {
    int kind = 0;
    qint32 index = 0;
    qint32 storedSize = 0;    // the kind's record size in the file
    TAEHobjectRecord record;  // read over 0xFF, then upgraded
    bool freeSlot = false;
    bool hasContent = false;
    QByteArray content;        // contents copied into memory (every kind but 2, 3, 5, 6)
    qint64 filePosition = -1;  // kinds 2, 3, 5, 6: absolute position of the content left in the file
    qint64 fileLength = 0;
    bool hasFieldBlock = false;
    QByteArray fieldBlock;

    ObjectId id() const { return makeObjectId(kind, index); }
};

struct AehBook {
    TAEHheader header;
    int kindCount = 0;      // n: kinds 0..n are stored
    int formatVersion = 2;  // 1 or 2 (any other stored value reads as 2)
    std::array<TAEHkindEntry, KindCount> kinds{};
    qint64 recordAreaLength = 0;
    qint64 recordBase = 0;
    qint64 contentBase = 0;
    qint64 fileSize = 0;
    // Objects (free slots aside) that name a content or field block the file does not
    // hold, as a book cut short does: they load without it.
    qint64 unreadObjects = 0;
    std::array<QList<StoredObject>, KindCount> objects;
    // Version-1 books: the ids of moved objects before and after the renumbering.
    QList<ObjectId> renumberedFrom;
    QList<ObjectId> renumberedTo;

    qint32 bookVersion() const;
    // The object of that kind and index; kinds 2 and 6 are looked up through the
    // renumbering first. Nothing for a kind of 25 or more or an index out of range.
    const StoredObject* object(int kind, qint64 index) const;
    const StoredObject* objectById(ObjectId id) const { return object(idKindByte(id), idIndex(id)); }
};

// Where a look-up of (kind, index) lands: an id of kind 2 or 6 that the version-1
// renumbering moved (`from` -> `to`) goes to its new kind and index. False when no object
// can be there (an index out of range, a kind of 25 or more).
bool ResolveStoredPlace(const QList<ObjectId>& from, const QList<ObjectId>& to, int& kind, qint64& index);

enum class ReadStatus {
    Ok,
    EmptyFile,  // zero bytes: the caller makes a new book
    Failed,
};

// Reads and checks the header and the kind table; a failed check shows its message
// ("Unrecognized format.", "Unsupported file.", the message for files older than 0.98)
// except for a file shorter than a header and a damaged kind table, which fail silently.
ReadStatus readHeader(QIODevice& file, const QString& path, AehBook& book);
// Reads the whole book from an open device.
ReadStatus readEbook(QIODevice& file, const QString& path, AehBook& book,
                     const NameGenerator& names = randomNameGenerator());
// Reads a whole book held in memory (the file read once) and hands each object to
// `take`, kind by kind and index by index, instead of keeping it: afterwards
// `book.objects` holds only the files and images (kinds 2, 3, 5, 6, whose contents stay
// in the file), and only for a version-2 book. The blocks handed over share the buffer of
// `bytes` (see byte_slice.h). `take` may move the blocks out; answering false stops the
// reading with Failed. A version-1 book is read whole and renumbered first, then handed
// over.
//
// With `left`, the objects of a version-2 book are checked as closely as they are when
// read (record, free-slot mark, blocks inside the file, field block well-formed) but not
// built: the list of their kind in `left` gets one mark per stored index (Left, or
// LeftFree for a free slot; NotLeft for one built and handed over), and
// readStoredObject builds one when it is needed. Files and images are still built and
// handed over (and kept in `book.objects`) when an upgrade of their records may rename
// them, since each name is then made unique among those before it.
enum LeftMark : quint8 { NotLeft = 0, Left = 1, LeftFree = 2 };
using LeftMarks = std::array<std::vector<quint8>, KindCount>;
using ObjectSink = std::function<bool(StoredObject&)>;
ReadStatus readEbookObjects(const QByteArray& bytes, const QString& path, AehBook& book, const ObjectSink& take,
                            const NameGenerator& names = randomNameGenerator(), LeftMarks* left = nullptr);
// Reads a whole book from an open file into `bytes` and hands its objects over as
// readEbookObjects does. With a `pieceSize` above 0 the file is read in pieces of that
// size (the first holds at least the header and kind table) and each record and field
// block is checked as soon as the piece that completes it is in; 0 reads the whole file
// at once and then checks it. One read was the fastest on the benchmark book: each read
// costs a system call, and lines the kernel has just copied were no cheaper to check than
// the same lines after the whole copy. `bytes` is sized to the file when the reading
// starts: a file that grows meanwhile is read to that size, one that ends early (it
// shrank) fails. Objects built at open (see `left` above) are built once the whole file
// is in, and a version-1 book is read whole first.
ReadStatus readEbookFile(QIODevice& file, const QString& path, QByteArray& bytes, AehBook& book, const ObjectSink& take,
                         const NameGenerator& names = randomNameGenerator(), LeftMarks* left = nullptr,
                         qint64 pieceSize = 0);
// Builds one object that readEbookObjects left in `bytes` (the same buffer, the `book` it
// filled): record read and upgraded, blocks as slices of `bytes`. False for an object it
// did not leave (a file or an image it built, a version-1 book, a kind or index not
// stored).
bool readStoredObject(const QByteArray& bytes, const AehBook& book, int kind, qint32 index, StoredObject& object);
// Opens the file and reads it; on failure shows "Error reading file: " and the path.
ReadStatus loadEbookFile(const QString& path, AehBook& book, const NameGenerator& names = randomNameGenerator());
// The bytes of a content left in the file; empty when it cannot be read.
QByteArray readFileContent(QIODevice& file, const StoredObject& object);

// Reads one record: the buffer is filled with 0xFF, then min(size, 668) bytes are
// copied from `bytes`.
TAEHobjectRecord recordFromBytes(const QByteArray& bytes);

// The file-name part of a stored path (after the last "\" or "/").
QByteArray fileNamePart(const QByteArray& path);
// The export prefix of a version-1 book (or of a new book) made from its file name.
QByteArray exportPrefixFromFileName(const QString& path);

// Makes stored file names unique among the files and images already loaded.
class UniqueFileNames {
public:
    UniqueFileNames(const AehBook& book, NameGenerator names) : book_(book), names_(std::move(names)) {}
    // The file-name part of `name`, replaced by "ed" + six random hexadecimal digits +
    // its extension while a loaded object of kind 3, 2, 5 or 6 carries it already.
    QByteArray make(const QByteArray& name) const;

private:
    bool taken(const QByteArray& name) const;
    const AehBook& book_;
    NameGenerator names_;
};

// Brings a record stored by an older writer up to the current layout.
void upgradeRecord(int kind, TAEHobjectRecord& record, qint32 storedSize, qint32 bookVersion,
                   const UniqueFileNames& names);

}  // namespace engine
