/*
 * Checks how text is split into words by a set of separator characters, and how matches of a
 * pattern are replaced. The same cases go through CountTokens, TokenPosition and PickToken, so the
 * three have to agree on what a word is. Words and positions count from 1, which leaves 0 free to
 * mean that there is no such word.
 */
#include "reader/widgets/string_tokens.h"

#include <gtest/gtest.h>

namespace widgets {
namespace {

TEST(StringTokens, WordsAreRunsBetweenSeparators) {
    struct Case {
        QString text;
        QString separators;
        int count;
        std::vector<int> positions;  // of words 1..count
    };
    // In the first case a is the third character and b the sixth, hence 3 and 6; repeated and
    // outer separators make no empty words.
    const Case cases[] = {
        {",,a,,b,", ",", 2, {3, 6}},
        {"", ",", 0, {}},
        {",,,", ",", 0, {}},
        {"10, 20 ,30,40", " ,", 4, {1, 5, 9, 12}},
        {"[fpState,fpPosition]", " ,[]", 2, {2, 10}},
        {"word", "", 1, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(CountTokens(c.text, c.separators), c.count);
        for (int n = 1; n <= c.count; ++n)
            EXPECT_EQ(TokenPosition(n, c.text, c.separators), c.positions[size_t(n - 1)]);
        // For text without words this asks for word 1, which must not be found either.
        EXPECT_EQ(TokenPosition(c.count + 1, c.text, c.separators), 0);
        EXPECT_EQ(TokenPosition(0, c.text, c.separators), 0);
        EXPECT_EQ(PickToken(c.count + 1, c.text, c.separators), QString());
    }
}

TEST(StringTokens, PickTokenGivesTheWord) {
    EXPECT_EQ(PickToken(1, ",,a,,b,", ","), "a");
    EXPECT_EQ(PickToken(2, ",,a,,b,", ","), "b");
    EXPECT_EQ(PickToken(3, ",,a,,b,", ","), "");
    EXPECT_EQ(PickToken(3, "10, 20 ,30,40", " ,"), "30");
    EXPECT_EQ(PickToken(-1, "a", ","), "");
}

TEST(StringTokens, ReplaceEveryScansLeftToRightOnce) {
    struct Case {
        QString text, pattern, substitute, expected;
    };
    // In the first case the leftmost aa becomes b, and the single a left over no longer matches,
    // so the result is ba.
    const Case cases[] = {
        {"aaa", "aa", "b", "ba"},
        {"3.5", ".", ",", "3,5"},
        {"no match", "xyz", "q", "no match"},
        {"abab", "ab", "abab", "abababab"},  // inserted text is not scanned again
        {"a.b.c", ".", "", "abc"},
        {"", "a", "b", ""},
        {"text", "", "x", "text"},  // an empty pattern changes nothing
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceEvery(c.text, c.pattern, c.substitute), c.expected) << c.text.toStdString();
    }
}

}  // namespace
}  // namespace widgets
