/*
 * Turns character references into single Windows-1252 bytes and escapes text for HTML.
 * DecodeEntities copies plain runs and tries three common references in any letter case; the rest
 * go to DecodeCharReference, which handles numbers, a doubled ampersand and the name table. The
 * position is passed by reference and moves forward by at least one byte per reference, which is
 * what ends the loop. The table is indexed by first byte at compile time.
 */
#include "reader/engine/util/entities.h"

#include "platform/text/cp1252.h"

#include <array>
#include <cstring>
#include <string_view>

namespace engine {
namespace {

// The entity table: the first eight names give '"', '&', '<', '>' (twice, in two letter
// cases); the other 96 give the codes 160 to 255 in order.
constexpr std::array<std::string_view, 104> EntityNames = {
    "quot",   "amp",    "lt",     "gt",     "QUOT",   "AMP",    "LT",     "GT",     "nbsp",   "iexcl",  "cent",
    "pound",  "curren", "yen",    "brvbar", "sect",   "uml",    "copy",   "ordf",   "laquo",  "not",    "shy",
    "reg",    "hibar",  "deg",    "plusmn", "sup2",   "sup3",   "acute",  "micro",  "para",   "middot", "cedil",
    "sup1",   "ordm",   "raquo",  "frac14", "frac12", "frac34", "iquest", "Agrave", "Aacute", "Acirc",  "Atilde",
    "Auml",   "Aring",  "AElig",  "Ccedil", "Egrave", "Eacute", "Ecirc",  "Euml",   "Igrave", "Iacute", "Icirc",
    "Iuml",   "ETH",    "Ntilde", "Ograve", "Oacute", "Ocirc",  "Otilde", "Ouml",   "times",  "Oslash", "Ugrave",
    "Uacute", "Ucirc",  "Uuml",   "Yacute", "THORN",  "szlig",  "agrave", "aacute", "acirc",  "atilde", "auml",
    "aring",  "aelig",  "ccedil", "egrave", "eacute", "ecirc",  "euml",   "igrave", "iacute", "icirc",  "iuml",
    "eth",    "ntilde", "ograve", "oacute", "ocirc",  "otilde", "ouml",   "divide", "oslash", "ugrave", "uacute",
    "ucirc",  "uuml",   "yacute", "thorn",  "yuml"};
constexpr std::array<char, 8> FirstEightCharacters = {'"', '&', '<', '>', '"', '&', '<', '>'};

// The names by their first byte, each byte's names in table order, so that a reference
// is compared only with the names it can be and the first match in the table still wins.
struct NamesByFirstByte {
    // Positions in EntityNames, which fit a byte because the table has 104 names; the offsets in
    // start reach at most 104.
    std::array<quint8, EntityNames.size()> order{};
    // 257 entries, so that start[b + 1] exists for byte 255 too.
    std::array<quint8, 257> start{};  // the names starting with byte b: order[start[b] .. start[b + 1])
    // A counting sort: count the names per first byte, turn the counts into start offsets, then
    // place the names. Placing them in table order keeps that order within a byte.
    constexpr NamesByFirstByte() {
        std::array<int, 256> count{};
        for (const std::string_view name : EntityNames) {
            ++count[static_cast<unsigned char>(name[0])];
        }
        int at = 0;
        for (int b = 0; b < 256; ++b) {
            start[static_cast<size_t>(b)] = static_cast<quint8>(at);
            at += count[static_cast<size_t>(b)];
        }
        start[256] = static_cast<quint8>(at);
        std::array<int, 256> filled{};
        for (size_t i = 0; i < EntityNames.size(); ++i) {
            const auto b = static_cast<unsigned char>(EntityNames[i][0]);
            order[static_cast<size_t>(start[b] + filled[b]++)] = static_cast<quint8>(i);
        }
    }
};
constexpr NamesByFirstByte NamesByFirst;

// With anyCase only the text is folded to lower case, so name must then be given in lower case. A
// name that runs past the end of the text does not match.
bool startsWith(const QByteArray& text, qsizetype pos, std::string_view name, bool anyCase) {
    if (pos + static_cast<qsizetype>(name.size()) > text.size()) {
        return false;
    }
    for (size_t i = 0; i < name.size(); ++i) {
        char c = text[pos + static_cast<qsizetype>(i)];
        if (anyCase && c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != name[i]) {
            return false;
        }
    }
    return true;
}

void skipSemicolon(const QByteArray& text, qsizetype& pos) {
    if (pos < text.size() && text[pos] == ';') {
        ++pos;
    }
}

// Codes up to 255 are taken as the byte itself; only larger ones are looked up in the code page.
// For example 233 gives 0xE9 directly, and 402 gives 0x83.
char byteForCode(int code) {
    if (code <= 255) {
        return static_cast<char>(code);
    }
    const std::optional<unsigned char> byte = platform::text::unicodeToCp1252(QChar(static_cast<char16_t>(code)));
    return byte ? static_cast<char>(*byte) : '?';
}

char decodeNumeric(const QByteArray& text, qsizetype& pos) {
    // pos is at the "#".
    ++pos;
    qsizetype end = pos;
    // At most three characters are taken, so the code cannot exceed 999 and fits a char16_t.
    while (end < text.size() && end - pos < 3 && text[end] != ';') {
        ++end;
    }
    bool isNumber = end > pos;
    int code = 0;
    for (qsizetype i = pos; i < end; ++i) {
        if (text[i] < '0' || text[i] > '9') {
            isNumber = false;
            break;
        }
        code = code * 10 + (text[i] - '0');
    }
    // Characters that are not digits are consumed as well: "&#x41;" takes "x41" and the semicolon,
    // and gives 'A' as the mark for a bad number.
    pos = end;
    skipSemicolon(text, pos);
    return isNumber ? byteForCode(code) : 'A';
}

}  // namespace

// text[pos] must be the ampersand; this is not checked here.
char DecodeCharReference(const QByteArray& text, qsizetype& pos) {
    qsizetype next = pos + 1;  // past "&"
    if (next < text.size() && text[next] == '#') {
        pos = next;
        return decodeNumeric(text, pos);
    }
    if (next < text.size() && text[next] == '&') {
        pos = next + 1;
        skipSemicolon(text, pos);
        return '&';
    }
    // At the end of the text the byte is 0. No name starts with it, so the loop has nothing to try
    // and the blank is returned.
    const auto first = next < text.size() ? static_cast<unsigned char>(text[next]) : 0;
    for (int k = NamesByFirst.start[first]; k < NamesByFirst.start[first + 1]; ++k) {
        const size_t i = NamesByFirst.order[static_cast<size_t>(k)];
        if (startsWith(text, next, EntityNames[i], false)) {
            pos = next + static_cast<qsizetype>(EntityNames[i].size());
            skipSemicolon(text, pos);
            // "copy" is entry 17, so its code is 160 + 9 = 169.
            return i < FirstEightCharacters.size() ? FirstEightCharacters[i] : static_cast<char>(160 + (i - 8));
        }
    }
    // Only the ampersand goes, so "&xyz;" becomes a blank followed by "xyz;".
    pos = next;
    return ' ';
}

// The output is not scanned again, so "&amp;lt;" becomes "&lt;" and not "<". A reference yields
// one byte and consumes at least one, so the reserved size is enough.
QByteArray DecodeEntities(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    qsizetype pos = 0;
    while (pos < text.size()) {
        if (text[pos] != '&') {
            // Copy the run up to the next reference in one step.
            qsizetype next = text.indexOf('&', pos);
            if (next < 0) next = text.size();
            out.append(text.constData() + pos, next - pos);
            pos = next;
            continue;
        }
        // These three accept any letter case but need the semicolon. "&Amp;" is decoded here,
        // while "&Amp" falls through to the case-sensitive table and becomes a blank.
        if (startsWith(text, pos + 1, "amp;", true)) {
            out.append('&');
            pos += 5;
        } else if (startsWith(text, pos + 1, "gt;", true)) {
            out.append('>');
            pos += 4;
        } else if (startsWith(text, pos + 1, "lt;", true)) {
            out.append('<');
            pos += 4;
        } else {
            out.append(DecodeCharReference(text, pos));
        }
    }
    return out;
}

void DecodeEntitiesInStream(QByteArray& stream) {
    stream = DecodeEntities(stream);
}

// A tab becomes eight blanks whatever its column, and decoding does not bring it back. The result
// may outgrow the reserved size; the array then grows by itself.
QByteArray EscapeHtml(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\t':
                out.append("        ");
                break;
            case '&':
                out.append("&amp;");
                break;
            case '<':
                out.append("&lt;");
                break;
            case '>':
                out.append("&gt;");
                break;
            default:
                out.append(c);
        }
    }
    return out;
}

}  // namespace engine
