// Reading stored text into paragraphs.

#include "platform/text/cp1252.h"
#include "reader/engine/util/entities.h"
#include "reader/engine/util/messages.h"
#include "reader/render/markup/markup_letters.h"
#include "reader/render/markup/paragraph.h"

#include <algorithm>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <limits>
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

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// n hexadecimal digits at p, or nothing when one of them is not a digit.
std::optional<quint32> parseHex(const char* p, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = hexValue(p[i]);
        if (d < 0) {
            return std::nullopt;
        }
        v = (v << 4) | static_cast<quint32>(d);
    }
    return v;
}

std::optional<qint32> readNumber(MarkupStream& s, MarkupContext& context) {
    const auto field = valueField(s, context);
    return field ? parseNumber(*field) : std::nullopt;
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

// Reads the value after a letter (the stream at the letter).
std::optional<qint64> readLetterValue(MarkupStream& s, bool colour, MarkupContext& context) {
    s.skip(1);
    if (colour) {
        const auto c = readColour(s, context);
        return c ? std::optional<qint64>(*c) : std::nullopt;
    }
    const auto n = readNumber(s, context);
    return n ? std::optional<qint64>(*n) : std::nullopt;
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
    const std::optional<qint64> index = readLetterValue(s, false, context);
    return index ? std::optional<qint32>(static_cast<qint32>(*index)) : std::nullopt;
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
        } else if (auto v = readLetterValue(s, entry.colour, context)) {
            style.setValue(entry.letter, entry.sevenBits ? (*v & 0x7F) : *v);
        }
    }
}

quint8 RunLetters::styleBits(quint8 inherited) const {
    quint8 b = this->bits ? static_cast<quint8>(*this->bits) : inherited;
    if (italic) {
        b = *italic == 1 ? (b | 2) : (b & ~2);
    }
    if (bold) {
        b = *bold == 1 ? (b | 1) : (b & ~1);
    }
    return b;
}

RunLetters ReadRunLetters(MarkupStream& s, MarkupContext& context) {
    RunLetters r;
    for (int next = 0;;) {
        const int place = RunOrder.place[static_cast<unsigned char>(s.peek())];
        if (place < next) {
            return r;
        }
        next = place + 1;
        switch (place) {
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
    }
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
        if (key == lastKey_) {
            return lastFont_;
        }
        lastKey_ = key;
        for (size_t i = 0; i < keys_.size(); ++i) {
            if (keys_[i] == key) {
                lastFont_ = static_cast<int>(i);
                return lastFont_;
            }
        }
        const FontSpec face{names_[static_cast<size_t>(name)].decoded, pointSize, style};
        Font font{name, pointSize, style, measurer_.metrics(face), nullptr};
        font.widths = measurer_.fontWidths(face);
        fonts_.push_back(std::move(font));
        keys_.push_back(key);
        lastFont_ = static_cast<int>(fonts_.size()) - 1;
        return lastFont_;
    }

    const Font& font(int id) const { return fonts_[static_cast<size_t>(id)]; }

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

    const TextMeasurer& measurer_;
    std::vector<Name> names_;
    std::vector<Font> fonts_;
    std::vector<quint64> keys_;
    std::vector<std::pair<const StyleObject*, std::unique_ptr<TAEHFontStyle>>> baseFonts_;
    // The last font found and the last style object whose name was numbered: runs and
    // paragraphs mostly repeat the one before.
    quint64 lastKey_ = ~quint64(0);  // no font's: style bits stop at 15
    int lastFont_ = -1;
    const StyleObject* lastBase_ = nullptr;
    int lastBaseName_ = -1;
};

// What lies before the next paragraph opener "<Z" within n bytes: where it starts (or n),
// and how many run tags and marks may come first, so that the paragraph's vectors are
// made once at their size.
struct ParagraphExtent {
    qsizetype length = 0;
    size_t runTags = 0;
    size_t marks = 0;    // marks and link ends: each may start a run
    size_t objects = 0;  // object marks
};

ParagraphExtent findOpener(const char* p, qsizetype n) {
    ParagraphExtent extent{n, 0, 0, 0};
    const char* const end = p + n;
    for (const char* at = p; at < end;) {
        at = static_cast<const char*>(std::memchr(at, '<', static_cast<size_t>(end - at)));
        if (!at || at + 1 >= end) {
            break;
        }
        if (at[1] == 'Z') {
            extent.length = at - p;
            break;
        }
        extent.runTags += at[1] == 'Y';
        extent.marks += at[1] == '$' || at[1] == '%';
        extent.objects += at[1] == '$' && end - at > 3 && at[2] == 'F' && at[3] == 'F';
        ++at;
    }
    return extent;
}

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

// The first position in [p, end) of a character that ends a run, or end. Sixteen bytes
// are tested at a time where the processor allows it: most runs are dozens of bytes.
const char* findRunStop(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lt = _mm_set1_epi8('<');
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i control = _mm_set1_epi8(31);
    while (end - p >= 16) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // min(x, 31) == x exactly when x < 32 (unsigned).
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lt), _mm_cmpeq_epi8(x, amp)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(x, control), x));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
        p += 16;
    }
#endif
    for (; p < end; ++p) {
        if (RunStops.stops[static_cast<unsigned char>(*p)]) {
            break;
        }
    }
    return p;
}

// At "&": the character of "&amp;", "&lt;" or "&gt;" (the stream then after it), else 0.
// The entity table gives the same for them.
char commonReference(MarkupStream& s) {
    if (s.lookingAt("&amp;")) {
        s.skip(5);
        return '&';
    }
    if (s.peek(3) == ';' && s.peek(2) == 't' && (s.peek(1) == 'l' || s.peek(1) == 'g')) {
        const char decoded = s.peek(1) == 'l' ? '<' : '>';
        s.skip(4);
        return decoded;
    }
    return 0;
}

// The state of one paragraph being read.
class ParagraphReader {
public:
    ParagraphReader(TAEHparag& p, MarkupStream& s, MarkupContext& c, const PasteTranslation* t, FontTable& fonts)
        : para_(p), s_(s), context_(c), translation_(t), fonts_(fonts), length_(p.text.size()), room_(length_) {}

    bool read();

private:
    enum class Opener { Paragraph, NoStyle, TextEnded };
    Opener readOpener();
    void readContent(bool& textEnded);
    void readRunTag();
    void readMark();
    void appendChar(char ch);
    void appendRun(const char* p, qsizetype n) {
        if (n > room_ - length_) {
            grow(n);
        }
        std::memcpy(text_ + length_, p, static_cast<size_t>(n));
        length_ += n;
    }
    void grow(qsizetype n);
    template <class Style>
    void setRunFont(const Style& style, int name);
    void appendObject(MarkupObject* object);
    void measure();
    void beginRun();
    qint32 widthsIndex(const std::shared_ptr<const FontWidths>& widths);
    void setLinkFont();
    void skipToTagEnd() { s_.seek(s_.find('>') + 1); }
    int length() const { return static_cast<int>(length_); }

    TAEHparag& para_;
    MarkupStream& s_;
    MarkupContext& context_;
    const PasteTranslation* translation_;
    FontTable& fonts_;

    // The paragraph's characters are written into its text, made as long as the
    // paragraph's stored bytes at the opener (a character takes at least one), and cut to
    // their length at the end.
    char* text_ = nullptr;
    qsizetype length_;
    qsizetype room_;

    // The paragraph font, which a run tag starts from, and the number of its name.
    TAEHFontStyle paraFont_;
    int paraName_ = 0;
    // The run font (from the last run tag: its name, size and style bits, and its number)
    // and the font in force (the link font inside a link).
    int runName_ = 0;
    int runSize_ = 0;
    quint8 runStyle_ = 0;
    int runFont_ = -1;
    quint8 runVert_ = 0;
    int font_ = -1;
    qint32 link_ = -1;
    int height_ = 0;
    int ascent_ = 0;
    // The font last measured and the index of its widths in the paragraph's fonts.
    int measuredFont_ = -1;
    qint32 widthsIndex_ = -1;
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
    para_.text.resize(length_);
    if (length_ == 0) {
        font_ = runFont_;
        measure();
    }
    if (para_.defaultLineHeight <= 0) {
        para_.defaultLineHeight = 20;
    }
    return textEnded || s_.atEnd();
}

void ParagraphReader::grow(qsizetype n) {
    para_.text.resize(std::max(length_ + n, 2 * room_ + 16));
    text_ = para_.text.data();
    room_ = para_.text.size();
}

ParagraphReader::Opener ParagraphReader::readOpener() {
    s_.seek(s_.find('<'));
    if (s_.atEnd()) {
        return Opener::TextEnded;
    }
    if (s_.lookingAt("<T>")) {
        // A text with no paragraph (an empty table cell).
        s_.skip(3);
        return Opener::TextEnded;
    }
    s_.skip(3);  // "<", "Z" and the blank
    std::optional<qint32> index = ReadOpenerStyleIndex(s_, context_);
    if (!index) {
        skipToTagEnd();
        return Opener::NoStyle;
    }
    qint32 styleIndex = *index;
    if (translation_) {
        const qint32 id = static_cast<qint32>((StyleKind << 24) | (static_cast<quint32>(styleIndex) & 0xFFFFFF));
        styleIndex =
            static_cast<qint32>(static_cast<quint32>(PasteTranslation::translate(translation_->ids, id)) & 0xFFFFFF);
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
    skipToTagEnd();

    constexpr quint32 fontLetters = (1u << static_cast<int>(ParaLetter::Colour)) |
                                    (1u << static_cast<int>(ParaLetter::FontName)) |
                                    (1u << static_cast<int>(ParaLetter::Size)) |
                                    (1u << static_cast<int>(ParaLetter::Style)) |
                                    (1u << static_cast<int>(ParaLetter::VertPosition));
    if ((style.flags() & fontLetters) == 0) {
        style.FontStyle() = fonts_.baseFont(base);
    } else {
        style.FontStyle().Assign(style);
    }
    paraFont_ = style.FontStyle();
    paraName_ = fonts_.nameId(style);
    setRunFont(style, paraName_);
    runVert_ = style.GetVertPosition();
    font_ = runFont_;
    measure();
    para_.defaultLineHeight = height_;
    // Room for the characters up to the next paragraph (tags included, so a little more).
    // Looked for within a bounded window, so that many openers never rescan a long text.
    const qsizetype window = qMin<qsizetype>(s_.end() - s_.pos(), 1 << 16);
    const ParagraphExtent room = findOpener(s_.data() + s_.pos(), window);
    if (length_ == 0) {
        para_.text = QByteArray(room.length, Qt::Uninitialized);
    } else {
        para_.text.resize(length_ + room.length);
    }
    text_ = para_.text.data();
    room_ = para_.text.size();
    if (room.runTags + room.marks > 0) {
        para_.runs.reserve(1 + room.runTags + room.marks + room.objects);
    }
    if (room.runTags > 0) {
        para_.runStyles.reserve(room.runTags);
    }
    if (room.objects > 0) {
        para_.objects.reserve(room.objects);
    }
    return Opener::Paragraph;
}

void ParagraphReader::measure() {
    // Runs mostly return to a font measured just before (a link's end, a run tag that
    // only changes the colour): its metrics and widths are known.
    const FontTable::Font& font = fonts_.font(font_);
    if (font_ != measuredFont_) {
        widthsIndex_ = widthsIndex(font.widths);
        measuredFont_ = font_;
    }
    height_ = font.metrics.height;
    ascent_ = font.metrics.ascent;
    if (runVert_ == 1) {
        height_ += height_ / 2;
    } else if (runVert_ == 2) {
        ascent_ += height_ / 2;
    }
    beginRun();
}

// The characters from here on are measured afresh in the font in force.
void ParagraphReader::beginRun() {
    TextRun& run = para_.openRunAt(length());
    run.link = link_;
    run.height = height_;
    run.ascent = ascent_;
    run.font = widthsIndex_;
}

// Fonts of the same widths share one entry of the paragraph's fonts.
qint32 ParagraphReader::widthsIndex(const std::shared_ptr<const FontWidths>& widths) {
    auto& fonts = para_.fonts;
    const auto known = std::find(fonts.begin(), fonts.end(), widths);
    const auto index = static_cast<qint32>(known - fonts.begin());
    if (known == fonts.end()) {
        fonts.push_back(widths);
    }
    return index;
}

// The style's font (name, size and style bits, as style.fontSpec() gives them); name is
// the number of its font name.
template <class Style>
void ParagraphReader::setRunFont(const Style& style, int name) {
    runName_ = name;
    runSize_ = style.GetSize();
    runStyle_ = static_cast<quint8>(style.GetStyle() & StyleBitsMask);
    runFont_ = fonts_.fontId(runName_, runSize_, runStyle_);
}

void ParagraphReader::setLinkFont() {
    const TAEHParaStyle& style = para_.style;
    // A link size of its own is a size above 0, as painting and printing take it: -1
    // and any other stored value mean the size of the text around the link.
    const int linkSize = style.GetLinkSize();
    font_ = fonts_.fontId(runName_, linkSize > 0 ? linkSize : runSize_,
                          static_cast<quint8>((runStyle_ ^ style.GetLinkStyle()) & StyleBitsMask));
}

bool isDropped(char ch) {
    return static_cast<unsigned char>(ch) < 32;  // line breaks in a stored text are no characters
}

void ParagraphReader::appendChar(char ch) {
    if (!isDropped(ch)) {
        appendRun(&ch, 1);
    }
}

void ParagraphReader::appendObject(MarkupObject* object) {
    const int height = object->height();
    const int width = object->width();
    appendRun(" ", 1);
    para_.placeObjectRun(length() - 1, static_cast<qint32>(para_.objects.size()), width, height, height);
    para_.objects.push_back(object);
    beginRun();
}

void ParagraphReader::readContent(bool& textEnded) {
    while (!s_.atEnd()) {
        const char c = s_.peek();
        if (c == '&') {
            // The three references the writer makes are taken at once; the others go
            // through the entity table.
            if (const char decoded = commonReference(s_)) {
                appendRun(&decoded, 1);
                continue;
            }
            qsizetype pos = s_.pos();
            const char decoded = engine::DecodeCharReference(s_.textView(), pos);
            s_.seek(pos);
            appendChar(decoded);
            continue;
        }
        if (c != '<') {
            // A run of plain characters up to the next tag or reference, taken in pieces
            // between the characters that are dropped.
            const char* data = s_.data();
            qsizetype i = s_.pos();
            while (i < s_.end()) {
                const qsizetype start = i;
                i = findRunStop(data + i, data + s_.end()) - data;
                const char ch = i < s_.end() ? data[i] : '\0';
                if (i > start) {
                    appendRun(data + start, i - start);
                }
                if (i >= s_.end() || !isDropped(ch)) {
                    break;
                }
                ++i;
            }
            s_.seek(i);
            continue;
        }
        const char tag = s_.peek(1);
        switch (tag) {
            case '$':
                readMark();
                break;
            case '%':
                if (s_.lookingAt("<%>")) {
                    s_.skip(3);
                    link_ = -1;
                    font_ = runFont_;
                    measure();
                } else {
                    skipToTagEnd();
                }
                break;
            case 'D':
            case 'F':
            case 'R': {
                const char closer[4] = {'<', static_cast<char>(tag - 'A' + 'a'), '>', '\0'};
                // A section without its closer ends the text there.
                s_.seek(s_.find(QByteArrayView(closer, 3)) + 3);
                break;
            }
            case 'T':
                if (s_.lookingAt("<T>")) {
                    s_.skip(3);
                    textEnded = true;
                    return;
                }
                skipToTagEnd();
                break;
            case 'Y':
                readRunTag();
                break;
            case 'Z':
                return;
            default:
                skipToTagEnd();
                break;
        }
    }
}

void ParagraphReader::readRunTag() {
    s_.skip(3);  // "<Y "
    TAEHFontStyle& working = para_.style.FontStyle();
    const TAEHParaStyle& style = para_.style;
    const qint32 runStyle = para_.openRunAt(length()).runStyle;
    const bool fresh = runStyle < 0;

    const RunLetters letters = ReadRunLetters(s_, context_);
    skipToTagEnd();

    // A first tag at this place starts from the paragraph font; a second one changes what
    // the first set.
    if (fresh) {
        working = paraFont_;
    }
    if (letters.colour) {
        working.SetColor(static_cast<quint32>(*letters.colour));
    }
    if (letters.fontName) {
        working.SetFontName(*letters.fontName);
    }
    if (letters.size) {
        working.SetSize(static_cast<int>(*letters.size));
    }
    if (letters.bits || letters.italic || letters.bold) {
        working.SetStyle(letters.styleBits(working.GetStyle()));
    }
    if (letters.vertPosition) {
        working.SetVertPosition(static_cast<quint8>(*letters.vertPosition & 0x7F));
    }

    if (fresh) {
        para_.runs.back().runStyle = static_cast<qint32>(para_.runStyles.size());
        para_.runStyles.push_back(working);
    } else {
        para_.runStyles[static_cast<size_t>(runStyle)] = working;
    }

    setRunFont(working, letters.fontName ? fonts_.nameId(working.GetFontName()) : fresh ? paraName_ : runName_);
    runVert_ = working.GetVertPosition();
    if (link_ < 0) {
        font_ = runFont_;
    } else if (style.GetLinkSize() <= 0) {
        setLinkFont();
    }
    measure();
}

void ParagraphReader::readMark() {
    // "<$", eight hexadecimal digits, ">"; anything else is skipped like an unknown tag.
    const auto value =
        s_.pos() + 11 <= s_.end() && s_.peek(10) == '>' ? parseHex(s_.data() + s_.pos() + 2, 8) : std::nullopt;
    if (!value) {
        skipToTagEnd();
        return;
    }
    s_.skip(11);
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
    FontTable fonts(context.measurer());
    return ParagraphReader(*this, stream, context, translation, fonts).read();
}

int ReadParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation) {
    // The paragraphs of one text share their fonts' numbers.
    FontTable fonts(context.measurer());
    int added = 0;
    while (!stream.atEnd()) {
        const qsizetype before = stream.pos();
        auto p = std::make_unique<TAEHparag>();
        p->origin = origin;
        const bool ended = ParagraphReader(*p, stream, context, translation, fonts).read();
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

ParagraphList ReadText(QByteArrayView stored, MarkupContext& context, const PasteTranslation* translation) {
    MarkupStream stream(stored);
    ParagraphList paragraphs;
    ReadParagraphs(stream, paragraphs, MainText, context, translation);
    return paragraphs;
}

}  // namespace render
