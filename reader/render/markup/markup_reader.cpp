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

// Reads the letter's value when the letter stands at the position.
std::optional<qint64> readLetterValue(MarkupStream& s, char letter, bool colour, MarkupContext& context) {
    if (!atLetter(s, letter)) {
        return std::nullopt;
    }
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

}  // namespace

std::optional<qint32> ReadOpenerStyleIndex(MarkupStream& s, MarkupContext& context) {
    const std::optional<qint64> index = readLetterValue(s, 'S', false, context);
    return index ? std::optional<qint32>(static_cast<qint32>(*index)) : std::nullopt;
}

void ReadOpenerLetters(MarkupStream& s, MarkupContext& context, TAEHParaStyle& style) {
    for (const LetterSpec& entry : OpenerLetters) {
        if (entry.letter == ParaLetter::FontName) {
            if (atLetter(s, 'F')) {
                if (auto name = readFontName(s, context)) {
                    style.SetFontName(*name);
                }
            }
            continue;
        }
        if (auto v = readLetterValue(s, entry.ch, entry.colour, context)) {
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
    r.colour = readLetterValue(s, 'c', true, context);
    if (atLetter(s, 'F')) {
        r.fontName = readFontName(s, context);
    }
    r.size = readLetterValue(s, 's', false, context);
    r.italic = readLetterValue(s, 'i', false, context);
    r.bold = readLetterValue(s, 'g', false, context);
    r.bits = readLetterValue(s, 'y', false, context);
    r.vertPosition = readLetterValue(s, 'p', false, context);
    return r;
}

namespace {

// The font name as text. Run tags and openers mostly name the font of the one before,
// so the last name decoded is kept (per thread, as readers may run on several).
const QString& decodedFontName(const QByteArray& name) {
    thread_local QByteArray lastName;
    thread_local QString lastDecoded;
    if (name != lastName || lastDecoded.isNull()) {
        lastDecoded = MakeFontSpec(name, 0, 0).name;
        lastName = name;
    }
    return lastDecoded;
}

// Font names are mostly the same string from one tag to the next: assigning it again
// would only touch its reference count.
void assignName(QString& to, const QString& from) {
    if (!to.isSharedWith(from)) {
        to = from;
    }
}

static_assert(sizeof(FontSpec) == sizeof(QString) + 2 * sizeof(int), "copyFont copies every member");
void copyFont(FontSpec& to, const FontSpec& from) {
    assignName(to.name, from.name);
    to.pointSize = from.pointSize;
    to.style = from.style;
}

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
    ParagraphReader(TAEHparag& p, MarkupStream& s, MarkupContext& c, const PasteTranslation* t)
        : para_(p), s_(s), context_(c), translation_(t), measurer_(c.measurer()) {}

    bool read();

private:
    enum class Opener { Paragraph, NoStyle, TextEnded };
    Opener readOpener();
    void readContent(bool& textEnded);
    void readRunTag();
    void readMark();
    void appendChar(char ch);
    void appendRun(const char* p, qsizetype n);
    template <class Style>
    void setRunFont(const Style& style);
    void appendObject(MarkupObject* object);
    void measure();
    void beginRun();
    qint32 fontIndex();
    void setLinkFont();
    void skipToTagEnd() { s_.seek(s_.find('>') + 1); }

    TAEHparag& para_;
    MarkupStream& s_;
    MarkupContext& context_;
    const PasteTranslation* translation_;
    const TextMeasurer& measurer_;

    // The run font (from the last run tag) and the font in force (the link font inside
    // a link).
    FontSpec runFont_;
    quint8 runVert_ = 0;
    FontSpec font_;
    qint32 link_ = -1;
    int height_ = 0;
    int ascent_ = 0;
    // The font last measured, its metrics and the index of its widths in the paragraph's
    // fonts.
    FontSpec measuredFont_;
    FontMetrics metrics_;
    qint32 widthsIndex_ = -1;
    bool measured_ = false;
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
    if (para_.text.isEmpty()) {
        copyFont(font_, runFont_);
        measure();
    }
    if (para_.defaultLineHeight <= 0) {
        para_.defaultLineHeight = 20;
    }
    return textEnded || s_.atEnd();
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

    style.FontStyle().Assign(style);
    setRunFont(style);
    runVert_ = style.GetVertPosition();
    copyFont(font_, runFont_);
    measure();
    para_.defaultLineHeight = height_;
    // Room for the characters up to the next paragraph (tags included, so a little more).
    // Looked for within a bounded window, so that many openers never rescan a long text.
    const qsizetype window = qMin<qsizetype>(s_.end() - s_.pos(), 1 << 16);
    const ParagraphExtent room = findOpener(s_.data() + s_.pos(), window);
    para_.text.reserve(room.length);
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
    if (!measured_ || !(font_ == measuredFont_)) {
        metrics_ = measurer_.metrics(font_);
        widthsIndex_ = fontIndex();
        copyFont(measuredFont_, font_);
        measured_ = true;
    }
    height_ = metrics_.height;
    ascent_ = metrics_.ascent;
    if (runVert_ == 1) {
        height_ += height_ / 2;
    } else if (runVert_ == 2) {
        ascent_ += height_ / 2;
    }
    beginRun();
}

// The characters from here on are measured afresh in the font in force.
void ParagraphReader::beginRun() {
    const qint32 font = widthsIndex_;
    TextRun& run = para_.openRun();
    run.link = link_;
    run.height = height_;
    run.ascent = ascent_;
    run.font = font;
}

qint32 ParagraphReader::fontIndex() {
    std::shared_ptr<const FontWidths> widths = measurer_.fontWidths(font_);
    auto& fonts = para_.fonts;
    const auto known = std::find(fonts.begin(), fonts.end(), widths);
    const auto index = static_cast<qint32>(known - fonts.begin());
    if (known == fonts.end()) {
        fonts.push_back(std::move(widths));
    }
    return index;
}

// Same as style.fontSpec(), without decoding a name decoded just before.
template <class Style>
void ParagraphReader::setRunFont(const Style& style) {
    const FontSpec sized = MakeFontSpec(QByteArray(), style.GetSize(), style.GetStyle());
    assignName(runFont_.name, decodedFontName(style.GetFontName()));
    runFont_.pointSize = sized.pointSize;
    runFont_.style = sized.style;
}

void ParagraphReader::setLinkFont() {
    const TAEHParaStyle& style = para_.style;
    copyFont(font_, runFont_);
    if (style.GetLinkSize() != -1) {
        font_.pointSize = style.GetLinkSize();
    }
    font_.style = static_cast<quint8>((runFont_.style ^ style.GetLinkStyle()) & StyleBitsMask);
}

bool isDropped(char ch) {
    return static_cast<unsigned char>(ch) < 32;  // line breaks in a stored text are no characters
}

void ParagraphReader::appendChar(char ch) {
    if (!isDropped(ch)) {
        appendRun(&ch, 1);
    }
}

// Appends characters that are all kept. They belong to the run in force and are measured
// when their widths are asked for.
void ParagraphReader::appendRun(const char* p, qsizetype n) {
    const qsizetype length = para_.text.size();
    para_.text.resize(length + n);  // room was reserved at the opener
    std::memcpy(para_.text.data() + length, p, static_cast<size_t>(n));
}

void ParagraphReader::appendObject(MarkupObject* object) {
    const int height = object->height();
    para_.appendObjectRun(static_cast<qint32>(para_.objects.size()), object->width(), height, height);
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
                    copyFont(font_, runFont_);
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
    const qint32 runStyle = para_.openRun().runStyle;
    const bool fresh = runStyle < 0;

    const RunLetters letters = ReadRunLetters(s_, context_);
    skipToTagEnd();
    const auto& colour = letters.colour;
    const auto& name = letters.fontName;
    const auto& size = letters.size;
    const auto& vert = letters.vertPosition;

    if (colour) {
        working.SetColor(static_cast<quint32>(*colour));
    } else if (fresh) {
        working.SetColor(style.GetColor());
    }
    if (name) {
        working.SetFontName(*name);
    } else if (fresh) {
        working.SetFontName(style.GetFontName());
    }
    if (size) {
        working.SetSize(static_cast<int>(*size));
    } else if (fresh) {
        working.SetSize(style.GetSize());
    }
    if (letters.bits || letters.italic || letters.bold) {
        working.SetStyle(letters.styleBits(fresh ? style.GetStyle() : working.GetStyle()));
    } else if (fresh) {
        working.SetStyle(style.GetStyle());
    }
    if (vert) {
        working.SetVertPosition(static_cast<quint8>(*vert & 0x7F));
    } else if (fresh) {
        working.SetVertPosition(style.GetVertPosition());
    }

    if (fresh) {
        para_.runs.back().runStyle = static_cast<qint32>(para_.runStyles.size());
        para_.runStyles.push_back(working);
    } else {
        para_.runStyles[static_cast<size_t>(runStyle)] = working;
    }

    setRunFont(working);
    runVert_ = working.GetVertPosition();
    if (link_ < 0) {
        copyFont(font_, runFont_);
    } else if (style.GetLinkSize() < 0) {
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
    return ParagraphReader(*this, stream, context, translation).read();
}

int ReadParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation) {
    int added = 0;
    while (!stream.atEnd()) {
        const qsizetype before = stream.pos();
        auto p = std::make_unique<TAEHparag>();
        p->origin = origin;
        const bool ended = p->ReadMarkup(stream, context, translation);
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
