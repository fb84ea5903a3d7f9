/*
 * Checks the code page conversion in both directions: all 256 byte values through decoding and
 * encoding, selected characters against their code points, and the replacement of characters that
 * have no byte.
 */
#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

using namespace platform::text;

TEST(Cp1252, EveryByteSurvivesARoundTrip) {
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all += char(b);
    }
    const QString text = decodeCp1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(encodeCp1252(text, '#'), all);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(unicodeToCp1252(text[b]), std::optional<unsigned char>(b)) << b;
    }
}

TEST(Cp1252, NamedCharacters) {
    struct Case {
        unsigned char byte;
        char16_t unicode;
    };
    const Case cases[] = {
        {0x80, u'€'}, {0x93, u'“'}, {0x94, u'”'},   {0x91, u'‘'},   {0x85, u'…'}, {0x96, u'–'},
        {0x9F, u'Ÿ'}, {0x8A, u'Š'}, {0x81, 0x0081}, {0x9D, 0x009D}, {0xE9, u'é'}, {0xA0, 0x00A0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(cp1252ToUnicode(c.byte).unicode(), c.unicode) << int(c.byte);
    }
    // The literal is split because a hex escape takes every hex digit after it: "\x93Caf" would
    // read C, a and f as part of the escape.
    EXPECT_EQ(decodeCp1252(QByteArray("\x93"
                                      "Caf\xe9"
                                      "\x94 \x80"
                                      "5")),
              u"“Café” €5");
}

TEST(Cp1252, CharactersOutsideTheCodePageAreReplaced) {
    EXPECT_EQ(unicodeToCp1252(QChar(0x0080)), std::nullopt);  // C1 control that 0x80 does not stand for
    EXPECT_EQ(unicodeToCp1252(QChar(u'Ω')), std::nullopt);
    // One replacement per character, also for those outside the basic plane.
    EXPECT_EQ(encodeCp1252(QString::fromUtf8("a\u03A9b\xF0\x9F\x98\x80"
                                             "c\u2122")),
              QByteArray("a?b?c\x99"));
    EXPECT_EQ(encodeCp1252(QString::fromUtf16(u"x\u4E00"), '_'), QByteArray("x_"));
}
