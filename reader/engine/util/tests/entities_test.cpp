#include "reader/engine/util/entities.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(DecodeCharReferenceTest, DecodesOneReferenceAndAdvancesPastIt) {
    struct Case {
        const char* text;
        unsigned char expected;
        qsizetype consumed;
    };
    const Case cases[] = {
        {"&eacute;x", 233, 8}, {"&nbsp;", 160, 6},
        {"&yuml;", 255, 6},    {"&copy 2024", 169, 5},  // no ";": only the name is consumed
        {"&quot;", '"', 6},    {"&GT;", '>', 4},
        {"&notin;", 172, 4},  // the first name the text begins with wins: "not"
        {"&foo;", ' ', 1},    // unknown name: a blank, only "&" consumed
        {"&", ' ', 1},         {"&#65;", 'A', 5},
        {"&#2335;", 233, 5},                         // at most three digits: "5;" stays
        {"&#x41;", 'A', 6},                          // not a number; the ";" after it is skipped
        {"&#;", 'A', 3},       {"&&x", '&', 2},      // "&&" keeps the character after it
        {"&&;x", '&', 3},      {"&#338;", 0x8C, 6},  // above 255: the code page's byte for the character
        {"&#300;", '?', 6},                          // a character the code page lacks
    };
    for (const Case& c : cases) {
        const QByteArray text(c.text);
        qsizetype pos = 0;
        const char decoded = DecodeCharReference(text, pos);
        EXPECT_EQ(static_cast<unsigned char>(decoded), c.expected) << c.text;
        EXPECT_EQ(pos, c.consumed) << c.text;
    }
}

TEST(DecodeCharReferenceTest, StartsAtTheGivenPosition) {
    const QByteArray text("ab&lt;cd");
    qsizetype pos = 2;
    EXPECT_EQ(DecodeCharReference(text, pos), '<');
    EXPECT_EQ(pos, 6);
}

TEST(DecodeEntitiesTest, ReplacesEveryReference) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"a &amp; b", "a & b"},
        {"&gt;&lt;", "><"},
        {"&AMP;&Gt;", "&>"},
        {"&&x", "&x"},
        {"&aacute;", "\xE1"},  // not taken for "&amp;"
        {"&auml;s", "\xE4s"},
        {"&Agrave;", "\xC0"},
        {"&laquo;", "\xAB"},  // not taken for "&lt;"
        {"&lt", "<"},
        {"&gtx", ">x"},
        {"&#1000", "d0"},
        {"&unknown", " unknown"},
        {"plain text", "plain text"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DecodeEntities(c.text), QByteArray(c.expected)) << c.text;
    }
    QByteArray stream("x &amp; y");
    DecodeEntitiesInStream(stream);
    EXPECT_EQ(stream, "x & y");
}

TEST(EscapeHtmlTest, EscapesMarkupCharactersAndExpandsTabs) {
    EXPECT_EQ(EscapeHtml("a\t<b>&"), "a        &lt;b&gt;&amp;");
    const QByteArray text("if a<b && c>d then \xE9");
    EXPECT_EQ(DecodeEntities(EscapeHtml(text)), text);
}

}  // namespace
}  // namespace engine
