/*
 * Checks the byte form of a frame map: a flat run of records, linked by own and parent ids, that
 * ReadFrameMap turns into a tree and WriteFrameMap turns back into bytes. One test takes a map
 * through a built book file and the docset loader; the others make their streams by hand with
 * record() or NewFrameRecord and feed them straight to the reader. They cover odd lengths, cut
 * streams, damaged ids and runaway depth, and compare trees mostly through names().
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/frames/frame_map.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace render::frames {
namespace {

namespace R = frameRecord;
using aehbuild::FramePlan;

// A top frame split into a 30 % row member and the rest, the rest split into a
// 120-pixel column member and a share.
FramePlan sampleMap() {
    FramePlan left;
    left.name = "Menu";
    left.layout = RowMember;
    left.percent = 30;
    left.page = 1;
    left.sizeable = true;
    left.colour = 0x00FF00;
    FramePlan head;
    head.name = "Head";
    head.layout = ColumnMember;
    head.unit = UnitPixels;
    head.pixels = 120;
    head.page = 2;
    head.border = 1;
    FramePlan body;
    body.name = "Body";
    body.layout = LastOfColumn;
    body.unit = UnitShare;
    body.page = 3;
    body.scrollBars = false;
    FramePlan right;
    right.name = "Right";
    right.layout = LastOfRow;
    right.barSize = 6;
    // The list holds copies, so head and body must be complete by now; a later change to them
    // would not reach the tree.
    right.children = {head, body};
    FramePlan top;
    top.name = "Pag0";
    top.barSize = 10;
    top.children = {left, right};
    return top;
}

// A length below 58 cuts the record short, and one above it adds filler, so 80 gives 58 real bytes
// and 22 of 0x7E. The filler is not zero, so reading it as frame data would not pass for empty
// fields.
QByteArray record(qint32 own, qint32 parent, const QByteArray& name, int length = R::Size) {
    FrameRecord r = NewFrameRecord(name);
    r.setInt32(R::OwnId, own);
    r.setInt32(R::ParentId, parent);
    r.setByte(R::LegacyBorderA, 1);
    QByteArray bytes = r.toByteArray().left(length);
    return bytes + QByteArray(std::max(length - R::Size, 0), '\x7E');
}

// Lists a frame before its children and goes down each child before the next, which is also the
// order of the records in the streams here.
std::vector<QByteArray> names(const MapFrame& frame) {
    std::vector<QByteArray> out{frame.record.name()};
    for (const MapFrame& child : frame.children) {
        for (const QByteArray& name : names(child)) {
            out.push_back(name);
        }
    }
    return out;
}

TEST(FrameMap, BuilderMapReadsBackToTheSameTreeAndBytes) {
    QTemporaryDir dir;
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.content = QByteArray("<Z S0 >x") + '\0';
    page.patches = {aehbuild::Patch::int32(engine::layout::page::FrameMap, 0)};
    aehbuild::ObjectPlan map;
    map.kind = engine::kindNumber(engine::TOggettiHel::mappaFrame);
    map.frames = sampleMap();
    plan.objects = {page, map};
    const QString path = dir.filePath("map.aeh");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aehbuild::build(plan).bytes);
    // QFile buffers its writes, so the file must be closed before the loader opens the same path.
    file.close();

    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(path));
    engine::TAEHoggetto* stored = set.GetPageFrameMap(0);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->Record().int32At(engine::layout::frameMap::RecordLength), 58);
    const QByteArray bytes = stored->ContentBytes();
    ASSERT_EQ(bytes.size(), 5 * R::Size);

    const FrameMapReading read = ReadFrameMap(bytes, stored->Record().int32At(engine::layout::frameMap::RecordLength));
    EXPECT_FALSE(read.problem);
    EXPECT_FALSE(read.endedEarly);
    EXPECT_EQ(names(read.top), (std::vector<QByteArray>{"Pag0", "Menu", "Right", "Head", "Body"}));
    ASSERT_EQ(read.top.children.size(), 2u);
    const FrameRecord& menu = read.top.children[0].record;
    EXPECT_EQ(menu.layout(), RowMember);
    EXPECT_EQ(menu.percent(), 30);
    EXPECT_EQ(menu.page(), 1);
    EXPECT_TRUE(menu.sizeable());
    EXPECT_EQ(menu.splitterColour(), 0x00FF00);
    const FrameRecord& head = read.top.children[1].children[0].record;
    EXPECT_EQ(head.sizeUnit(), UnitPixels);
    EXPECT_EQ(head.pixels(), 120);
    EXPECT_EQ(head.border(), 1);
    EXPECT_FALSE(read.top.children[1].children[1].record.scrollBars());
    EXPECT_EQ(read.top.children[1].record.barSize(), 6);
    EXPECT_EQ(read.top.children[1].record.parentId(), read.top.record.ownId());
    EXPECT_TRUE(read.top.record.hasChildren());
    EXPECT_FALSE(menu.hasChildren());

    // The bytes from the file are matched from two sides: the plan converted directly, and the
    // tree just read. The second shows that reading loses nothing the writer needs.
    EXPECT_EQ(WriteFrameMap(aehbuild::mapFrame(sampleMap())), bytes);
    EXPECT_EQ(WriteFrameMap(read.top), bytes);
}

TEST(FrameMap, RecordLengthsAndTruncation) {
    const QByteArray three58 = record(1, -1, "Top") + record(2, 1, "A") + record(3, 1, "B");
    struct Case {
        const char* what;
        QByteArray stream;
        qint32 length;
        bool problem;
        std::vector<QByteArray> frames;
    };
    // A record counts once its first 58 bytes are there, whatever follows: the 70-byte one of 80
    // is kept, while the one left with 57 is dropped. A cut further down is no problem; only an
    // unusable length or a missing top record is, and then a single default frame comes back. With
    // the huge length the skip after Top runs past the end, so nothing follows it.
    const Case cases[] = {
        {"58", three58, 58, false, {"Top", "A", "B"}},
        {"-1 of an older object record means 58", three58, -1, false, {"Top", "A", "B"}},
        {"80: 58 read, 22 skipped",
         record(1, -1, "Top", 80) + record(2, 1, "A", 80) + record(3, 1, "B", 80),
         80,
         false,
         {"Top", "A", "B"}},
        {"0", three58, 0, true, {"Frame000000"}},
        {"-2", three58, -2, true, {"Frame000000"}},
        {"no content", {}, 58, true, {"Frame000000"}},
        {"cut in the last record", three58.left(3 * 58 - 1), 58, false, {"Top", "A"}},
        {"cut in the top record", three58.left(57), 58, true, {"Frame000000"}},
        {"80 cut in the skipped part", record(1, -1, "Top", 80) + record(2, 1, "A", 70), 80, false, {"Top", "A"}},
        {"huge length", three58, 0x7FFFFFFF, false, {"Top"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FrameMapReading read = ReadFrameMap(c.stream, c.length);
        EXPECT_EQ(read.problem, c.problem);
        EXPECT_EQ(names(read.top), c.frames);
    }
}

TEST(FrameMap, ShortRecordsAreCompleted) {
    struct Case {
        quint8 legacyA, legacyB;
        int barSize;
    };
    for (const Case c : {Case{0, 0, 0}, Case{1, 0, 3}, Case{0, 7, 3}}) {
        SCOPED_TRACE(int(c.legacyA) * 10 + c.legacyB);
        QByteArray stream;
        for (int i = 0; i < 2; ++i) {
            FrameRecord r = NewFrameRecord("F" + QByteArray::number(i));
            r.setInt32(R::OwnId, i + 1);
            r.setInt32(R::ParentId, i == 0 ? -1 : 1);
            r.setByte(R::LegacyBorderA, c.legacyA);
            r.setByte(R::LegacyBorderB, c.legacyB);
            r.setByte(R::Border, 1);
            r.setInt32(R::Percent, 40);
            stream += r.toByteArray().left(46);  // before the colour, pixels, bar size and unit
        }
        const FrameMapReading read = ReadFrameMap(stream, 46);
        ASSERT_EQ(read.top.children.size(), 1u);
        // Completion applies to the top and the child alike. Either legacy byte being non-zero
        // gives a bar of 3, both zero give none, and both bytes read back as 0. The border written
        // as 1 is expected as 0 too, while the stored percent stays.
        for (const FrameRecord& r : {read.top.record, read.top.children[0].record}) {
            EXPECT_EQ(r.percent(), 40);
            EXPECT_EQ(r.sizeUnit(), UnitPercent);
            EXPECT_EQ(r.pixels(), 20);
            EXPECT_EQ(r.border(), 0);
            EXPECT_EQ(r.barSize(), c.barSize);
            EXPECT_EQ(r.splitterColour(), ButtonFaceColour);
            EXPECT_EQ(r.byteAt(R::LegacyBorderA), 0);
            EXPECT_EQ(r.byteAt(R::LegacyBorderB), 0);
        }
    }
}

TEST(FrameMap, ARecordBelongingNowhereEndsTheReading) {
    // Top { A { A1 }, B }, then a stray record, then one that would be B's sibling.
    const QByteArray stream = record(10, -1, "Top") + record(11, 10, "A") + record(12, 11, "A1") + record(13, 10, "B") +
                              record(14, 999, "Stray") + record(15, 10, "Late");
    // Record 14 names parent 999, which no frame has. Reading stops there, so Late is left out
    // although its parent 10 is known.
    const FrameMapReading read = ReadFrameMap(stream, 58);
    EXPECT_FALSE(read.problem);
    EXPECT_TRUE(read.endedEarly);
    EXPECT_EQ(names(read.top), (std::vector<QByteArray>{"Top", "A", "A1", "B"}));
    // names() flattens the tree and would list B the same way under A; the count shows that B went
    // back up to Top.
    EXPECT_EQ(read.top.children[0].children.size(), 1u);
}

TEST(FrameMap, DeepChainsEndAtTheDepthCap) {
    for (const bool selfParenting : {false, true}) {
        SCOPED_TRACE(selfParenting);
        QByteArray stream;
        for (int i = 0; i < 10000; ++i) {
            // In the second round every record has id 5 and all but the first name 5 as parent, so
            // each must hang under the one just before it. Attached to the top instead, they would
            // pass the depth cap as thousands of siblings.
            stream += selfParenting ? record(5, i == 0 ? -1 : 5, "S") : record(i + 1, i == 0 ? -1 : i, "C");
        }
        const FrameMapReading read = ReadFrameMap(stream, 58);
        EXPECT_TRUE(read.endedEarly);
        EXPECT_EQ(read.top.depth(), MaxFrameDepth);
        EXPECT_EQ(read.top.count(), MaxFrameDepth);  // a chain, never thousands of siblings
    }
}

TEST(FrameMap, ANameLengthAbove19Reads19) {
    QByteArray top = record(1, -1, "x");
    // The byte at R::Name is the length and the letters follow it. Taken at its word, 200 would
    // run past the name and past the whole 58-byte record.
    top[R::Name] = char(200);
    for (int i = 0; i < 19; ++i) {
        top[R::Name + 1 + i] = char('a' + i);
    }
    const FrameMapReading read = ReadFrameMap(top, 58);
    EXPECT_EQ(read.top.record.name(), "abcdefghijklmnopqrs");
}

TEST(FrameMap, AMapReadIntoAChildFrameKeepsThatFramesRecord) {
    FrameRecord own = NewFrameRecord("Inside");
    own.setInt32(R::Percent, 25);
    own.setInt32(R::SplitterColour, 0x123456);
    FrameRecord stored = NewFrameRecord("Pag7");
    stored.setInt32(R::OwnId, 4);
    stored.setByte(R::Layout, RowMember);
    stored.setInt32(R::Page, 7);
    stored.setByte(R::BarSize, 9);
    stored.setByte(R::SizeUnit, UnitShare);
    stored.setInt32(R::Percent, 60);
    // Name, percent and splitter colour stay with the receiving frame, while layout, page, bar
    // size and size unit come from the stored top record. So the stored 60 percent gives way to
    // 25, yet the unit becomes UnitShare. The child names parent 4, the stored record's id, and
    // still ends up under Inside.
    const FrameMapReading read = ReadFrameMap(stored.toByteArray() + record(5, 4, "Child"), 58, own, true);
    EXPECT_EQ(read.top.record.name(), "Inside");
    EXPECT_EQ(read.top.record.percent(), 25);
    EXPECT_EQ(read.top.record.splitterColour(), 0x123456);
    EXPECT_EQ(read.top.record.layout(), RowMember);
    EXPECT_EQ(read.top.record.page(), 7);
    EXPECT_EQ(read.top.record.barSize(), 9);
    EXPECT_EQ(read.top.record.sizeUnit(), UnitShare);
    EXPECT_EQ(names(read.top), (std::vector<QByteArray>{"Inside", "Child"}));
}

TEST(FrameMap, WritingRenumbersIdsSoDamagedIdsReadBackAsTheSameTree) {
    // Duplicate ids: the child shares its parent's id.
    const QByteArray stream = record(7, -1, "Top") + record(7, 7, "A") + record(8, 7, "B");
    const FrameMapReading read = ReadFrameMap(stream, 58);
    const QByteArray written = WriteFrameMap(read.top);
    const FrameMapReading again = ReadFrameMap(written, 58);
    // Equal names alone would not prove equal nesting; the byte comparison after it also covers
    // the parent ids.
    EXPECT_EQ(names(again.top), names(read.top));
    EXPECT_EQ(WriteFrameMap(again.top), written);
}

}  // namespace
}  // namespace render::frames
