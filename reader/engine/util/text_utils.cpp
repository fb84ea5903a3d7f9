/*
 * Helpers for byte strings and streams: Windows-1252 case folding, font style bits, bounded
 * scanning, previews, URL encoding and character filters. Bytes pass through unsigned char
 * wherever their order or their use as an index matters, because plain char may be signed and
 * would make bytes above 127 negative. The functions are independent of one another and share only
 * the fold table, which is built at compile time and never changes. The filters return a changed
 * copy and leave their argument alone.
 */
#include "reader/engine/util/text_utils.h"

#include <QtEndian>

#include <cstring>

namespace engine {

namespace {

constexpr std::array<unsigned char, 256> makeFoldTable() {
    std::array<unsigned char, 256> table{};
    for (int i = 0; i < 256; ++i) {
        // Each byte first maps to itself, so whatever the steps below leave out stays unchanged by
        // folding.
        table[static_cast<size_t>(i)] = static_cast<unsigned char>(i);
    }
    for (int c = 'A'; c <= 'Z'; ++c) {
        table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 0x20);
    }
    // À..Þ except × (0xD7).
    for (int c = 0xC0; c <= 0xDE; ++c) {
        // Adding 0x20 to 0xD7 gives 0xF7, the division sign, so folding it would make two
        // different symbols equal.
        if (c != 0xD7) {
            table[static_cast<size_t>(c)] = static_cast<unsigned char>(c + 0x20);
        }
    }
    // These four lie outside the regular range and their lower-case forms are not 0x20 away, so
    // each is set by hand.
    table[0x8A] = 0x9A;  // Š
    table[0x8C] = 0x9C;  // Œ
    table[0x8E] = 0x9E;  // Ž
    table[0x9F] = 0xFF;  // Ÿ
    return table;
}

constexpr std::array<unsigned char, 256> kFold = makeFoldTable();

}  // namespace

const std::array<unsigned char, 256>& Cp1252FoldTable() {
    return kFold;
}

QByteArray FoldCaseCp1252(QByteArray text) {
    for (char& c : text) {
        c = static_cast<char>(kFold[static_cast<unsigned char>(c)]);
    }
    return text;
}

quint8 FontStyleBits(quint8 b) {
    return b & 15;
}

quint8 MergeFontStyleBits(quint8 from, quint8 to) {
    // The upper four bits of `to` survive and only the style bits are taken from `from`.
    return static_cast<quint8>((to & ~15) | (from & 15));
}

quint8 FontStyleDifference(quint8 a, quint8 b) {
    return (a ^ b) & 15;
}

QString StyleDescription(quint8 b) {
    QString text;
    if (b & StyleItalic) {
        text += QStringLiteral("Italico ");
    }
    if (b & StyleBold) {
        text += QStringLiteral("Grassetto ");
    }
    return text;
}

int FindChar(const char* text, char c) {
    for (int i = 0; text[i] != 0; ++i) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}

int FindCharN(const char* text, char c, int n) {
    for (int i = 0; i < n && text[i] != 0; ++i) {
        if (text[i] == c) {
            return i;
        }
    }
    return -1;
}

int FindTextN(const char* text, const char* pattern, int n) {
    const size_t length = std::strlen(pattern);
    // n limits where a match may start, not where it ends; strncmp stops at the terminating zero,
    // so a pattern longer than the remaining text does not read past it.
    for (int i = 0; i < n && text[i] != 0; ++i) {
        if (std::strncmp(text + i, pattern, length) == 0) {
            return i;
        }
    }
    return -1;
}

int CompareBytes(const char* a, const char* b, int n) {
    for (int i = 0; i < n; ++i) {
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[i]);
        if (x != y) {
            return x < y ? -1 : 1;
        }
    }
    return 0;
}

int ParseSignedN(const char* text, int n) {
    int i = 0;
    bool negative = false;
    // n is tested first so that a count of zero reads no character.
    if (n > 0 && text[0] == '-') {
        negative = true;
        i = 1;
    }
    int value = 0;
    for (; i < n && text[i] != 0; ++i) {
        // Characters are not checked for being digits, so n must end the number: "-123x" with n =
        // 4 gives -123.
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

QByteArray StreamToString(QIODevice& stream) {
    stream.seek(0);
    return stream.readAll();
}

QByteArray ReadStreamPreview(QIODevice& stream) {
    stream.seek(0);
    char prefix[4];
    if (stream.read(prefix, 4) != 4) {
        return {};
    }
    // The stream opens with the little-endian length of a block to skip; the preview starts right
    // behind that block.
    const qint32 skip = qFromLittleEndian<qint32>(prefix);
    // Taking 4 from the stream's 64-bit size avoids adding 4 to skip, which would overflow for a
    // prefix such as 0x7FFFFFFF.
    if (skip < 0 || skip > stream.size() - 4) {
        return {};
    }
    stream.seek(4 + skip);
    return stream.read(400);
}

QByteArray UrlEncode(const QByteArray& text) {
    static constexpr char Kept[] = "!$'()*-.@_";
    QByteArray out;
    for (const char c : text) {
        const auto b = static_cast<unsigned char>(c);
        const bool alnum = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
        // strchr also finds the terminating zero of Kept, so without the test for 0 a zero byte
        // would be copied as it is instead of becoming %00.
        if (alnum || (b != 0 && std::strchr(Kept, c) != nullptr)) {
            out.append(c);
        } else if (c == ' ') {
            out.append('+');
        } else {
            out.append('%');
            // High half first, then low: 0xE9 becomes "%e9".
            out.append("0123456789abcdef"[b >> 4]);
            out.append("0123456789abcdef"[b & 15]);
        }
    }
    return out;
}

bool IsPlausibleEmail(const QString& text) {
    const qsizetype at = text.indexOf(QLatin1Char('@')) + 1;  // 1-based, 0 = none
    const qsizetype dot = text.indexOf(QLatin1Char('.')) + 1;
    return at >= 2 && (dot > 4 || text.count(QLatin1Char('.')) >= 2) && text.size() > 6;
}

QByteArray BlankUnsafeChars(const QByteArray& text) {
    QByteArray out = text;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // Digits and the characters between 'Z' and 'a' are blanked as well: "a1_b" becomes "a
        // b". Each byte is replaced by one blank, so the length stays the same.
        const bool keep = b == ' ' || b == '!' || (b >= '?' && b <= 'Z') || (b >= 'a' && b <= '~') || b > 127;
        if (!keep) {
            c = ' ';
        }
    }
    return out;
}

QByteArray UnderscoreUnsafeChars(const QByteArray& text) {
    QByteArray out = text;
    for (char& c : out) {
        const auto b = static_cast<unsigned char>(c);
        // The gap from 60 to 63 holds <, =, > and ?; blanks, control characters and 127 fall
        // outside the kept ranges too.
        const bool keep = (b >= 33 && b <= 59) || (b >= 64 && b <= 126) || b > 127;
        if (!keep) {
            c = '_';
        }
    }
    return out;
}

QByteArray UnderscoresToSpaces(const QByteArray& text) {
    QByteArray out = text;
    out.replace('_', ' ');
    return out;
}

QByteArray SlashesToBackslashes(const QByteArray& text) {
    QByteArray out = text;
    out.replace('/', '\\');
    return out;
}

bool IsFontMissing(const QString&) {
    return false;
}

}  // namespace engine
