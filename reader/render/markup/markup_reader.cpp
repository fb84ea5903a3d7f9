// Reading stored text into paragraphs.

#include "platform/text/cp1252.h"
#include "reader/engine/util/entities.h"
#include "reader/engine/util/messages.h"
#include "reader/render/markup/markup_letters.h"
#include "reader/render/markup/paragraph.h"

#include <algorithm>
#include <array>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
#include <memory>
#include <optional>

namespace render {

qint32 PasteTranslation::translate(const std::vector<std::pair<qint32, qint32>>& list, qint32 value) {
    for (const auto& [from, to] : list) {
        if (from == value) {
            return to;
        }
    }
    return value;
}

void MarkupContext::reportTruncatedLine(bool asError) {
    if (asError) {
        engine::ShowError(QStringLiteral("Truncated line!"));
    } else {
        engine::ShowInformation(QStringLiteral("Truncated line!"));
    }
}

namespace {

// A stored value of exactly this reads as absent.
constexpr qint32 AbsentValue = -10000000;
constexpr int ValueFieldWidth = 12;
constexpr quint32 StyleKind = 0x11;
constexpr quint32 LocalKind = 0x6F;
constexpr quint32 ObjectMarkKind = 0xFF;
// Tables inside table cells deeper than this are not read: a damaged text must not
// exhaust the stack.
constexpr int MaxCellDepth = 24;

// The characters of a value: up to the first blank among the next 12 characters (the
// position then after the blank), or those 12 characters (the position after the 13th).
// A text that ends before a blank truncates the value.
std::optional<QByteArrayView> valueField(MarkupStream& s, MarkupContext& context) {
    const qsizetype start = s.pos();
    for (int k = 0; k < ValueFieldWidth; ++k) {
        if (start + k >= s.end()) {
            context.reportTruncatedLine(true);
            s.seek(s.end());
            return std::nullopt;
        }
        if (s.data()[start + k] == ' ') {
            s.seek(start + k + 1);
            return QByteArrayView(s.data() + start, k);
        }
    }
    s.seek(start + ValueFieldWidth + 1);
    return QByteArrayView(s.data() + start, ValueFieldWidth);
}

// An optional "-" and decimal digits that fit 32 bits; anything else is no number.
std::optional<qint32> parseNumber(QByteArrayView field) {
    qsizetype i = 0;
    const bool negative = !field.isEmpty() && field[0] == '-';
    if (negative) {
        i = 1;
    }
    if (i >= field.size()) {
        return std::nullopt;
    }
    qint64 v = 0;
    for (; i < field.size(); ++i) {
        const char c = field[i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        v = v * 10 + (c - '0');
        if (v > std::numeric_limits<qint32>::max()) {
            return std::nullopt;
        }
    }
    v = negative ? -v : v;
    if (v == AbsentValue) {
        return std::nullopt;
    }
    return static_cast<qint32>(v);
}

// The value of each hexadecimal digit, -1 for any other byte.
struct HexDigitTable {
    signed char value[256];
    constexpr HexDigitTable() : value{} {
        for (int c = 0; c < 256; ++c) {
            value[c] = c >= '0' && c <= '9' ? static_cast<signed char>(c - '0')
                       : c >= 'A' && c <= 'F' ? static_cast<signed char>(c - 'A' + 10)
                       : c >= 'a' && c <= 'f' ? static_cast<signed char>(c - 'a' + 10)
                                              : -1;
        }
    }
};
constexpr HexDigitTable HexDigits;

// n hexadecimal digits at p, or nothing when one of them is not a digit.
std::optional<quint32> parseHex(const char* p, int n) {
    quint32 v = 0;
    int bad = 0;
    for (int i = 0; i < n; ++i) {
        const int d = HexDigits.value[static_cast<unsigned char>(p[i])];
        bad |= d;  // negative once any byte was no digit
        v = (v << 4) | static_cast<quint32>(d & 0xF);
    }
    if (bad < 0) {
        return std::nullopt;
    }
    return v;
}

// Eight hexadecimal digits at p (a mark's value), or nothing when one of them is not a
// digit: the eight bytes are checked together and turned into their value without a
// step per digit.
std::optional<quint32> parseHex8(const char* p) {
#if defined(__SSE2__) && defined(__x86_64__)
    quint64 bytes = 0;
    std::memcpy(&bytes, p, 8);
    // A digit is 0x30..0x39; a letter, folded to lower case, 0x61..0x66 (folding maps
    // nothing else there). Bytes from 0x80 up compare as negative: no digit either way.
    const __m128i x = _mm_cvtsi64_si128(static_cast<qint64>(bytes));
    const __m128i digit = _mm_and_si128(_mm_cmpgt_epi8(x, _mm_set1_epi8(0x2F)), _mm_cmplt_epi8(x, _mm_set1_epi8(0x3A)));
    const __m128i lower = _mm_or_si128(x, _mm_set1_epi8(0x20));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8(0x60)), _mm_cmplt_epi8(lower, _mm_set1_epi8(0x67)));
    if ((_mm_movemask_epi8(_mm_or_si128(digit, letter)) & 0xFF) != 0xFF) {
        return std::nullopt;
    }
    // Each byte's value: its low four bits, and nine more for a letter (bit 6 set).
    const quint64 nibbles = (bytes & 0x0F0F0F0F0F0F0F0Full) + ((bytes >> 6) & 0x0101010101010101ull) * 9;
    // The first digit is the lowest byte: pairs into bytes, bytes into one number, and the
    // byte order turned round.
    quint64 v = ((nibbles << 4) | (nibbles >> 8)) & 0x00FF00FF00FF00FFull;
    v = (v | (v >> 8)) & 0x0000FFFF0000FFFFull;
    v = (v | (v >> 16)) & 0xFFFFFFFFull;
    return __builtin_bswap32(static_cast<quint32>(v));
#else
    return parseHex(p, 8);
#endif
}

// What the value readers answer for no value. Values travel as plain 64-bit numbers on the
// hot paths: an optional returned through memory is written in two parts and read back in
// one, which the processor cannot forward and stalls on.
constexpr qint64 NoValue = std::numeric_limits<qint64>::min();

qint64 readNumberValue(MarkupStream& s, MarkupContext& context) {
    const qsizetype start = s.pos();
    std::optional<qint32> n;
    if (s.end() - start < ValueFieldWidth) {
        // The text may end inside the field: the careful way, which reports that.
        const auto field = valueField(s, context);
        n = field ? parseNumber(*field) : std::nullopt;
    } else {
        // The whole field is there: up to its blank without a bound check per byte.
        const char* const p = s.data() + start;
        int k = 0;
        while (k < ValueFieldWidth && p[k] != ' ') {
            ++k;
        }
        s.seek(start + k + 1);  // past the blank, or past the field and the byte after it
        n = parseNumber(QByteArrayView(p, k));
    }
    return n ? *n : NoValue;
}

// Six digits RRGGBB → 0x00BBGGRR.
std::optional<quint32> readColour(MarkupStream& s, MarkupContext& context) {
    const auto field = valueField(s, context);
    if (!field || field->size() != 6) {
        return std::nullopt;
    }
    const auto rgb = parseHex(field->data(), 6);
    if (!rgb) {
        return std::nullopt;
    }
    return ((*rgb >> 16) & 0xFF) | (*rgb & 0xFF00) | ((*rgb & 0xFF) << 16);
}

// At the letter F: the name between the double quotes after it; the character after the
// closing quote is skipped.
std::optional<QByteArray> readFontName(MarkupStream& s, MarkupContext& context) {
    s.skip(2);  // the letter and the opening quote
    const qsizetype close = s.find('"');
    if (close >= s.end()) {
        context.reportTruncatedLine(false);
        s.seek(s.end());
        return std::nullopt;
    }
    QByteArray name(s.data() + s.pos(), close - s.pos());
    s.seek(close + 2);
    return name;
}

bool atLetter(const MarkupStream& s, char letter) {
    return s.peek() == letter;
}

// Reads the value after a letter (the stream at the letter), NoValue for none.
qint64 letterValue(MarkupStream& s, bool colour, MarkupContext& context) {
    s.skip(1);
    if (colour) {
        const auto c = readColour(s, context);
        return c ? qint64(*c) : NoValue;
    }
    return readNumberValue(s, context);
}

std::optional<qint64> readLetterValue(MarkupStream& s, bool colour, MarkupContext& context) {
    const qint64 v = letterValue(s, colour, context);
    return v == NoValue ? std::nullopt : std::optional<qint64>(v);
}

struct LetterSpec {
    ParaLetter letter;
    char ch;
    bool colour;
    // Written as their low seven bits, so read as those too: a value that only differs
    // from the style object above them would otherwise change on the next save.
    bool sevenBits = false;
};

constexpr LetterSpec OpenerLetters[] = {
    {ParaLetter::Colour, 'c', true},
    {ParaLetter::FontName, 'F', false},
    {ParaLetter::Size, 's', false},
    {ParaLetter::Style, 'y', false},
    {ParaLetter::VertPosition, 'p', false, true},
    {ParaLetter::Option, 'P', false, true},
    {ParaLetter::Alignment, 'A', false, true},
    {ParaLetter::Numbering, 'N', false, true},
    {ParaLetter::Unit, 'M', false, true},
    {ParaLetter::LineHeight, 'L', false},
    {ParaLetter::FirstIndent, 'I', false},
    {ParaLetter::LeftMargin, 'l', false},
    {ParaLetter::RightMargin, 'r', false},
    {ParaLetter::SpaceAbove, 't', false},
    {ParaLetter::SpaceBelow, 'b', false},
    {ParaLetter::LinkColour, 'C', true},
    {ParaLetter::LinkSize, 'S', false},
    {ParaLetter::LinkStyle, 'Y', false},
};

// The letters of a run tag, in their order.
enum RunLetter { RunColour, RunFontName, RunSize, RunItalic, RunBold, RunBits, RunVertPosition };

// The place of each letter in its fixed order (-1: no letter). Letters are read in that
// order, each only where it stands next: a letter whose place has been passed ends the
// letters, so a tag is read in one pass with one look-up per letter. No letter occurs
// twice in an order.
struct LetterOrder {
    signed char place[256];
    constexpr explicit LetterOrder(const char* letters) : place{} {
        for (int c = 0; c < 256; ++c) {
            place[c] = -1;
        }
        for (int i = 0; letters[i] != '\0'; ++i) {
            place[static_cast<unsigned char>(letters[i])] = static_cast<signed char>(i);
        }
    }
};

constexpr char OpenerLetterChars[] = "cFsypPANMLIlrtbCSY";
constexpr LetterOrder OpenerOrder(OpenerLetterChars);
constexpr LetterOrder RunOrder("cFsigyp");

constexpr bool openerOrderMatches() {
    for (size_t i = 0; i < std::size(OpenerLetters); ++i) {
        if (OpenerLetters[i].ch != OpenerLetterChars[i] || OpenerOrder.place[static_cast<unsigned char>(OpenerLetters[i].ch)] != static_cast<int>(i)) {
            return false;
        }
    }
    return std::size(OpenerLetters) + 1 == std::size(OpenerLetterChars);
}
static_assert(openerOrderMatches(), "the opener's letters are read in the order of their table");

}  // namespace

std::optional<qint32> ReadOpenerStyleIndex(MarkupStream& s, MarkupContext& context) {
    if (!atLetter(s, 'S')) {
        return std::nullopt;
    }
    const qint64 index = letterValue(s, false, context);
    return index == NoValue ? std::nullopt : std::optional<qint32>(static_cast<qint32>(index));
}

void ReadOpenerLetters(MarkupStream& s, MarkupContext& context, TAEHParaStyle& style) {
    for (int next = 0;;) {
        const int place = OpenerOrder.place[static_cast<unsigned char>(s.peek())];
        if (place < next) {
            return;
        }
        next = place + 1;
        const LetterSpec& entry = OpenerLetters[place];
        if (entry.letter == ParaLetter::FontName) {
            if (auto name = readFontName(s, context)) {
                style.SetFontName(*name);
            }
        } else if (const qint64 v = letterValue(s, entry.colour, context); v != NoValue) {
            style.setValue(entry.letter, entry.sevenBits ? (v & 0x7F) : v);
        }
    }
}

namespace {

// The style letters of a run tag: y gives the style bits (else they are inherited), then
// i and g set (value 1) or clear the italic and bold bits.
struct StyleLetters {
    std::optional<qint64> italic;
    std::optional<qint64> bold;
    std::optional<qint64> bits;

    quint8 apply(quint8 inherited) const {
        quint8 b = bits ? static_cast<quint8>(*bits) : inherited;
        if (italic) {
            b = *italic == 1 ? (b | 2) : (b & ~2);
        }
        if (bold) {
            b = *bold == 1 ? (b | 1) : (b & ~1);
        }
        return b;
    }
};

// Calls onLetter for each letter of a run tag in its place (the stream at the letter; the
// call reads its value).
template <class OnLetter>
void ForEachRunLetter(MarkupStream& s, OnLetter onLetter) {
    for (int next = 0;;) {
        const int place = RunOrder.place[static_cast<unsigned char>(s.peek())];
        if (place < next) {
            return;
        }
        next = place + 1;
        onLetter(static_cast<RunLetter>(place));
    }
}

}  // namespace

quint8 RunLetters::styleBits(quint8 inherited) const {
    return StyleLetters{italic, bold, bits}.apply(inherited);
}

RunLetters ReadRunLetters(MarkupStream& s, MarkupContext& context) {
    RunLetters r;
    ForEachRunLetter(s, [&](RunLetter letter) {
        switch (letter) {
            case RunColour:
                r.colour = readLetterValue(s, true, context);
                break;
            case RunFontName:
                r.fontName = readFontName(s, context);
                break;
            case RunSize:
                r.size = readLetterValue(s, false, context);
                break;
            case RunItalic:
                r.italic = readLetterValue(s, false, context);
                break;
            case RunBold:
                r.bold = readLetterValue(s, false, context);
                break;
            case RunBits:
                r.bits = readLetterValue(s, false, context);
                break;
            default:
                r.vertPosition = readLetterValue(s, false, context);
                break;
        }
    });
    return r;
}

namespace {

// The fonts of the text being read, each known by a small number from its stored name,
// size and style bits. A name is decoded, and a font's metrics and widths are asked of the
// measurer, once per text; runs then compare numbers.
class FontTable {
public:
    explicit FontTable(const TextMeasurer& measurer) : measurer_(measurer) {}

    struct Font {
        int name = 0;
        int pointSize = 0;
        quint8 style = 0;
        FontMetrics metrics;
        std::shared_ptr<const FontWidths> widths;
        // The paragraph that last used the font, and the index of its widths among that
        // paragraph's fonts.
        quint64 paragraph = 0;
        qint32 widthsIndex = -1;
    };

    // The style objects hand out the same bytes from one paragraph to the next, so a name
    // is recognised by its address before its bytes are compared.
    int nameId(const QByteArray& stored) {
        for (size_t i = 0; i < names_.size(); ++i) {
            const QByteArray& known = names_[i].stored;
            if ((known.constData() == stored.constData() && known.size() == stored.size()) || known == stored) {
                return static_cast<int>(i);
            }
        }
        names_.push_back({stored, MakeFontSpec(stored, 0, 0).name});
        return static_cast<int>(names_.size()) - 1;
    }

    // The number of a paragraph's font name: its style object's unless it names its own.
    int nameId(const TAEHParaStyle& style) {
        if (style.has(ParaLetter::FontName)) {
            return nameId(style.GetFontName());
        }
        const StyleObject* base = &style.Base();
        if (base != lastBase_) {
            lastBaseName_ = nameId(base->fontName);
            lastBase_ = base;
        }
        return lastBaseName_;
    }

    int fontId(int name, int pointSize, quint8 style) {
        const quint64 key = fontKey(name, pointSize, style);
        // Runs move between a few fonts (the paragraph's, a run tag's, a link's): those are
        // found in a small table of recent ones before the list of all is searched.
        Recent& recent = recent_[(key * 0x9E3779B97F4A7C15ull) >> (64 - RecentBits)];
        if (recent.key == key) {
            return recent.font;
        }
        const int font = findFont(key, name, pointSize, style);
        recent = {key, font};
        return font;
    }

    Font& font(int id) { return fonts_[static_cast<size_t>(id)]; }

    // A number for each paragraph read with the table, none 0.
    quint64 nextParagraph() { return ++paragraphs_; }

    // The font of a paragraph that overrides none of its style object's font letters,
    // made once per style object.
    const TAEHFontStyle& baseFont(const StyleObject* base) {
        for (const auto& [object, font] : baseFonts_) {
            if (object == base) {
                return *font;
            }
        }
        auto font = std::make_unique<TAEHFontStyle>();
        font->Assign(TAEHParaStyle(base));
        baseFonts_.emplace_back(base, std::move(font));
        return *baseFonts_.back().second;
    }

private:
    // The font of a key not among the recent ones, measured when it is new.
    [[gnu::noinline]] int findFont(quint64 key, int name, int pointSize, quint8 style) {
        for (size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == key) {
                return static_cast<int>(i);
            }
        }
        const FontSpec face{names_[static_cast<size_t>(name)].decoded, pointSize, style};
        Font font{name, pointSize, style, measurer_.metrics(face), nullptr};
        font.widths = measurer_.fontWidths(face);
        fonts_.push_back(std::move(font));
        keys_.push_back(key);
        return static_cast<int>(fonts_.size()) - 1;
    }

    struct Name {
        QByteArray stored;
        QString decoded;
    };
    // Name, size and style bits in one number, so that a font is found by one comparison
    // per font known.
    static quint64 fontKey(int name, int pointSize, quint8 style) {
        return (static_cast<quint64>(static_cast<quint32>(name)) << 40) |
               (static_cast<quint64>(static_cast<quint32>(pointSize)) << 8) | style;
    }

    struct Recent {
        quint64 key = ~quint64(0);  // no font's: style bits stop at 15
        int font = -1;
    };
    static constexpr int RecentBits = 4;

    const TextMeasurer& measurer_;
    Recent recent_[1 << RecentBits];
    std::vector<Name> names_;
    std::vector<Font> fonts_;
    std::vector<quint64> keys_;
    std::vector<std::pair<const StyleObject*, std::unique_ptr<TAEHFontStyle>>> baseFonts_;
    // The last style object whose name was numbered: paragraphs mostly repeat the one
    // before.
    const StyleObject* lastBase_ = nullptr;
    int lastBaseName_ = -1;
    quint64 paragraphs_ = 0;
};

// The characters of a paragraph as they are read, kept from one paragraph to the next
// of a text: the first paragraph makes it as large as the rest of the text, so the
// others are read without asking for memory; the paragraph's text is made once, when
// the paragraph ends.
class CharBuffer {
public:
    char* data() { return data_.get(); }
    qsizetype size() const { return size_; }
    // Room for at least n characters; what the buffer held is dropped.
    char* grow(qsizetype n) {
        const qsizetype size = std::max(n, 2 * size_ + 256);
        data_ = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(size));
        size_ = size;
        return data_.get();
    }

private:
    std::unique_ptr<char[]> data_;
    qsizetype size_ = 0;
};

// The characters that end a run of plain characters: a tag, a reference, and the
// characters that are dropped.
struct RunStopTable {
    bool stops[256] = {};
    constexpr RunStopTable() {
        for (int c = 0; c < 32; ++c) {
            stops[c] = true;
        }
        stops[static_cast<int>('<')] = true;
        stops[static_cast<int>('&')] = true;
    }
};
constexpr RunStopTable RunStops;

#if defined(__SSE2__)
// The stops among sixteen bytes at p, one bit each.
inline unsigned StopBits16(const char* p) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    // min(x, 31) == x exactly when x < 32 (unsigned).
    const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8('<')), _mm_cmpeq_epi8(x, _mm_set1_epi8('&'))),
                                      _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(31)), x));
    return static_cast<unsigned>(_mm_movemask_epi8(hits));
}
#endif

// Where the stops lie among the 64 bytes from `base`, one bit each: the next stop is
// mostly among the bytes already tested, so finding it takes no test of its own and
// no decision per sixteen bytes.
struct StopWindow {
    const char* base = nullptr;
    quint64 bits = 0;

    // The stops from p on, p's own first (none: p outside the window or no stop left).
    quint64 from(const char* p) const {
        const auto offset = static_cast<quintptr>(p - base);
        return offset < 64 ? bits >> offset : 0;
    }
#if defined(__SSE2__)
    // Tests the 64 bytes from p (they are there to read).
    quint64 load(const char* p) {
        base = p;
        bits = static_cast<quint64>(StopBits16(p)) | (static_cast<quint64>(StopBits16(p + 16)) << 16) |
               (static_cast<quint64>(StopBits16(p + 32)) << 32) | (static_cast<quint64>(StopBits16(p + 48)) << 48);
        return bits;
    }
#endif
};

bool isDropped(char ch) {
    return static_cast<unsigned char>(ch) < 32;  // line breaks in a stored text are no characters
}

// At "&" (p before end): the character of "&amp;", "&lt;" or "&gt;" and the length of the
// reference, or 0. The entity table gives the same for them. (Comparisons of a fixed
// length are made in one or two machine comparisons.)
int commonReference(const char* p, const char* end, char& decoded) {
    const qsizetype left = end - p;
    if (left >= 4 && (std::memcmp(p, "&lt;", 4) == 0 || std::memcmp(p, "&gt;", 4) == 0)) {
        decoded = p[1] == 'l' ? '<' : '>';
        return 4;
    }
    if (left >= 5 && std::memcmp(p, "&amp;", 5) == 0) {
        decoded = '&';
        return 5;
    }
    return 0;
}

// A text uses a few openers and run tags over and over. What reading one of them did is
// kept per text by the tag's bytes up to its ">" (when the tag closes within sixteen
// bytes) and, for a run tag, the style object of the paragraph font it starts from; the
// same tag again is then taken from there. Only a tag whose letters ended at its ">" is
// kept: what was read depends on nothing past it.
struct TagKey {
    quint64 low = 0;
    quint64 high = 0;
    const StyleObject* base = nullptr;
    int length = -1;  // none: no tag's

    bool operator==(const TagKey&) const = default;
    size_t slot(int bits) const {
        const quint64 mixed = low ^ ((high << 29) | (high >> 35)) ^ reinterpret_cast<quintptr>(base) ^
                              static_cast<quint64>(length);
        return static_cast<size_t>((mixed * 0x9E3779B97F4A7C15ull) >> (64 - bits));
    }
};

// The bytes from p up to the next ">" when it stands within sixteen bytes (and sixteen
// bytes are there to read); false otherwise.
bool ReadTagKey(const char* p, const char* end, TagKey& key) {
#if defined(__SSE2__) && defined(__x86_64__)
    if (end - p < 16) {
        return false;
    }
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const unsigned close = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('>'))));
    if (close == 0) {
        return false;
    }
    const int length = __builtin_ctz(close);
    // The bytes before the ">" kept, the rest cleared.
    const __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(length)),
                                        _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    const __m128i bytes = _mm_and_si128(x, keep);
    key.low = static_cast<quint64>(_mm_cvtsi128_si64(bytes));
    key.high = static_cast<quint64>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
    key.length = length;
    return true;
#else
    (void)p;
    (void)end;
    (void)key;
    return false;
#endif
}

// A small table of tags read: a key has four places (a set), and a tag kept takes the
// first of its set, moving the others down and the last out. Four places per set keep the
// few tags of a text from pushing each other out wherever their keys fall (a key holds a
// style object's address); the table is made at the first tag kept.
template <class Effect>
class TagMemo {
public:
    const Effect* find(const TagKey& key) const {
        if (!slots_) {
            return nullptr;
        }
        const Slot* set = &(*slots_)[key.slot(SetBits) * Ways];
        for (int way = 0; way < Ways; ++way) {
            if (set[way].key == key) {
                return &set[way].effect;
            }
        }
        return nullptr;
    }
    void keep(const TagKey& key, const Effect& effect) {
        if (!slots_) {
            slots_ = std::make_unique<std::array<Slot, Ways << SetBits>>();
        }
        Slot* set = &(*slots_)[key.slot(SetBits) * Ways];
        std::move_backward(set, set + Ways - 1, set + Ways);
        set[0].key = key;
        set[0].effect = effect;
    }

private:
    static constexpr int SetBits = 3;
    static constexpr int Ways = 4;
    struct Slot {
        TagKey key;
        Effect effect;
    };
    std::unique_ptr<std::array<Slot, Ways << SetBits>> slots_;
};

// The font runs are read in: the number of its name, its size and style bits, its number
// in the font table, and its vertical position.
struct RunFont {
    int name = 0;
    int size = 0;
    quint8 style = 0;
    int font = -1;
    quint8 vert = 0;
};

// What an opener sets: the paragraph style and what follows from it.
struct OpenerEffect {
    TAEHParaStyle style;
    const StyleObject* baseFont = nullptr;  // the style object, when the font is its own
    int paraName = 0;
    int linkSize = -1;
    quint8 linkStyle = 0;
    RunFont run;
};

// What a first run tag at a place sets, starting from a paragraph font that is its style
// object's.
struct RunTagEffect {
    TAEHFontStyle style;
    RunFont run;
};

struct TagMemos {
    TagMemo<OpenerEffect> openers;
    TagMemo<RunTagEffect> runTags;
};

// What the paragraphs of one text share while it is read.
struct TextReading {
    explicit TextReading(const TextMeasurer& measurer, bool inPlace = false) : inPlace(inPlace), fonts(measurer) {}
    // Whether the paragraphs' characters are read straight into the texts' block (one
    // block about as large as the stored text), instead of aside and copied in when the
    // paragraph ends: for a whole stored text, not for a cell or a paragraph read alone,
    // whose rest of the text may be much longer than what they read.
    bool inPlace;
    FontTable fonts;
    CharBuffer buffer;
    StopWindow stops;
    TagMemos memos;
    ParagraphTextArena texts;
};

// The state of one paragraph being read.
class ParagraphReader {
public:
    ParagraphReader(TAEHparag& p, MarkupStream& s, MarkupContext& c, const PasteTranslation* t, TextReading& text)
        : para_(p),
          s_(s),
          context_(c),
          translation_(t),
          fonts_(text.fonts),
          buffer_(text.buffer),
          stops_(text.stops),
          memos_(text.memos),
          texts_(text.texts),
          text_(buffer_.data()),
          length_(p.text.size()),
          room_(buffer_.size()),
          paragraph_(fonts_.nextParagraph()) {
        // Every character read comes from at least one byte of the stream, and copyPlain
        // writes ahead no further than bytes are left to read, so room for what the
        // paragraph holds, the rest of the text and sixteen bytes to spare is never
        // outgrown: characters are appended unchecked. (Read in place, the paragraphs
        // before took no more room than they read, so one block holds all.)
        const qsizetype needed = length_ + (s.end() - s.pos()) + 16;
        if (text.inPlace && needed < ParagraphTextArena::largestBlock) {
            inPlace_ = true;
            text_ = texts_.reserve(needed + 1);
            room_ = needed;
        } else if (needed > room_) {
            text_ = buffer_.grow(needed);
            room_ = buffer_.size();
        }
        if (length_ > 0) {
            std::memcpy(text_, p.text.constData(), static_cast<size_t>(length_));
        }
    }

    bool read();

private:
    enum class Opener { Paragraph, NoStyle, TextEnded };
    Opener readOpener();
    void readContent(bool& textEnded);
    const char* copyPlain(const char* p, const char* end);
    void readRunTag();
    void afterRunTag();
    void readMark();
    void appendByte(char ch) {
        Q_ASSERT(length_ < room_);
        text_[length_++] = ch;
    }
    void setRunFont(const TAEHFontStyle& style, int name);
    void appendObject(MarkupObject* object);
    [[gnu::always_inline]] inline void measure();
    [[gnu::noinline]] void addParagraphFont(FontTable::Font& font);
    // The run starting at the paragraph's end, made when the last run starts earlier; its
    // caller sets what is in force in it.
    TextRun& runHere();
    void setLinkFont();
    void skipToTagEnd() { s_.seek(s_.find('>') + 1); }
    int length() const { return static_cast<int>(length_); }

    TAEHparag& para_;
    MarkupStream& s_;
    MarkupContext& context_;
    const PasteTranslation* translation_;
    FontTable& fonts_;
    CharBuffer& buffer_;
    StopWindow& stops_;
    TagMemos& memos_;
    ParagraphTextArena& texts_;

    // The paragraph's characters (those it had first, then those read), in the buffer
    // until the paragraph ends.
    char* text_ = nullptr;
    qsizetype length_;
    qsizetype room_;
    bool inPlace_ = false;  // text_ is the place the texts' block reserved

    // The number of the paragraph font's name (the paragraph font itself, which a run
    // tag starts from, is the style's font style until the paragraph ends).
    int paraName_ = 0;
    // The style object whose font the paragraph font is, or none when the opener changed
    // it (run tags are then not taken from the memo).
    const StyleObject* paraBaseFont_ = nullptr;
    // The paragraph's link size and style bits.
    int linkSize_ = -1;
    quint8 linkStyle_ = 0;
    // The run style the last run tag set (-1: none yet): the paragraph's working font
    // once the paragraph ends.
    qint32 lastRunStyle_ = -1;
    // The run font (from the last run tag) and the font in force (the link font inside a
    // link).
    RunFont run_;
    int font_ = -1;
    qint32 link_ = -1;
    int height_ = 0;
    int ascent_ = 0;
    // The number the font table gave the paragraph, and the index of the widths of the
    // font last measured in the paragraph's fonts.
    quint64 paragraph_;
    qint32 widthsIndex_ = -1;
    // The link font of the run font last asked for (-1: none yet).
    int linkFontOf_ = -1;
    int linkFont_ = -1;
};

bool ParagraphReader::read() {
    switch (readOpener()) {
        case Opener::TextEnded:
            return true;
        case Opener::NoStyle:
            return s_.atEnd();
        case Opener::Paragraph:
            break;
    }
    bool textEnded = false;
    readContent(textEnded);
    para_.text = inPlace_ ? texts_.commit(length_) : texts_.take(text_, length_, s_.end() - s_.pos());
    if (lastRunStyle_ >= 0) {
        para_.style.FontStyle() = para_.runStyles[static_cast<size_t>(lastRunStyle_)];
    }
    if (length_ == 0) {
        font_ = run_.font;
        measure();
    }
    if (para_.defaultLineHeight <= 0) {
        para_.defaultLineHeight = 20;
    }
    return textEnded || s_.atEnd();
}


ParagraphReader::Opener ParagraphReader::readOpener() {
    // The paragraph before stopped at this opener's "<Z"; otherwise the next tag.
    const qsizetype at = s_.pos();
    if (s_.end() - at > 2 && s_.data()[at] == '<' && s_.data()[at + 1] == 'Z') {
        s_.moveTo(at + 3);  // "<", "Z" and the blank
    } else {
        s_.seek(s_.find('<'));
        if (s_.atEnd()) {
            return Opener::TextEnded;
        }
        if (s_.lookingAt("<T>")) {
            // A text with no paragraph (an empty table cell).
            s_.skip(3);
            return Opener::TextEnded;
        }
        s_.skip(3);  // "<", the tag's letter and the blank
    }
    const qsizetype letters = s_.pos();
    TagKey key;
    const bool keyed = ReadTagKey(s_.data() + letters, s_.data() + s_.end(), key);
    if (const OpenerEffect* known = keyed ? memos_.openers.find(key) : nullptr) {
        para_.style = known->style;
        para_.hasStyle = true;
        paraBaseFont_ = known->baseFont;
        paraName_ = known->paraName;
        linkSize_ = known->linkSize;
        linkStyle_ = known->linkStyle;
        run_ = known->run;
        s_.moveTo(letters + key.length + 1);  // the key's sixteen bytes are there
    } else {
        std::optional<qint32> index = ReadOpenerStyleIndex(s_, context_);
        if (!index) {
            skipToTagEnd();
            return Opener::NoStyle;
        }
        qint32 styleIndex = *index;
        if (translation_) {
            const qint32 id = static_cast<qint32>((StyleKind << 24) | (static_cast<quint32>(styleIndex) & 0xFFFFFF));
            styleIndex = static_cast<qint32>(static_cast<quint32>(PasteTranslation::translate(translation_->ids, id)) &
                                             0xFFFFFF);
        }
        const StyleObject* base = context_.styleObject(styleIndex);
        if (!base) {
            base = context_.styleObject(0);
        }
        TAEHParaStyle& style = para_.style;
        style.SetBaseStyle(base);
        style.ClearOverrides();
        para_.hasStyle = true;
        ReadOpenerLetters(s_, context_, style);
        const bool ownTag = keyed && s_.pos() == letters + key.length;
        skipToTagEnd();

        constexpr quint32 fontLetters = (1u << static_cast<int>(ParaLetter::Colour)) |
                                        (1u << static_cast<int>(ParaLetter::FontName)) |
                                        (1u << static_cast<int>(ParaLetter::Size)) |
                                        (1u << static_cast<int>(ParaLetter::Style)) |
                                        (1u << static_cast<int>(ParaLetter::VertPosition));
        if ((style.flags() & fontLetters) == 0) {
            style.FontStyle() = fonts_.baseFont(base);
            paraBaseFont_ = base;
        } else {
            style.FontStyle().Assign(style);
            paraBaseFont_ = nullptr;
        }
        const TAEHFontStyle& font = style.FontStyle();
        paraName_ = fonts_.nameId(style);
        linkSize_ = style.GetLinkSize();
        linkStyle_ = style.GetLinkStyle();
        setRunFont(font, paraName_);
        run_.vert = font.GetVertPosition();
        if (ownTag) {
            memos_.openers.keep(key, {style, paraBaseFont_, paraName_, linkSize_, linkStyle_, run_});
        }
    }
    font_ = run_.font;
    measure();
    para_.defaultLineHeight = height_;
    return Opener::Paragraph;
}

inline void ParagraphReader::measure() {
    // Runs mostly return to a font measured just before (a link's end, a run tag that
    // only changes the colour): its metrics and widths are known.
    FontTable::Font& font = fonts_.font(font_);
    if (font.paragraph != paragraph_) {
        addParagraphFont(font);
    }
    // Kept in locals and written once: values just written are not read back wider than
    // they were written (the processor cannot forward such a read and stalls on it).
    const qint32 widths = font.widthsIndex;
    int height = font.metrics.height;
    int ascent = font.metrics.ascent;
    if (run_.vert == 1) {
        height += height / 2;
    } else if (run_.vert == 2) {
        ascent += height / 2;
    }
    widthsIndex_ = widths;
    height_ = height;
    ascent_ = ascent;
    // The characters from here on are measured afresh in the font in force: the run
    // starting here takes it (written where it stays, field by field).
    TextRun& run = runHere();
    run.link = link_;
    run.height = height;
    run.ascent = ascent;
    run.font = widths;
}

// The first use of a font in the paragraph, out of line so that measuring stays small.
void ParagraphReader::addParagraphFont(FontTable::Font& font) {
    // Fonts of the same widths share one entry of the paragraph's fonts.
    // A paragraph uses a few fonts: a plain search (a library search unrolled for long
    // lists costs more than it saves here).
    auto& fonts = para_.fonts;
    const size_t count = fonts.size();
    size_t at = 0;
    while (at < count && fonts[at] != font.widths) {
        ++at;
    }
    font.widthsIndex = static_cast<qint32>(at);
    font.paragraph = paragraph_;
    if (at == count) {
        fonts.push_back(font.widths);
    }
}

inline TextRun& ParagraphReader::runHere() {
    TextRun& last = para_.runs.back();
    if (last.start == length()) {
        return last;
    }
    TextRun& run = para_.runs.emplace_back();
    run.start = length();
    return run;
}

// The style's font (name, size and style bits, as style.fontSpec() gives them); name is
// the number of its font name.
void ParagraphReader::setRunFont(const TAEHFontStyle& style, int name) {
    run_.name = name;
    run_.size = style.GetSize();
    run_.style = static_cast<quint8>(style.GetStyle() & StyleBitsMask);
    run_.font = fonts_.fontId(run_.name, run_.size, run_.style);
}

void ParagraphReader::setLinkFont() {
    // Links mostly follow one another in one run font.
    if (linkFontOf_ != run_.font) {
        // A link size of its own is a size above 0, as painting and printing take it: -1
        // and any other stored value mean the size of the text around the link.
        linkFont_ = fonts_.fontId(run_.name, linkSize_ > 0 ? linkSize_ : run_.size,
                                  static_cast<quint8>((run_.style ^ linkStyle_) & StyleBitsMask));
        linkFontOf_ = run_.font;
    }
    font_ = linkFont_;
}

void ParagraphReader::appendObject(MarkupObject* object) {
    const int height = object->height();
    const int width = object->width();
    const int at = length();
    appendByte(' ');
    const auto index = static_cast<qint32>(para_.objects.size());
    para_.objects.push_back(object);
    TextRun& after = para_.placeObjectRun(at, index, width, height, height);
    after.link = link_;
    after.height = height_;
    after.ascent = ascent_;
    after.font = widthsIndex_;
}

// Copies plain characters from p up to the next tag or reference (dropping those that
// are no characters); answers where it stopped. Where the processor allows it, the stops
// among 64 bytes are found at once and kept for the next call, and the plain characters
// are copied sixteen bytes at a time (the buffer has room for the rest of the text and
// more), only the plain ones counting.
const char* ParagraphReader::copyPlain(const char* p, const char* end) {
    // The buffer's state in locals: stores through char pointers may alias members.
    char* const text = text_;
    qsizetype length = length_;
#if defined(__SSE2__)
    // At a stop: the three references the writer makes are taken and the characters that
    // are dropped skipped (true); a tag and any other reference end the plain characters.
    auto passStop = [&] {
        if (*p == '&') {
            char decoded = 0;
            if (const int n = commonReference(p, end, decoded)) {
                text[length++] = decoded;  // room: more bytes were tested than taken
                p += n;
                return true;
            }
        }
        if (!isDropped(*p)) {
            return false;
        }
        ++p;
        return true;
    };
    StopWindow& stops = stops_;
    while (end - p >= 64) {
        quint64 ahead = stops.from(p);
        if (ahead == 0) {
            ahead = stops.load(p);
            if (ahead == 0) {
                for (int k = 0; k < 64; k += 16) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length + k),
                                     _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + k)));
                }
                length += 64;
                p += 64;
                continue;
            }
        }
        // The plain characters up to the stop: 32 bytes copied whatever their number
        // (the buffer has room for the rest of the text, and 64 bytes are left), more
        // only when the stop lies further.
        const int plain = __builtin_ctzll(ahead);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length + 16),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)));
        if (plain > 32) [[unlikely]] {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length + 32),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length + 48),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 48)));
        }
        length += plain;
        p += plain;
        if (!passStop()) {
            length_ = length;
            return p;
        }
    }
    // Near the end of the text, sixteen bytes at a time.
    while (end - p >= 16) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length), _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
        const unsigned mask = StopBits16(p);
        if (mask == 0) {
            length += 16;
            p += 16;
            continue;
        }
        const int plain = __builtin_ctz(mask);
        length += plain;
        p += plain;
        if (!passStop()) {
            length_ = length;
            return p;
        }
    }
#endif
    length_ = length;
    for (; p < end; ++p) {
        if (RunStops.stops[static_cast<unsigned char>(*p)]) {
            if (!isDropped(*p)) {
                break;
            }
            continue;
        }
        appendByte(*p);
    }
    return p;
}

void ParagraphReader::readContent(bool& textEnded) {
    const char* const data = s_.data();
    const char* const end = data + s_.end();
    const char* p = data + s_.pos();
    // Tags and references go through the stream; p follows it after each.
    auto sync = [&] { s_.moveTo(p - data); };
    auto resume = [&] { p = data + s_.pos(); };
    for (;;) {
        // Up to a tag or a reference (copyPlain takes most of those the writer makes).
        p = copyPlain(p, end);
        if (p == end) {
            break;
        }
        if (*p == '&') {
            // The three references the writer makes are taken at once; the others go
            // through the entity table.
            char decoded = 0;
            if (const int n = commonReference(p, end, decoded)) {
                appendByte(decoded);
                p += n;
                continue;
            }
            qsizetype pos = p - data;
            decoded = engine::DecodeCharReference(s_.textView(), pos);
            s_.seek(pos);
            resume();
            if (!isDropped(decoded)) {
                appendByte(decoded);
            }
            continue;
        }
        const char tag = end - p > 1 ? p[1] : '\0';
        switch (tag) {
            case '$':
                sync();
                readMark();
                resume();
                break;
            case '%':
                if (end - p >= 3 && p[2] == '>') {
                    p += 3;
                    link_ = -1;
                    font_ = run_.font;
                    measure();
                } else {
                    sync();
                    skipToTagEnd();
                    resume();
                }
                break;
            case 'D':
            case 'F':
            case 'R': {
                const char closer[4] = {'<', static_cast<char>(tag - 'A' + 'a'), '>', '\0'};
                // A section without its closer ends the text there.
                sync();
                s_.seek(s_.find(QByteArrayView(closer, 3)) + 3);
                resume();
                break;
            }
            case 'T':
                sync();
                if (s_.lookingAt("<T>")) {
                    s_.skip(3);
                    textEnded = true;
                    return;
                }
                skipToTagEnd();
                resume();
                break;
            case 'Y':
                sync();
                readRunTag();
                resume();
                break;
            case 'Z':
                sync();
                return;
            default:
                sync();
                skipToTagEnd();
                resume();
                break;
        }
    }
    sync();
}

void ParagraphReader::readRunTag() {
    s_.skip(3);  // "<Y "
    // A first tag at this place starts from the paragraph font; a second one changes what
    // the first set.
    TextRun& run = runHere();
    const bool fresh = run.runStyle < 0;
    const qsizetype letters = s_.pos();
    TagKey key;
    const bool keyed = fresh && paraBaseFont_ && ReadTagKey(s_.data() + letters, s_.data() + s_.end(), key);
    key.base = paraBaseFont_;
    if (const RunTagEffect* known = keyed ? memos_.runTags.find(key) : nullptr) {
        run.runStyle = static_cast<qint32>(para_.runStyles.size());
        lastRunStyle_ = run.runStyle;
        para_.runStyles.push_back(known->style);
        run_ = known->run;
        s_.moveTo(letters + key.length + 1);  // the key's sixteen bytes are there
        afterRunTag();
        return;
    }
    if (fresh) {
        run.runStyle = static_cast<qint32>(para_.runStyles.size());
        para_.runStyles.push_back(para_.style.FontStyle());
    }
    lastRunStyle_ = run.runStyle;
    TAEHFontStyle& working = para_.runStyles[static_cast<size_t>(lastRunStyle_)];

    StyleLetters style;
    std::optional<qint64> vertPosition;
    bool named = false;
    ForEachRunLetter(s_, [&](RunLetter letter) {
        if (letter == RunFontName) {
            if (const auto name = readFontName(s_, context_)) {
                working.SetFontName(*name);
                named = true;
            }
            return;
        }
        const qint64 value = letterValue(s_, letter == RunColour, context_);
        if (value == NoValue) {
            return;
        }
        switch (letter) {
            case RunColour:
                working.SetColor(static_cast<quint32>(value));
                break;
            case RunSize:
                working.SetSize(static_cast<int>(value));
                break;
            case RunItalic:
                style.italic = value;
                break;
            case RunBold:
                style.bold = value;
                break;
            case RunBits:
                style.bits = value;
                break;
            default:
                vertPosition = value;
                break;
        }
    });
    const bool ownTag = keyed && s_.pos() == letters + key.length;
    skipToTagEnd();
    if (style.bits || style.italic || style.bold) {
        working.SetStyle(style.apply(working.GetStyle()));
    }
    if (vertPosition) {
        working.SetVertPosition(static_cast<quint8>(*vertPosition & 0x7F));
    }

    setRunFont(working, named ? fonts_.nameId(working.GetFontName()) : fresh ? paraName_ : run_.name);
    run_.vert = working.GetVertPosition();
    if (ownTag) {
        memos_.runTags.keep(key, {working, run_});
    }
    afterRunTag();
}

// The font in force after a run tag: the run font, or inside a link the link font made
// from it (a link with a size of its own keeps its font).
void ParagraphReader::afterRunTag() {
    if (link_ < 0) {
        font_ = run_.font;
    } else if (linkSize_ <= 0) {
        setLinkFont();
    }
    measure();
}

void ParagraphReader::readMark() {
    // "<$", eight hexadecimal digits, ">"; anything else is skipped like an unknown tag.
    const auto value =
        s_.pos() + 11 <= s_.end() && s_.peek(10) == '>' ? parseHex8(s_.data() + s_.pos() + 2) : std::nullopt;
    if (!value) {
        skipToTagEnd();
        return;
    }
    s_.moveTo(s_.pos() + 11);  // checked above
    const quint32 kind = *value >> 24;
    const qint32 low = static_cast<qint32>(*value & 0xFFFFFF);
    if (kind == ObjectMarkKind) {
        const qint32 index = translation_ ? PasteTranslation::translate(translation_->marks, low) : low;
        MarkupObject* object = context_.controlAt(index);
        if (!object) {
            return;
        }
        if (MarkupTable* table = object->table()) {
            if (s_.lookingAt("<@>")) {
                s_.skip(3);
                table->readNoCells();
            } else if (s_.depth < MaxCellDepth) {
                ++s_.depth;
                table->readCells(s_, translation_, context_.readOnly(), para_.origin != MainText);
                --s_.depth;
            }
        }
        appendObject(object);
        return;
    }
    if (kind < 0x04 || kind == LocalKind) {
        qint32 target = static_cast<qint32>(*value);
        if (kind == LocalKind && translation_) {
            target = PasteTranslation::translate(translation_->ids, target);
        }
        link_ = target;
        setLinkFont();
        measure();
        return;
    }
}

}  // namespace

bool TAEHparag::ReadMarkup(MarkupStream& stream, MarkupContext& context, const PasteTranslation* translation) {
    TextReading text(context.measurer());
    return ParagraphReader(*this, stream, context, translation, text).read();
}

namespace {

int readParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation, bool inPlace) {
    // The paragraphs of one text share their fonts' numbers, buffer and tags read.
    TextReading text(context.measurer(), inPlace);
    int added = 0;
    while (!stream.atEnd()) {
        const qsizetype before = stream.pos();
        auto p = std::make_unique<TAEHparag>();
        p->origin = origin;
        const bool ended = ParagraphReader(*p, stream, context, translation, text).read();
        if (p->hasStyle) {
            paragraphs.push_back(std::move(p));
            ++added;
        }
        if (ended || stream.pos() == before) {
            break;
        }
    }
    return added;
}

}  // namespace

int ReadParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation) {
    return readParagraphs(stream, paragraphs, origin, context, translation, false);
}

ParagraphList ReadText(QByteArrayView stored, MarkupContext& context, const PasteTranslation* translation) {
    MarkupStream stream(stored);
    ParagraphList paragraphs;
    readParagraphs(stream, paragraphs, MainText, context, translation, true);
    return paragraphs;
}

}  // namespace render
