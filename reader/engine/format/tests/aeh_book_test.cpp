/*
 * Checks how books are read, refused and upgraded, by building small ones from a BookPlan, often
 * patching bytes at known offsets, and reading the result. A book can go through four routes: a
 * device (readEbook), memory (readEbookObjects), a file in pieces (readEbookFile) and a path
 * (loadEbookFile), and several tests demand equal results from two of them. The device route keeps
 * the objects in the book, while the memory and piecewise routes hand them to a callback. Dialogs
 * are scripted, so an expected box has to be announced before the reading that opens it.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/format/aeh_book.h"
#include "reader/engine/format/field_block.h"
#include "reader/engine/format/layout.h"
#include "tools/aehbuild/aehbuild.h"

#include <QBuffer>
#include <QFile>
#include <QtEndian>

#include <limits>

#include <gtest/gtest.h>

namespace engine {
namespace {

namespace L = layout;
using aehbuild::BookPlan;
using aehbuild::ObjectPlan;
using aehbuild::Patch;
using platform::dialogs::Kind;

ObjectPlan object(int kind, std::optional<QByteArray> title = std::nullopt) {
    ObjectPlan plan;
    plan.kind = kind;
    plan.title = std::move(title);
    return plan;
}

// QBuffer needs a non-const array, hence the copy. The fixed path matters: the version 1 test
// expects the export prefix my_book, made from My Book.aeh. Tests that check replaced names pass
// their own generator instead of the random one.
ReadStatus readBytes(const QByteArray& bytes, AehBook& book, const NameGenerator& names = randomNameGenerator()) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return readEbook(buffer, QStringLiteral("c:\\books\\My Book.aeh"), book, names);
}

// The QFile closes on return, so the bytes are written out before the caller opens the path. A
// second call with the same name replaces the earlier file.
QString writeFile(const QString& name, const QByteArray& bytes) {
    const QString path = testsupport::scratchDir() + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

// Overwrites four bytes at an absolute position, which the caller must keep inside the array.
// data() detaches a shared array first, so patching a copy leaves the built book as it was.
void putInt32(QByteArray& bytes, qint64 at, qint32 value) {
    qToLittleEndian(value, bytes.data() + at);
}
void putInt16(QByteArray& bytes, qint64 at, qint16 value) {
    qToLittleEndian(value, bytes.data() + at);
}

// The objects handed over by two readings, in order, field by field.
void expectSameObjects(const QList<StoredObject>& got, const QList<StoredObject>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (qsizetype i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        const StoredObject& g = got[i];
        const StoredObject& e = expected[i];
        EXPECT_EQ(g.id(), e.id());
        EXPECT_EQ(g.record, e.record);
        EXPECT_EQ(g.freeSlot, e.freeSlot);
        EXPECT_EQ(g.hasContent, e.hasContent);
        EXPECT_EQ(g.content, e.content);
        EXPECT_EQ(g.filePosition, e.filePosition);
        EXPECT_EQ(g.fileLength, e.fileLength);
        EXPECT_EQ(g.hasFieldBlock, e.hasFieldBlock);
        EXPECT_EQ(g.fieldBlock, e.fieldBlock);
    }
}

// A book with one object of every kind that holds objects, each with what its kind keeps.
BookPlan everyKind() {
    BookPlan plan;
    plan.completeStyles = false;  // one object of each kind, one style among them
    plan.title = "Every kind";
    plan.summaryPage = 0;
    plan.coverPage = 0;
    // kindInfo decides what an object gets: a negative offset or LengthField::None means the kind
    // has no place for that part. The strings contain the kind, such as T3, so the read-back test
    // can rebuild them.
    for (int kind = 0; kind < FirstUnreachableKind; ++kind) {
        ObjectPlan o = object(kind);
        const KindInfo& info = kindInfo(kind);
        if (info.titleOffset >= 0) {
            o.title = QByteArray("T") + QByteArray::number(kind);
        }
        if (info.contentLengthField != LengthField::None) {
            o.content = QByteArray("content of ") + kindName(kind);
        }
        if (info.fieldPositionOffset >= 0) {
            o.fields = {{"name", QByteArray("f") + QByteArray::number(kind)}};
            o.fieldLead = "lead";
        }
        plan.objects.append(o);
    }
    return plan;
}

TEST(AehBookTest, ABuiltBookReadsBackWithEveryKind) {
    const aehbuild::Built built = aehbuild::build(everyKind());
    AehBook book;
    ASSERT_EQ(readBytes(built.bytes, book), ReadStatus::Ok);
    EXPECT_EQ(book.header.shortString(L::header::Title, L::header::TitleCapacity), "Every kind");
    EXPECT_EQ(book.kindCount, 26);
    EXPECT_EQ(book.formatVersion, 2);
    EXPECT_EQ(book.recordBase, 1994 + 12 * 26);

    QByteArray file = built.bytes;
    // Some kinds keep only the place of their content, so readFileContent needs a device over the
    // same bytes; the one inside the readBytes helper is gone by now.
    QBuffer device(&file);
    device.open(QIODevice::ReadOnly);
    for (int kind = 0; kind < FirstUnreachableKind; ++kind) {
        SCOPED_TRACE(kindName(kind));
        ASSERT_EQ(book.objects[static_cast<size_t>(kind)].size(), 1);
        const StoredObject* stored = book.objectById(makeObjectId(kind, 0));
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->kind, kind);
        const KindInfo& info = kindInfo(kind);
        if (info.titleOffset >= 0 && kind != 4) {
            EXPECT_EQ(storedTitle(kind, stored->record), QByteArray("T") + QByteArray::number(kind));
        }
        if (info.contentLengthField != LengthField::None) {
            ASSERT_TRUE(stored->hasContent);
            const QByteArray content = info.contentStaysInFile ? readFileContent(device, *stored) : stored->content;
            EXPECT_EQ(content, QByteArray("content of ") + kindName(kind));
            EXPECT_EQ(stored->content.isEmpty(), info.contentStaysInFile) << "contents of 2, 3, 5, 6 stay in the file";
        }
        if (info.fieldPositionOffset >= 0) {
            ASSERT_TRUE(stored->hasFieldBlock);
            EXPECT_EQ(getField(stored->fieldBlock, "NAME"), QByteArray("f") + QByteArray::number(kind));
        }
    }
    EXPECT_EQ(book.object(25, 0), nullptr);
    // Kind 0 holds one object, so index 1 lies just past its list; like a negative index it must
    // give null.
    EXPECT_EQ(book.object(0, 1), nullptr);
    EXPECT_EQ(book.object(0, -1), nullptr);
}

TEST(AehBookTest, HeaderChecksAndTheirMessages) {
    // One altered header: change patches a sound book, box is the dialog that must appear, or
    // empty where none is expected, and text is matched as the start of its message.
    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
        ReadStatus expected;
        std::optional<Kind> box;
        const char* text;
    };
    const auto header16 = [](int at, qint16 v) { return [=](QByteArray& b) { putInt16(b, at, v); }; };
    // An empty file has a status of its own, while 1 or 1977 bytes fail without a box. Versions 0
    // and -3 still open, and 3 is refused with an error box; a kind count of 27 gives the same
    // text in an information box.
    const Case cases[] = {
        {"empty file", [](QByteArray& b) { b.clear(); }, ReadStatus::EmptyFile, {}, ""},
        {"1977 bytes", [](QByteArray& b) { b.truncate(1977); }, ReadStatus::Failed, {}, ""},
        {"1 byte", [](QByteArray& b) { b.truncate(1); }, ReadStatus::Failed, {}, ""},
        {"lower-case magic", [](QByteArray& b) { b.replace(0, 4, "orvo"); }, ReadStatus::Ok, {}, ""},
        {"bad magic", [](QByteArray& b) { b.replace(0, 4, "OVRO"); }, ReadStatus::Failed, Kind::Information,
         "Unrecognized format."},
        {"version 0", header16(L::header::FormatVersion, 0), ReadStatus::Ok, {}, ""},
        {"version -3", header16(L::header::FormatVersion, -3), ReadStatus::Ok, {}, ""},
        {"version 3", header16(L::header::FormatVersion, 3), ReadStatus::Failed, Kind::Error,
         "Unsupported file.\nPlease look for a newer release"},
        {"kind count 27", [](QByteArray& b) { b[L::header::KindCount] = 27; }, ReadStatus::Failed, Kind::Information,
         "Unsupported file.\nPlease look for a newer release"},
    };
    const QByteArray sound = aehbuild::build(everyKind()).bytes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = sound;
        c.change(bytes);
        testsupport::ScriptedDialogs dialogs;
        if (c.box) {
            dialogs.expect(*c.box);
        }
        AehBook book;
        EXPECT_EQ(readBytes(bytes, book), c.expected);
        if (c.box) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_TRUE(dialogs.seen()[0].text.startsWith(QLatin1String(c.text)))
                << dialogs.seen()[0].text.toStdString();
        }
    }
}

TEST(AehBookTest, KindCountTwentySixLoadsTwentySevenKinds) {
    // The stored kind count is the number of the last kind, not how many there are: 26 covers
    // kinds 0 to 26, and 17 below covers 0 to 17.
    BookPlan plan = everyKind();
    plan.objects.append(object(26));
    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book), ReadStatus::Ok);
    EXPECT_EQ(book.objects[26].size(), 1);
    EXPECT_EQ(book.object(26, 0), nullptr) << "kind 26 is never reached by an id";

    BookPlan small;
    small.kindCount = 17;
    small.completeStyles = false;
    small.objects = {object(0, "p"), object(17, "s")};
    // Reads into the same book again. It held a kind 18 object from the first reading, so the
    // empty list checked below also shows that a new reading drops the old objects.
    ASSERT_EQ(readBytes(aehbuild::build(small).bytes, book), ReadStatus::Ok);
    EXPECT_EQ(book.kindCount, 17);
    EXPECT_EQ(book.objects[17].size(), 1);
    EXPECT_TRUE(book.objects[18].isEmpty());
}

// Damaged books: each fails with the invalid-book message, reads nothing out of bounds
// and allocates nothing the file does not hold.
TEST(AehBookTest, DamagedBooksGiveTheInvalidBookMessage) {
    BookPlan plan;
    plan.kindCount = 17;
    ObjectPlan page = object(0, "Page");
    page.content = "<Z S0 >text";
    page.fields = {{"a", "1"}};
    page.fieldLead = "xy";
    plan.objects = {page, object(0, "Second"), object(17, "[no style]"), object(17, "[no style intab]")};
    const aehbuild::Built built = aehbuild::build(plan);
    const qint64 table = built.kindTable;
    // An entry is three int32 values: the offset of the kind's records at +0, the record size at
    // +4 and the record count at +8. At 12 bytes an entry, kind 17 starts 204 bytes into the
    // table.
    const qint64 pageEntry = table;             // kind 0
    const qint64 styleEntry = table + 17 * 12;  // kind 17
    // Where page 0's record stores its field-block position; the block's length follows 4 bytes
    // later. The stored position counts from contentBase, so the cases below add that base to
    // reach the block.
    const qint64 firstField = built.recordAt(0, 0) + L::page::FieldPosition;

    struct Case {
        const char* what;
        std::function<void(QByteArray&)> change;
    };
    // Cutting at table + 30 leaves two whole entries and 6 bytes of the third. A count of
    // 0x1000001 would need index 0x1000000, one more than fits the 24 bits below the kind in an
    // object id.
    const Case cases[] = {
        {"bad magic", [](QByteArray& b) { b.replace(0, 4, "RIFF"); }},
        {"kind table cut short", [&](QByteArray& b) { b.truncate(table + 30); }},
        {"kind offset past the record area", [&](QByteArray& b) { putInt32(b, styleEntry, 1 << 30); }},
        {"negative kind offset", [&](QByteArray& b) { putInt32(b, styleEntry, -8); }},
        {"huge record count", [&](QByteArray& b) { putInt32(b, pageEntry + 8, 0x7FFFFFFF); }},
        {"count above the index range", [&](QByteArray& b) { putInt32(b, pageEntry + 8, 0x1000001); }},
        {"negative record count", [&](QByteArray& b) { putInt32(b, pageEntry + 8, -1); }},
        {"record size 0", [&](QByteArray& b) { putInt32(b, pageEntry + 4, 0); }},
        {"huge record size", [&](QByteArray& b) { putInt32(b, styleEntry + 4, 0x7FFFFFFF); }},
        {"record area past the end", [&](QByteArray& b) { putInt32(b, built.recordAreaLengthAt, 1 << 28); }},
        {"negative record area", [&](QByteArray& b) { putInt32(b, built.recordAreaLengthAt, -4); }},
        {"field sub-block longer than its block",
         [&](QByteArray& b) {
             // The block opens with the length of a sub-block, and 1000 is far more than this
             // block holds with its lead xy and its one short field.
             const qint64 at = built.contentBase + qFromLittleEndian<qint32>(b.constData() + firstField);
             putInt32(b, at, 1000);
         }},
        {"negative field sub-block",
         [&](QByteArray& b) {
             const qint64 at = built.contentBase + qFromLittleEndian<qint32>(b.constData() + firstField);
             putInt32(b, at, -5);
         }},
        {"field block of 3 bytes", [&](QByteArray& b) { putInt32(b, firstField + 4, 3); }},
        {"a million one-byte records",
         [&](QByteArray& b) {
             // Each would be held in a full record buffer: hundreds of times the file.
             constexpr qint32 count = 1 << 20;
             // The new records go right behind the existing area: their offset is the old area
             // length, and the area grows by 1048576 one-byte records, with as many zero bytes
             // inserted at contentBase. The ranges then agree with the file, so range checks alone
             // would let it through, yet at 668 bytes a buffer the records would take 700448768
             // bytes.
             const qint32 area = qFromLittleEndian<qint32>(b.constData() + built.recordAreaLengthAt);
             putInt32(b, styleEntry, area);
             putInt32(b, styleEntry + 4, 1);
             putInt32(b, styleEntry + 8, count);
             putInt32(b, built.recordAreaLengthAt, area + count);
             b.insert(built.contentBase, QByteArray(count, '\0'));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = built.bytes;
        c.change(bytes);
        const QString path = writeFile(QStringLiteral("damaged.aeh"), bytes);
        testsupport::ScriptedDialogs dialogs;
        // A bad magic opens two boxes, the format message and then the general one, so two are
        // announced and the check below looks at the last.
        if (QByteArray(c.what) == "bad magic") {
            dialogs.expect(Kind::Information);
        }
        dialogs.expect(Kind::Information);
        AehBook book;
        EXPECT_EQ(loadEbookFile(path, book), ReadStatus::Failed);
        ASSERT_FALSE(dialogs.seen().empty());
        EXPECT_EQ(dialogs.seen().back().text, QStringLiteral("Error reading file: ") + path);
        EXPECT_TRUE(book.objects[0].isEmpty()) << "a failed read leaves no objects";
        // The memory route must refuse the same damage. Bad magic is left out because it opens a
        // box of its own and no further one is announced.
        if (QByteArray(c.what) != "bad magic") {
            AehBook inMemory;
            EXPECT_EQ(readEbookObjects(bytes, path, inMemory, [](StoredObject&) { return true; }), ReadStatus::Failed);
        }
    }
}

// Reading from memory hands over, in order, the very objects that reading through a
// device keeps: records (upgraded, names made unique), blocks and the renumbering.
TEST(AehBookTest, ReadingFromMemoryHandsOverWhatTheDeviceReadingKeeps) {
    // Shorter records, as older writers stored them. The two kind 3 names and the first image's
    // file name are equal but for folder and case, so making them unique draws on the generator.
    BookPlan oldNames;
    oldNames.kindCount = 6;
    oldNames.recordSizes[0] = 200;
    oldNames.recordSizes[3] = 92;
    oldNames.recordSizes[5] = 600;
    ObjectPlan oldPage = object(0, "Old page");
    oldPage.content = "text";
    ObjectPlan image = object(5, "Pic");
    image.fileName = "report.txt";
    ObjectPlan freeImage = object(5, "Free");
    freeImage.subtype = 3;
    oldNames.objects = {oldPage, object(3, "c:\\files\\Report.TXT"), object(3, "report.txt"), image, freeImage};

    // Version 1 with eight kinds, the count from which such books are accepted: its kind 2 and
    // kind 6 objects move to kinds 3 and 5, which brings the renumbering into the comparison.
    BookPlan versionOne;
    versionOne.formatVersion = 1;
    versionOne.kindCount = 8;
    ObjectPlan packed = object(2, "a.zip");
    packed.content = "PK";
    ObjectPlan clickMap = object(6);
    clickMap.fileName = "map.gif";
    versionOne.objects = {packed, object(3, "kept.doc"), clickMap, object(0, "Page")};

    const struct {
        const char* what;
        BookPlan plan;
    } books[] = {{"every kind", everyKind()}, {"older records", oldNames}, {"version 1", versionOne}};
    for (const auto& b : books) {
        SCOPED_TRACE(b.what);
        const QByteArray bytes = aehbuild::build(b.plan).bytes;
        // Makes a new generator per call, counting 1, 2, 3 from the start, so both readings
        // replace names with the same ones. A generator shared between them would go on counting
        // and the records would differ.
        const auto counter = [] { return [n = 0u]() mutable { return ++n; }; };
        AehBook kept;
        ASSERT_EQ(readBytes(bytes, kept, counter()), ReadStatus::Ok);
        QList<StoredObject> expected;
        for (const QList<StoredObject>& list : kept.objects) {
            expected += list;
        }
        AehBook handed;
        QList<StoredObject> got;
        ASSERT_EQ(readEbookObjects(
                      bytes, QStringLiteral("c:\\books\\My Book.aeh"), handed,
                      [&](StoredObject& o) {
                          got.append(o);
                          return true;
                      },
                      counter()),
                  ReadStatus::Ok);
        EXPECT_EQ(handed.header, kept.header);
        EXPECT_EQ(handed.renumberedTo, kept.renumberedTo);
        expectSameObjects(got, expected);
    }
}

// A device that says it holds `reported` bytes but yields those it holds, as a file does
// that changes on disk while it is read.
class ChangingFile : public QBuffer {
public:
    // The buffer is set in the body because held_ does not exist yet when the QBuffer base is
    // constructed. QBuffer keeps a pointer to it, so the array has to live as long as the device.
    ChangingFile(const QByteArray& holds, qint64 reported) : held_(holds), reported_(reported) {
        setBuffer(&held_);
        open(QIODevice::ReadOnly);
    }
    // The reported size is separate from the data, which still comes from held_; with both equal
    // the device acts as an ordinary, unchanged file.
    qint64 size() const override { return reported_; }

private:
    QByteArray held_;
    qint64 reported_;
};

struct PiecewiseRead {
    ReadStatus status = ReadStatus::Failed;
    QByteArray bytes;
    AehBook book;
    QList<StoredObject> handed;
    LeftMarks left;
};

PiecewiseRead readInPieces(QIODevice& file, qint64 pieceSize) {
    // The generator starts at 1 here and in readWhole, so names made unique come out alike.
    // readEbookFile fills read.bytes itself, which lets a test compare the collected bytes with
    // the file.
    PiecewiseRead read;
    read.status = readEbookFile(
        file, QStringLiteral("c:\\books\\My Book.aeh"), read.bytes, read.book,
        [&](StoredObject& o) {
            read.handed.append(o);
            return true;
        },
        [n = 0u]() mutable { return ++n; }, &read.left, pieceSize);
    return read;
}

PiecewiseRead readWhole(const QByteArray& bytes) {
    PiecewiseRead read;
    read.bytes = bytes;
    read.status = readEbookObjects(
        bytes, QStringLiteral("c:\\books\\My Book.aeh"), read.book,
        [&](StoredObject& o) {
            read.handed.append(o);
            return true;
        },
        [n = 0u]() mutable { return ++n; }, &read.left);
    return read;
}

// Reading a file piece by piece checks each record and field block once the piece that
// completes it is in: whatever the pieces (a record or a field block cut by the end of
// one), it hands over and leaves what reading the whole book from memory does, and finds
// the same damage.
TEST(AehBookTest, ReadingInPiecesHandsOverAndRefusesWhatReadingWholeDoes) {
    BookPlan renamed;
    renamed.kindCount = 16;
    renamed.recordSizes[3] = 92;  // older file records: their names are made unique at open
    ObjectPlan page = object(0, "Page");
    page.content = "<Z S0 >text";
    // With 300 bytes in its value alone, this field block is longer than pieces of 1, 7 or 300
    // bytes, so with those sizes it is cut by the end of a piece.
    page.fields = {{"a", QByteArray(300, 'x')}};
    ObjectPlan placed = object(16, "Placed");
    placed.fields = {{"b", "2"}};
    ObjectPlan freePage = object(0, "Free");
    freePage.subtype = 3;
    renamed.objects = {page,          object(3, "c:\\files\\Report.TXT"), object(3, "report.txt"), freePage, placed,
                       object(4, "-")};

    BookPlan versionOne;
    versionOne.formatVersion = 1;
    versionOne.kindCount = 8;
    versionOne.objects = {object(3, "kept.doc"), object(0, "Page")};

    const aehbuild::Built every = aehbuild::build(everyKind());
    QByteArray damagedLast = every.bytes;  // the field block of the last kind that has one
    const qint64 lastField = every.recordAt(24, 0) + L::multimedia::FieldPosition;
    putInt32(damagedLast, every.contentBase + qFromLittleEndian<qint32>(every.bytes.constData() + lastField), 1000);
    QByteArray damagedFirst = every.bytes;  // and of the first
    const qint64 firstField = every.recordAt(0, 0) + L::page::FieldPosition;
    putInt32(damagedFirst, every.contentBase + qFromLittleEndian<qint32>(every.bytes.constData() + firstField), -1);

    const struct {
        const char* what;
        QByteArray bytes;
        ReadStatus expected;
    } books[] = {
        {"every kind", every.bytes, ReadStatus::Ok},
        {"file names made unique", aehbuild::build(renamed).bytes, ReadStatus::Ok},
        {"version 1", aehbuild::build(versionOne).bytes, ReadStatus::Ok},
        {"last field block damaged", damagedLast, ReadStatus::Failed},
        {"first field block damaged", damagedFirst, ReadStatus::Failed},
        {"empty file", QByteArray(), ReadStatus::EmptyFile},
        {"shorter than a header", every.bytes.left(100), ReadStatus::Failed},
    };
    for (const auto& b : books) {
        const PiecewiseRead whole = readWhole(b.bytes);
        ASSERT_EQ(whole.status, b.expected) << b.what;
        // A piece of 1 puts an end after each byte. With 7, which divides neither a 4-byte integer
        // nor a 12-byte table entry, the ends shift from entry to entry.
        for (const qint64 piece : {qint64(1), qint64(7), qint64(300), qint64(4096), qint64(0)}) {
            SCOPED_TRACE(std::string(b.what) + ", pieces of " + std::to_string(piece));
            ChangingFile file(b.bytes, b.bytes.size());
            const PiecewiseRead pieces = readInPieces(file, piece);
            ASSERT_EQ(pieces.status, b.expected);
            // For a refused book the status is the whole comparison; what was handed over before
            // the failure is left open.
            if (b.expected != ReadStatus::Ok) {
                continue;
            }
            EXPECT_EQ(pieces.bytes, b.bytes);
            EXPECT_EQ(pieces.book.header, whole.book.header);
            EXPECT_EQ(pieces.book.renumberedTo, whole.book.renumberedTo);
            EXPECT_EQ(pieces.left, whole.left);
            expectSameObjects(pieces.handed, whole.handed);
        }
    }
}

// A file that ends before the size it had when the reading started fails; one that grew
// is read to that size and opens as it was.
TEST(AehBookTest, AFileChangingWhileReadFailsOrOpensWhatItHeld) {
    const QByteArray bytes = aehbuild::build(everyKind()).bytes;
    const PiecewiseRead whole = readWhole(bytes);
    ASSERT_EQ(whole.status, ReadStatus::Ok);
    for (const qint64 piece : {qint64(64), qint64(0)}) {
        SCOPED_TRACE(piece);
        // The cuts fall inside the header, in the middle and one byte before the end, while the
        // device goes on reporting the full size. Losing a single byte must be enough to fail.
        for (const qint64 kept : {qint64(10), bytes.size() / 2, bytes.size() - 1}) {
            ChangingFile shrunk(bytes.left(kept), bytes.size());
            EXPECT_EQ(readInPieces(shrunk, piece).status, ReadStatus::Failed) << "cut to " << kept;
        }
        // Holds 5000 bytes more than it reports. The reading must stop at the reported size, so
        // none of the added bytes may show up in read.bytes.
        ChangingFile grown(bytes + QByteArray(5000, 'z'), bytes.size());
        const PiecewiseRead read = readInPieces(grown, piece);
        ASSERT_EQ(read.status, ReadStatus::Ok);
        EXPECT_EQ(read.bytes, bytes);
        EXPECT_EQ(read.left, whole.left);
        expectSameObjects(read.handed, whole.handed);
    }
}

TEST(AehBookTest, BlocksOutsideTheFileAreSkippedNotFatal) {
    BookPlan plan;
    plan.kindCount = 5;
    ObjectPlan page = object(0, "Page");
    page.content = "<Z S0 >text";
    page.fields = {{"a", "1"}};
    ObjectPlan image = object(5, "Picture");
    image.content = "GIF89a";
    plan.objects = {page, image};
    const aehbuild::Built built = aehbuild::build(plan);
    struct Case {
        const char* what;
        qint64 at;
        qint32 value;
    };
    // Positions count from contentBase, so the size minus contentBase points exactly at the end of
    // the file, where not one byte is left. 1 << 30 is about a billion, far past the end of this
    // small book.
    const Case cases[] = {
        {"content at the end of the file", built.recordAt(0, 0) + L::common::ContentPosition,
         static_cast<qint32>(built.bytes.size() - built.contentBase)},
        {"content running past the end", built.recordAt(0, 0) + L::page::ContentLength, 1 << 30},
        {"field block past the end", built.recordAt(0, 0) + L::page::FieldPosition, 1 << 30},
        {"image running past the end", built.recordAt(5, 0) + L::image::ContentLength, 1 << 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = built.bytes;
        putInt32(bytes, c.at, c.value);
        AehBook book;
        ASSERT_EQ(readBytes(bytes, book), ReadStatus::Ok);
        const StoredObject& p = book.objects[0][0];
        const StoredObject& i = book.objects[5][0];
        // Counts what is missing among page content, page fields and image content. A sum of 1
        // means the other two blocks were still read.
        const int skipped = (p.hasContent ? 0 : 1) + (p.hasFieldBlock ? 0 : 1) + (i.hasContent ? 0 : 1);
        EXPECT_EQ(skipped, 1) << "only the block outside the file is skipped";
        EXPECT_EQ(book.unreadObjects, 1) << "the object that lost it is counted";
    }
    AehBook whole;
    ASSERT_EQ(readBytes(built.bytes, whole), ReadStatus::Ok);
    EXPECT_EQ(whole.unreadObjects, 0);
}

TEST(AehBookTest, RecordsLongerThanTheBufferReadOnly668BytesAndStayInPlace) {
    BookPlan plan;
    plan.kindCount = 0;
    // Records of 700 bytes exceed the 668-byte buffer by 32. The second title comes out right only
    // if the reader steps by the stored size and not by the bytes it keeps.
    plan.recordSizes[0] = 700;
    plan.objects = {object(0, "First"), object(0, "Second")};
    const aehbuild::Built built = aehbuild::build(plan);
    QByteArray bytes = built.bytes;
    bytes[built.recordAt(0, 0) + 668] = 'X';  // beyond the buffer: never read
    AehBook book;
    ASSERT_EQ(readBytes(bytes, book), ReadStatus::Ok);
    ASSERT_EQ(book.objects[0].size(), 2);
    EXPECT_EQ(storedTitle(0, book.objects[0][1].record), "Second");
}

TEST(AehBookTest, ShortRecordsOfOlderWritersAreUpgraded) {
    BookPlan plan;
    plan.kindCount = 24;
    plan.bookVersion = 7;
    // Kinds 0, 8 and 22 are stored with short records, so fields past these sizes are missing from
    // the file and take their values from the reader.
    plan.recordSizes[0] = 242;
    plan.recordSizes[8] = 219;
    plan.recordSizes[22] = 190;
    ObjectPlan page = object(0, "Old page");
    // The prefix of a link's title decides its new subtype: vexo: turns 0 into 6 and mailto: turns
    // 4 into 8, while ftp: is not known and keeps 2.
    ObjectPlan link1 = object(1, "vexo:other.aeh|3");
    link1.subtype = 0;
    ObjectPlan link2 = object(1, "mailto:a@b.c");
    link2.subtype = 4;
    ObjectPlan link3 = object(1, "ftp:x");
    link3.subtype = 2;
    ObjectPlan table = object(8);
    // The old widths are one byte per column, packed from the start of the field, and are spread
    // to int16. 0xF0 is the telling value: it must become 240, where a signed byte would give -16.
    // The modes start as 7 to show that the upgrade sets them to 0.
    table.patches = {Patch::raw(L::table::ColumnWidths, QByteArray("\x10\x20\xF0", 3)),
                     Patch::raw(L::table::ColumnModes, QByteArray(50, '\x07'))};
    ObjectPlan button = object(22, "OK");
    ObjectPlan media1 = object(24);
    // A reference of 4 is a bare index; the upgrade puts kind 3 in the top byte, giving
    // 0x03000004. The object with subtype 5 keeps its 4, and -1 stays -1.
    media1.patches = {Patch::int32(L::multimedia::File, 4)};
    ObjectPlan media2 = object(24);
    media2.subtype = 5;
    media2.patches = {Patch::int32(L::multimedia::File, 4)};
    ObjectPlan media3 = object(24);
    media3.patches = {Patch::int32(L::multimedia::File, -1)};
    plan.objects = {page, link1, link2, link3, table, button, media1, media2, media3};

    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book), ReadStatus::Ok);
    const TAEHobjectRecord& p = book.objects[0][0].record;
    EXPECT_EQ(p.int16At(L::page::Language), 1033);
    EXPECT_EQ(p.byteAt(L::page::TextFormat), 1);
    EXPECT_EQ(p.byteAt(L::page::Protection), 0);
    // The plan's book version is 7, and an upgraded page gets the one before it: 7 - 1 = 6.
    EXPECT_EQ(p.int32At(L::page::BookVersion), 6);
    EXPECT_EQ(p.byteAt(L::page::Flag200), 0);
    EXPECT_EQ(p.int16At(L::page::Delay), 5);
    for (int at : {L::page::FollowOnObject, L::page::NextSlide, L::page::FirstSubText, L::page::SecondSubText}) {
        EXPECT_EQ(p.int32At(at), -1) << at;
    }
    EXPECT_EQ(p.int32At(L::page::FieldPosition), -1) << "beyond the short record: 0xFF";

    EXPECT_EQ(book.objects[1][0].record.byteAt(L::common::Subtype), 6);
    EXPECT_EQ(book.objects[1][1].record.byteAt(L::common::Subtype), 8);
    EXPECT_EQ(book.objects[1][2].record.byteAt(L::common::Subtype), 2) << "no known prefix: unchanged";

    const TAEHobjectRecord& t = book.objects[8][0].record;
    EXPECT_EQ(t.byteAt(L::table::CellSpacing), 1);
    EXPECT_EQ(t.int16At(L::table::FixedWidth), 300);
    EXPECT_EQ(t.byteAt(L::table::WidthInPercent), 1);
    EXPECT_EQ(t.byteAt(L::table::ColumnModes), 0);
    EXPECT_EQ(t.byteAt(L::table::ColumnModes + 49), 0);
    EXPECT_EQ(t.int16At(L::table::ColumnWidths), 0x10);
    EXPECT_EQ(t.int16At(L::table::ColumnWidths + 2), 0x20);
    EXPECT_EQ(t.int16At(L::table::ColumnWidths + 4), 0xF0) << "widened as unsigned bytes";

    EXPECT_EQ(book.objects[22][0].record.int16At(L::button::Reserved186), -1);
    EXPECT_EQ(book.objects[24][0].record.int32At(L::multimedia::File), 0x03000004);
    EXPECT_EQ(book.objects[24][1].record.int32At(L::multimedia::File), 4);
    EXPECT_EQ(book.objects[24][2].record.int32At(L::multimedia::File), -1);
}

TEST(AehBookTest, UpgradeOfTheLowestBookVersionWrapsToTheHighest) {
    // The generation before the lowest int32 used to overflow while a short page was upgraded.
    BookPlan plan;
    plan.kindCount = 6;
    // The upgrade takes one off the book version. For -2147483648 that has to wrap around to
    // 2147483647; a plain signed subtraction would be undefined behaviour in C++.
    plan.bookVersion = std::numeric_limits<qint32>::min();
    plan.recordSizes[0] = 242;
    plan.objects = {object(0, "Old page")};
    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book), ReadStatus::Ok);
    EXPECT_EQ(book.objects[0][0].record.int32At(L::page::BookVersion), std::numeric_limits<qint32>::max());
}

TEST(AehBookTest, OldFileNamesAreMadeUniqueWithTheGivenGenerator) {
    BookPlan plan;
    plan.kindCount = 6;
    plan.recordSizes[3] = 92;
    plan.recordSizes[5] = 600;
    ObjectPlan file1 = object(3, "c:\\files\\Report.TXT");
    ObjectPlan file2 = object(3, "report.txt");
    ObjectPlan image1 = object(5, "Pic");
    image1.fileName = "d:\\pics\\REPORT.txt";
    ObjectPlan image2 = object(5, "Pic2");
    image2.fileName = "photo.jpg";
    plan.objects = {file1, file2, image1, image2};

    // Report.TXT is kept. report.txt clashes, draws ABC123 and becomes edabc123.txt. The first
    // image's REPORT.txt clashes too, draws ABC123 again, finds that name taken and draws 00000F,
    // which gives ed00000f.txt. photo.jpg needs no draw, so three calls are expected.
    QList<quint32> answers = {0xABC123, 0xABC123, 0x00000F};  // the second name of image1 collides again
    int calls = 0;
    const NameGenerator names = [&] { return answers[calls++ % answers.size()]; };
    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book, names), ReadStatus::Ok);
    EXPECT_EQ(storedTitle(3, book.objects[3][0].record), "Report.TXT");
    EXPECT_EQ(storedTitle(3, book.objects[3][1].record), "edabc123.txt");
    const auto imageName = [&](int i) {
        return book.objects[5][i].record.shortString(L::image::FileName, L::image::FileNameCapacity);
    };
    EXPECT_EQ(imageName(0), "ed00000f.txt");
    EXPECT_EQ(imageName(1), "photo.jpg");
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(book.objects[5][0].record.int32At(L::image::OldIndex), -1);
    EXPECT_EQ(book.objects[5][0].record.byteAt(L::image::HasZones), 0);
    EXPECT_EQ(book.objects[5][0].record.int32At(L::image::BookVersion), 1);
}

TEST(AehBookTest, VersionOneBooksAreRefusedBelowEightKindsAndRenumberedFromEight) {
    BookPlan tooOld;
    tooOld.formatVersion = 1;
    tooOld.kindCount = 7;
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        AehBook book;
        EXPECT_EQ(readBytes(aehbuild::build(tooOld).bytes, book), ReadStatus::Failed);
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_TRUE(dialogs.seen()[0].text.contains(QLatin1String("UNSUPPORTED")));
    }

    BookPlan plan;
    plan.formatVersion = 1;
    plan.kindCount = 8;
    plan.bookVersion = 4;
    // Values that must not survive: reading this version 1 book empties the company and sets the
    // page background to 0xC0C0C0 instead of 5.
    plan.headerPatches = {Patch::shortString(L::header::Company, "Old Co", 79),
                          Patch::int32(L::header::PageBackground, 5)};
    ObjectPlan packed = object(2, "a.zip");
    packed.content = "PK";
    ObjectPlan freeFile = object(3, "gone");
    freeFile.subtype = 5;
    ObjectPlan liveFile = object(3, "kept.doc");
    ObjectPlan clickMap = object(6);
    clickMap.fileName = "map.gif";
    plan.objects = {packed, object(2, "b.zip"), freeFile, liveFile, clickMap};

    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book), ReadStatus::Ok);
    EXPECT_EQ(book.formatVersion, 1);
    EXPECT_EQ(book.header.shortString(L::header::Company, 79), "");
    EXPECT_EQ(book.header.int32At(L::header::PageBackground), 0xC0C0C0);
    EXPECT_EQ(book.header.shortString(L::header::ExportPrefix, 16), "my_book");
    // The old lists are emptied, yet the lookups below still find the objects under their old kind
    // and index, by way of the renumbering.
    EXPECT_TRUE(book.objects[2].isEmpty());
    EXPECT_TRUE(book.objects[6].isEmpty());
    // a.zip takes the free kind-3 slot 0, b.zip is appended; the click map becomes image 0.
    ASSERT_EQ(book.objects[3].size(), 3);
    const StoredObject* first = book.object(2, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->id(), makeObjectId(3, 0));
    EXPECT_EQ(storedTitle(3, first->record), "a.zip");
    EXPECT_EQ(book.object(2, 1)->id(), makeObjectId(3, 2));
    EXPECT_EQ(storedTitle(3, book.object(3, 1)->record), "kept.doc");
    const StoredObject* image = book.object(6, 0);
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->id(), makeObjectId(5, 0));
    // The click map turned image keeps its former index, 0 here; the image upgraded in the file
    // name test, which did not change kind, has -1.
    EXPECT_EQ(image->record.int32At(L::image::OldIndex), 0);
    EXPECT_EQ(image->record.int32At(L::image::BookVersion), 3);
    // The two lists run in parallel: an id in the first became the id at the same place in the
    // second. The click map comes first, then the packed files in their order.
    EXPECT_EQ(book.renumberedFrom, (QList<ObjectId>{makeObjectId(6, 0), makeObjectId(2, 0), makeObjectId(2, 1)}));
    EXPECT_EQ(book.renumberedTo, (QList<ObjectId>{makeObjectId(5, 0), makeObjectId(3, 0), makeObjectId(3, 2)}));
}

TEST(AehBookTest, ExportPrefixFromTheFileName) {
    struct Case {
        const char* path;
        const char* expected;
    };
    // The name starts after the last slash or backslash, ends at the first dot, is lowered and
    // holds at most eight characters: ABCDEFGHIJ gives abcdefgh. In x<y>=z? the four signs become
    // one underscore each, giving x_y__z_.
    const Case cases[] = {
        {"c:\\books\\My Book.aeh", "my_book"},
        {"/home/x/Manual.aeh", "manual"},
        {"ABCDEFGHIJ.aeh", "abcdefgh"},
        {"a.b.c", "a"},
        {"x<y>=z?.aeh", "x_y__z_"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(exportPrefixFromFileName(QString::fromLatin1(c.path)), QByteArray(c.expected)) << c.path;
    }
}

TEST(AehBookTest, FreeSlotsLoadNoBlocks) {
    BookPlan plan;
    plan.kindCount = 4;
    ObjectPlan freePage = object(0, "Free");
    freePage.subtype = 3;
    freePage.content = "<Z S0 >x";
    plan.objects = {freePage, object(4, "-"), object(4, "word")};
    AehBook book;
    ASSERT_EQ(readBytes(aehbuild::build(plan).bytes, book), ReadStatus::Ok);
    // Subtype 3 frees the page, and the title - frees the first kind 4 entry. A free slot keeps
    // its place in the list, so word stays at index 1; the page's content is in the plan but must
    // not be loaded.
    EXPECT_TRUE(book.objects[0][0].freeSlot);
    EXPECT_FALSE(book.objects[0][0].hasContent);
    EXPECT_TRUE(book.objects[4][0].freeSlot);
    EXPECT_FALSE(book.objects[4][1].freeSlot);
}

}  // namespace
}  // namespace engine
