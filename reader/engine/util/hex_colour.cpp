/*
 * Converts between hexadecimal text and numbers for colours and tagged values. HexDigitValue and
 * HexDigitChar handle single digits, and the parsers and formatters build on them. Bad or missing
 * digits count as 0, so parsing cannot fail. HTML text has red first while colour values keep red
 * in the low byte, so those two conversions swap the byte order.
 */
#include "reader/engine/util/hex_colour.h"

#include "platform/sysinfo/colors.h"

namespace engine {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return 0;
}

char HexDigitChar(int nibble) {
    if (nibble < 0 || nibble > 15) {
        return '0';
    }
    return "0123456789abcdef"[nibble];
}

// Fills from the right: 0x1AB with n = 2 gives "ab". An n of 0 or less gives an empty array.
QByteArray HexDigits(quint32 value, int n) {
    QByteArray out(qMax(n, 0), '0');
    for (int i = n - 1; i >= 0; --i) {
        out[i] = HexDigitChar(static_cast<int>(value & 15));
        value >>= 4;
    }
    return out;
}

TaggedValue ParseHexColor(const QByteArray& text) {
    const qsizetype start = text.startsWith('$') ? 1 : 0;
    quint32 all = 0;
    // Missing digits are filled in on the right: "$12" reads as 0x12000000, which is tag 0x12 and
    // value 0.
    for (qsizetype i = start; i < start + 8; ++i) {
        all = (all << 4) | static_cast<quint32>(i < text.size() ? HexDigitValue(text[i]) : 0);
    }
    return {all & 0xFFFFFF, static_cast<quint8>(all >> 24)};
}

void FormatHexColor(QByteArray& buffer, quint8 tag, quint32 value) {
    const qsizetype start = buffer.startsWith('$') ? 1 : 0;
    const QByteArray digits = HexDigits((static_cast<quint32>(tag) << 24) | (value & 0xFFFFFF), 8);
    // Bytes added here are all overwritten by the digits below; text after the eight digits is
    // kept.
    if (buffer.size() < start + 8) {
        buffer.resize(start + 8);
    }
    buffer.replace(start, 8, digits);
}

// Expects no leading "#", which would count as a digit. "FF8000" gives 0x0080FF.
quint32 HtmlColorToColor(const QString& text) {
    const QByteArray bytes = text.toLatin1();
    auto pair = [&](int at) {
        const char high = at < bytes.size() ? bytes[at] : '0';
        const char low = at + 1 < bytes.size() ? bytes[at + 1] : '0';
        return static_cast<quint32>(HexDigitValue(high) * 16 + HexDigitValue(low));
    };
    return pair(0) | (pair(2) << 8) | (pair(4) << 16);
}

QString ColorToHtmlColor(quint32 colour) {
    // Swaps red and blue and drops the top byte: 0x0080FF becomes 0xFF8000.
    const quint32 rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
    return QString::fromLatin1(HexDigits(rgb, 6)).toUpper();
}

QColor ColorToQColor(quint32 colour) {
    return platform::sysinfo::colorFromStored(colour);
}

quint32 QColorToColor(const QColor& colour) {
    return platform::sysinfo::storedFromColor(colour);
}

}  // namespace engine
