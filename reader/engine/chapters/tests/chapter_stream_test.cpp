/*
 * Checks that stored chapter trees are read into the right nodes, depths and error flags, and that
 * writing gives back the stored form. The tests share a fixture whose set has a gap where a page
 * was deleted and one object of another kind, so that ids can be live, vanished or of the wrong
 * kind. Streams are given as literal text, and nodes are compared whole: depth, type, object and
 * title.
 */
#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/docset/aeh_set.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

using Type = ChapterNode::Type;

// A book with pages "P0".."P2" (page 1 then deleted) and one kind-12 object.
class ChapterStreamTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            auto page = set.NewObject(0);
            page->Record().setShortString(layout::page::Title, layout::page::TitleCapacity, "P" + QByteArray::number(i));
            set.RegisterObject(std::move(page), 0, -1);
        }
        // Page 2 keeps its index and id after this, which is why the tests expect "P2" under id 2.
        set.TakeObject(set.GetObject(0, 1));
        // Kind 12 sits in the top byte of the id, so this first object is 12 * 0x1000000 =
        // 201326592 in the streams below.
        auto custom = set.NewObject(12);
        custom->Record().setShortString(layout::customObject::Title, layout::customObject::TitleCapacity, "Custom");
        set.RegisterObject(std::move(custom), 12, -1);
    }
    TAEHset set;
};

TEST_F(ChapterStreamTest, ObjectLinesTakeTheCurrentTitleAndRoundTrip) {
    // The chapter title holds a comma to show that only the first two commas separate fields. The
    // stream uses the exact form the writer produces, "x" for objects and CR LF at each end, or
    // the round trip could not match.
    const QByteArray stored = "a0,-2,Book\r\na1,-3,Intro, and more\r\na2,0,x\r\na2,2,x\r\na1,-1,loose\r\n";
    const ChapterStreamRead read = ReadChapterStream(stored, &set, 0);
    EXPECT_FALSE(read.decodeError);
    EXPECT_FALSE(read.levelError);
    const std::vector<ChapterNode> expected = {
        {0, Type::Root, 0, "Book"},
        {1, Type::Chapter, 0, "Intro, and more"},
        {2, Type::Object, makeObjectId(0, 0), "P0"},
        {2, Type::Object, makeObjectId(0, 2), "P2"},
        {1, Type::Plain, 0, "loose"},
    };
    EXPECT_EQ(read.nodes, expected);
    EXPECT_EQ(WriteChapterStream(read.nodes), stored);
}

TEST_F(ChapterStreamTest, LevelsClimbBackToTheNearestAncestor) {
    // E comes after D at depth 3 and states level 1, so it climbs two levels and becomes a sibling
    // of B.
    const QByteArray stored = "a0,-3,A\r\na1,-3,B\r\na2,-3,C\r\na3,-3,D\r\na1,-3,E\r\na0,-3,F\r\n";
    const ChapterStreamRead read = ReadChapterStream(stored, &set, 0);
    std::vector<int> depths;
    for (const ChapterNode& node : read.nodes) {
        depths.push_back(node.depth);
    }
    EXPECT_EQ(depths, (std::vector<int>{0, 1, 2, 3, 1, 0}));
}

// One stored stream with the nodes and flags it must give. A skipped line raises a flag, while a
// line that falls back to defaults or loses its object raises none.
struct MalformedCase {
    const char* name;
    QByteArray stored;
    std::vector<ChapterNode> nodes;
    bool decodeError;
    bool levelError;
};

TEST_F(ChapterStreamTest, MalformedLinesAreSkippedOrDefaulted) {
    // Each case but the empty one has a good line besides the odd one, to show that reading goes
    // on. In the last but two, level 4 on the first line becomes depth 0, so the level 1 line
    // after it is a child and not a jump.
    const MalformedCase cases[] = {
        {"line without a", "a0,-2,Book\r\nb1,-3,Lost\r\na1,-3,Kept\r\n",
         {{0, Type::Root, 0, "Book"}, {1, Type::Chapter, 0, "Kept"}}, true, false},
        {"level jump", "a0,-2,Book\r\na2,-3,Deep\r\na1,-3,Near\r\n",
         {{0, Type::Root, 0, "Book"}, {1, Type::Chapter, 0, "Near"}}, false, true},
        // Level and code default to 1: page 1 is deleted, so the node keeps its text.
        {"bad numbers", "a0,-2,Book\r\naxx,yy,Text\r\n", {{0, Type::Root, 0, "Book"}, {1, Type::Plain, 0, "Text"}}, false,
         false},
        {"vanished object", "a0,-2,Book\r\na1,1,x\r\n", {{0, Type::Root, 0, "Book"}, {1, Type::Plain, 0, "x"}}, false,
         false},
        {"object of another kind", "a0,-2,Book\r\na1,201326592,x\r\n",
         {{0, Type::Root, 0, "Book"}, {1, Type::Plain, 0, "x"}}, false, false},
        {"first line at any level is top level", "a4,-3,Top\r\na1,-3,Child\r\n",
         {{0, Type::Chapter, 0, "Top"}, {1, Type::Chapter, 0, "Child"}}, false, false},
        {"lines ended by LF only", "a0,-3,A\na1,-3,B\n", {{0, Type::Chapter, 0, "A"}, {1, Type::Chapter, 0, "B"}}, false,
         false},
        {"empty stream", "", {}, false, false},
    };
    for (const MalformedCase& c : cases) {
        // Names the case in a failure message, as the loop runs on after a failed EXPECT.
        SCOPED_TRACE(c.name);
        const ChapterStreamRead read = ReadChapterStream(c.stored, &set, 0);
        EXPECT_EQ(read.nodes, c.nodes);
        EXPECT_EQ(read.decodeError, c.decodeError);
        EXPECT_EQ(read.levelError, c.levelError);
    }
}

TEST_F(ChapterStreamTest, KindTwelveTreesResolveTheirOwnKind) {
    const QByteArray stored = "a0,-2,Book\r\na1,201326592,x\r\na1,0,x\r\n";
    const ChapterStreamRead read = ReadChapterStream(stored, &set, 12);
    // Stops the test on a wrong count, before the nodes are indexed.
    ASSERT_EQ(read.nodes.size(), 3u);
    EXPECT_EQ(read.nodes[1].type, Type::Object);
    EXPECT_EQ(read.nodes[1].text, "Custom");
    // Id 0 names the live page "P0", but its kind is 0 and not 12, so the line stays without an
    // object.
    EXPECT_EQ(read.nodes[2].type, Type::Plain);
}

TEST_F(ChapterStreamTest, ALineBreakInATitleIsWrittenAsABlank) {
    const std::vector<ChapterNode> nodes = {{0, Type::Root, 0, "my\r\nbook.aeh"}, {1, Type::Chapter, 0, "a\nb"}};
    const QByteArray written = WriteChapterStream(nodes);
    // Two blanks stand in "my  book.aeh" because CR and LF are replaced one by one.
    EXPECT_EQ(written, "a0,-2,my  book.aeh\r\na1,-3,a b\r\n");
    // Reading back two nodes shows that neither title spilled into a line of its own.
    EXPECT_EQ(ReadChapterStream(written, &set, 0).nodes.size(), 2u);
}

TEST_F(ChapterStreamTest, DefaultTreeHoldsEveryLiveObject) {
    // The deleted page 1 is left out and the ids on either side stay 0 and 2; the kind-12 object
    // does not belong to a kind 0 tree.
    const std::vector<ChapterNode> expected = {
        {0, Type::Root, 0, "book.aeh"},
        {1, Type::Object, makeObjectId(0, 0), "P0"},
        {1, Type::Object, makeObjectId(0, 2), "P2"},
    };
    EXPECT_EQ(DefaultChapterTree(set, 0, "book.aeh"), expected);
}

}  // namespace
}  // namespace engine
