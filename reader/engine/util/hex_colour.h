#pragma once
// Hexadecimal digits, colour text (RRGGBB) and tagged colours / object marks (8 digits:
// a tag byte and a 24-bit value). Colour values are 0x00BBGGRR: red in the low byte.

#include <QByteArray>
#include <QColor>
#include <QString>
#include <QtGlobal>

namespace engine {

struct TaggedValue {
    quint32 value = 0;  // low 24 bits
    quint8 tag = 0;     // the first two digits (in object marks, the object kind)
};

// The low n hexadecimal digits of value, lower case, most significant first.
QByteArray HexDigits(quint32 value, int n);
// Skips one leading "$" and reads 8 characters as hexadecimal digits (either case; any
// other character, and a missing one, counts as 0).
TaggedValue ParseHexColor(const QByteArray& text);
// Writes 8 lower-case digits of (tag << 24) | (value & 0xFFFFFF) over the buffer's start,
// after a leading "$" when it has one; the buffer grows when it is shorter.
void FormatHexColor(QByteArray& buffer, quint8 tag, quint32 value);
// "RRGGBB" → colour value.
quint32 HtmlColorToColor(const QString& text);
// colour value → "RRGGBB" with upper-case digits.
QString ColorToHtmlColor(quint32 colour);
int HexDigitValue(char c);      // 0 for a non-digit
char HexDigitChar(int nibble);  // lower case; "0" outside 0..15

// The colour of a stored 0x00BBGGRR value (0x80000000 + n: the desktop's colour of display
// element n).
QColor ColorToQColor(quint32 colour);
quint32 QColorToColor(const QColor& colour);

}  // namespace engine
