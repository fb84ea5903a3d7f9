/*
 * Checks a vector with room for three strings inside itself, both below and above the size at
 * which it moves to the heap. The helpers build vectors of numbered strings and turn them into
 * std::vector, so contents and order are compared in one step. Growth, copies, moves and swaps are
 * checked against listed or saved contents, while the editing operations run beside the same
 * operation on a std::vector.
 */
#include "reader/render/markup/small_vector.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace render {
namespace {

// Long strings own heap blocks, so a lost, doubled or stale element shows under the
// address sanitizer as well as in the values.
std::string word(int i) {
    return "element number " + std::to_string(i) + " long enough to live on the heap";
}

using Small = SmallVector<std::string, 3>;

// Counts up to 3 stay in the inline room and 4 or more need the heap, so the count chooses the
// state a test starts from.
Small filled(int count) {
    Small v;
    for (int i = 0; i < count; ++i) {
        v.push_back(word(i));
    }
    return v;
}

std::vector<std::string> words(std::initializer_list<int> indexes) {
    std::vector<std::string> out;
    for (int i : indexes) {
        out.push_back(word(i));
    }
    return out;
}

std::vector<std::string> asVector(const Small& v) { return {v.begin(), v.end()}; }

TEST(SmallVectorTest, GrowsPastItsInlineRoomKeepingElementsInOrder) {
    Small v = filled(3);
    EXPECT_TRUE(v.isInline());
    v.push_back(word(3));
    EXPECT_FALSE(v.isInline());
    v.emplace_back(word(4));
    EXPECT_EQ(asVector(v), words({0, 1, 2, 3, 4}));
    EXPECT_EQ(v.front(), word(0));
    EXPECT_EQ(v.back(), word(4));
}

TEST(SmallVectorTest, AnElementOfItsOwnCanBeAppendedWhileGrowing) {
    Small v = filled(3);
    // The argument refers to an element inside the full inline storage, so it must still be
    // readable after the move to the heap has begun.
    v.push_back(v[0]);  // the old storage goes while the copy is made
    EXPECT_EQ(asVector(v), words({0, 1, 2, 0}));
    // The fill value is again an element of the vector itself; five copies of it are added, at
    // indexes 4 to 8.
    v.resize(9, v[1]);
    EXPECT_EQ(v.size(), 9u);
    EXPECT_EQ(v[8], word(1));
}

TEST(SmallVectorTest, CopiesAndMovesInlineAndHeapStates) {
    // Sizes below, at and above the inline room of 3. The push_back on the copy also takes size 3
    // across the limit, so the move that follows meets both storage states.
    for (int count : {0, 2, 3, 4, 7}) {
        SCOPED_TRACE(count);
        const Small original = filled(count);
        const std::vector<std::string> expected = asVector(original);

        Small copy = original;
        EXPECT_EQ(asVector(copy), expected);
        copy.push_back(word(99));  // the copy shares nothing with the original
        EXPECT_EQ(asVector(original), expected);

        Small moved = std::move(copy);
        EXPECT_TRUE(copy.empty());
        EXPECT_EQ(moved.size(), expected.size() + 1);
        copy.push_back(word(50));  // a moved-from vector is usable
        EXPECT_EQ(asVector(copy), words({50}));

        Small assigned = filled(5);  // replaced from the heap state
        assigned = original;
        EXPECT_EQ(asVector(assigned), expected);
        // The target already holds an element, which the move has to replace and not keep.
        Small moveAssigned = filled(1);
        moveAssigned = std::move(assigned);
        EXPECT_EQ(asVector(moveAssigned), expected);
        EXPECT_TRUE(assigned.empty());
        Small& itself = moveAssigned;
        moveAssigned = std::move(itself);  // assigning to itself keeps the elements
        EXPECT_EQ(asVector(moveAssigned), expected);

        // With 0, 4 or 7 elements, one side of the swap has more than fit inline and the other has
        // at most one, so the two sides differ widely in size.
        Small other = filled(count == 0 ? 4 : 1);
        const std::vector<std::string> otherExpected = asVector(other);
        swap(moveAssigned, other);
        EXPECT_EQ(asVector(moveAssigned), otherExpected);
        EXPECT_EQ(asVector(other), expected);
    }
}

TEST(SmallVectorTest, AssignsInsertsAndErasesLikeAStdVector) {
    // The same edit is written twice, for the small vector and for a std::vector that serves as
    // the model. The lambdas capture nothing, which lets them convert to these function pointers.
    struct Case {
        const char* name;
        int size;  // elements 0 .. size-1 before the change
        void (*change)(Small&);
        void (*same)(std::vector<std::string>&);
    };
    const Case cases[] = {
        {"assign a tail of its own", 5,
         [](Small& v) {
             const Small source = v;
             v.assign(source.begin() + 2, source.end());
         },
         [](std::vector<std::string>& v) { v.assign(v.begin() + 2, v.end()); }},
        {"insert one in the middle, inline", 2, [](Small& v) { v.insert(v.begin() + 1, word(9)); },
         [](std::vector<std::string>& v) { v.insert(v.begin() + 1, word(9)); }},
        {"insert one in the middle, growing", 3, [](Small& v) { v.insert(v.begin() + 1, word(9)); },
         [](std::vector<std::string>& v) { v.insert(v.begin() + 1, word(9)); }},
        {"insert its own range, growing", 3, [](Small& v) { v.insert(v.begin() + 1, v.begin(), v.end()); },
         [](std::vector<std::string>& v) {
             // A std::vector may not insert a range of itself, so the model works from a copy.
             // Both must turn 0 1 2 into 0 0 1 2 1 2.
             const std::vector<std::string> copy = v;
             v.insert(v.begin() + 1, copy.begin(), copy.end());
         }},
        {"insert its own element, inline", 1, [](Small& v) { v.insert(v.begin(), v[0]); },
         [](std::vector<std::string>& v) { v.insert(v.begin(), v[0]); }},
        {"erase a middle range", 6, [](Small& v) { v.erase(v.begin() + 1, v.begin() + 4); },
         [](std::vector<std::string>& v) { v.erase(v.begin() + 1, v.begin() + 4); }},
        {"erase the last", 4, [](Small& v) { v.erase(v.end() - 1); },
         [](std::vector<std::string>& v) { v.erase(v.end() - 1); }},
        {"resize down and up", 5,
         [](Small& v) {
             // Growing again must give empty strings at indexes 1 and 2, not the words that stood
             // there before the cut.
             v.resize(1);
             v.resize(3);
         },
         [](std::vector<std::string>& v) {
             v.resize(1);
             v.resize(3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Small v = filled(c.size);
        // Taken before the change, so both sides start from equal contents.
        std::vector<std::string> expected = asVector(v);
        c.change(v);
        c.same(expected);
        EXPECT_EQ(asVector(v), expected);
    }
}

}  // namespace
}  // namespace render
