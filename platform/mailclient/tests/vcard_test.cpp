/*
 * Checks the vCard parser and writer in memory, without files: what is not changed comes back as
 * it was read, what is changed is escaped and folded anew, and input without a complete card is
 * refused with a message.
 */
#include "platform/mailclient/vcard.h"

#include <gtest/gtest.h>

using namespace platform::mailclient;

TEST(VCard, AnUntouchedCardIsWrittenBackLineForLine) {
    // Written by another program: LF line ends, folded lines, grouped and unknown
    // properties, a parameter value in quotes holding a colon.
    const QByteArray input =
        "BEGIN:VCARD\n"
        "VERSION:3.0\n"
        "N:Doe;Jane;;;\n"
        "FN:Jane Doe\n"
        "item1.ADR;TYPE=\"HOME:x\":;;1 Main St;Springfield;;12345;\n"
        "PHOTO;ENCODING=b;TYPE=JPEG:AAAABBBBCCCC\n"
        " DDDDEEEE\n"
        "X-EVOLUTION-FILE-AS:Doe\\, Jane\n"
        "END:VCARD\n";
    QString error;
    std::optional<VCard> card = VCard::parse(input, &error);
    ASSERT_TRUE(card) << error.toStdString();
    QByteArray expected = input;
    // Line ends are the one thing the writer changes here: LF comes back as CRLF.
    expected.replace("\n", "\r\n");
    EXPECT_EQ(card->serialize(), expected);
    const VCardProperty* photo = card->first("PHOTO");
    ASSERT_TRUE(photo);
    // The value is joined over the fold: the line break and one blank are taken out.
    EXPECT_EQ(photo->value, "AAAABBBBCCCCDDDDEEEE");
    const VCardProperty* adr = card->first("ADR");
    ASSERT_TRUE(adr);
    EXPECT_EQ(adr->group, "item1");
    EXPECT_EQ(adr->types(), QList<QByteArray>{"home:x"});
    // The value starts with two empty parts, so the street is component 2 and the town 3.
    EXPECT_EQ(adr->components()[3], "Springfield");
}

TEST(VCard, TextValuesEscapeAndUnescape) {
    struct Case {
        QString text;
        QByteArray escaped;
    };
    const Case cases[] = {
        {"plain", "plain"},
        {"a,b;c", "a\\,b\\;c"},
        {"back\\slash", "back\\\\slash"},
        {"two\nlines", "two\\nlines"},
        {"O'Brien", "O'Brien"},
        {QString::fromUtf8("Ünïcödé"), QString::fromUtf8("Ünïcödé").toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.escaped.toStdString());
        EXPECT_EQ(escapeText(c.text), c.escaped);
        EXPECT_EQ(unescapeText(c.escaped), c.text);
    }
    // The capital form is read as a line break too, though escapeText writes the small one.
    EXPECT_EQ(unescapeText("x\\Ny"), "x\ny");
}

TEST(VCard, ChangedPropertiesAreFoldedWithoutSplittingCharacters) {
    VCard card;
    VCardProperty& note = card.append("NOTE");
    const QString text = QString(100, QChar(0x00E9)) + ";end";  // 200 octets of two-byte characters
    note.setText(text);
    const QByteArray written = card.serialize();
    for (const QByteArray& line : written.split('\n')) {
        EXPECT_LE(line.size(), 76);  // 75 octets plus the CR
        // Half a UTF-8 sequence would decode to the replacement character.
        EXPECT_FALSE(QString::fromUtf8(line).contains(QChar::ReplacementCharacter)) << line.toStdString();
    }
    std::optional<VCard> reread = VCard::parse(written);
    ASSERT_TRUE(reread);
    ASSERT_TRUE(reread->first("NOTE"));
    EXPECT_EQ(reread->first("NOTE")->text(), text);
}

TEST(VCard, DamagedInputIsRefusedWithAReason) {
    // In turn: empty input, no BEGIN, no END, and an inner card whose END closes only itself, so
    // the outer one stays open.
    const char* damaged[] = {
        "",
        "VERSION:3.0\r\nFN:No begin\r\nEND:VCARD\r\n",
        "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Cut short\r\n",
        "BEGIN:VCARD\r\nBEGIN:VCARD\r\nEND:VCARD\r\n",
    };
    for (const char* input : damaged) {
        SCOPED_TRACE(input);
        QString error;
        EXPECT_FALSE(VCard::parse(input, &error));
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(VCard, ParametersInEveryFormGiveTheirTypes) {
    std::optional<VCard> card = VCard::parse(
        "BEGIN:VCARD\r\nVERSION:4.0\r\n"
        "TEL;TYPE=\"home,voice\";PREF=1:+1\r\n"
        "TEL;TYPE=work;type=FAX:+2\r\n"
        "TEL;CELL;VOICE:+3\r\n"
        "broken line without colon\r\n"
        "END:VCARD\r\n");
    ASSERT_TRUE(card);
    const auto& props = card->properties();
    // VERSION is props[0], so the TEL lines begin at 1, and the line without a colon still counts
    // as a property.
    ASSERT_EQ(props.size(), 5u);
    EXPECT_EQ(props[1].types(), (QList<QByteArray>{"home", "voice"}));
    EXPECT_TRUE(props[1].hasParam("PREF", "1"));
    EXPECT_EQ(props[2].types(), (QList<QByteArray>{"work", "fax"}));
    EXPECT_EQ(props[3].types(), (QList<QByteArray>{"cell", "voice"}));
    // It has no name, but its text is kept and written back.
    EXPECT_TRUE(props[4].name.isEmpty());
    EXPECT_TRUE(card->serialize().contains("broken line without colon\r\n"));
}
