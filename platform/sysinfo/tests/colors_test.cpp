/*
 * Checks the conversion between stored numbers and QColor in both directions, and the lookup of
 * display elements in the application palette. The palette is shared by the whole process, so the
 * test that changes it puts the old one back.
 */
#include "platform/sysinfo/colors.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPalette>

using namespace platform::sysinfo;

TEST(StoredColors, PlainValuesAreBlueGreenRedWithTheHighByteIgnored) {
    struct Case {
        quint32 stored;
        QColor expected;
    };
    // In 0x00123456 the low byte 0x56 is red, 0x34 green and 0x12 blue. 16777175 is 0x00FFFFD7, so
    // red is 0xD7.
    const Case cases[] = {
        {0x000000FFu, QColor(255, 0, 0)},        {0x0000FF00u, QColor(0, 255, 0)},
        {0x00FF0000u, QColor(0, 0, 255)},        {0x00123456u, QColor(0x56, 0x34, 0x12)},
        {0x01123456u, QColor(0x56, 0x34, 0x12)},  // a stray high byte that is not the flag
        {16777175u, QColor(0xD7, 0xFF, 0xFF)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(colorFromStored(c.stored), c.expected) << std::hex << c.stored;
        // Converting back leaves the high byte zero, so 0x01123456 could not return to itself.
        if ((c.stored >> 24) == 0) {
            EXPECT_EQ(storedFromColor(c.expected), c.stored);
        }
    }
}

TEST(StoredColors, SystemColorsFollowTheApplicationPalette) {
    QPalette palette = QGuiApplication::palette();
    const QPalette saved = palette;
    palette.setColor(QPalette::Active, QPalette::Button, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Dark, QColor(4, 5, 6));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(7, 8, 9));
    QGuiApplication::setPalette(palette);
    // The low 24 bits hold the element number: 0x0F is 15 and 0x10 is 16.
    EXPECT_EQ(colorFromStored(0x8000000Fu), QColor(1, 2, 3));  // button face
    EXPECT_EQ(colorFromStored(0x80000010u), QColor(4, 5, 6));  // button shadow
    EXPECT_EQ(systemColor(DisplayElement::Highlight), QColor(7, 8, 9));
    QGuiApplication::setPalette(saved);
}

TEST(StoredColors, UnknownDisplayElementsAreBlack) {
    // These are element 25, the gap in the numbering, 31, the first past the end, and the largest
    // number 24 bits can hold.
    for (quint32 stored : {0x80000019u, 0x8000001Fu, 0x80FFFFFFu}) {
        EXPECT_EQ(colorFromStored(stored), QColor(Qt::black)) << std::hex << stored;
    }
    // A stored colour cannot yield a negative element, so this one is passed directly.
    EXPECT_EQ(systemColor(-1), QColor(Qt::black));
}
