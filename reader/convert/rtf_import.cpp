// Rich Text Format read into the text markup: the document's style sheet becomes
// paragraph-style objects of the book, its body paragraphs and runs, its tables table
// objects; long documents are cut into pages chained by "continue..." links.

#include "reader/convert/aeh_to_rtf.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/serialized_object.h"
#include "reader/engine/util/lengths.h"
#include "reader/engine/util/messages.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/markup/markup_letters.h"

#include <QFile>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QMap>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace convert {

namespace L = engine::layout;

namespace {

// Stands for automatic line height: the default of a fresh state, and what \sl gives when its
// value is zero, positive or missing.
constexpr int AutoLineSpacing = -32000;  // the stored int16 0x8300
// Limit of the stack of saved formatting. Each level holds a full copy of the state, so without a
// limit a file of nothing but opening braces would make the stack grow with the file.
constexpr int MaxGroupDepth = 1000;
constexpr int MaxTableRows = 255;
constexpr int MaxTableColumns = L::table::MaxColumns;
// Used in place of the RTF style numbers when the converter ignores styles. Unless the style sheet
// itself defines a style 200, the lookups find nothing under it and give the built-in state and
// style object 0.
constexpr int IgnoredStylesNumber = 200;
constexpr int StyleKind = 17;
constexpr int TableKind = 8;
const QByteArray DefaultFontName = "Times New Roman";

// Six upper-case hexadecimal digits of the low 24 bits, padded with zeros because the marks in the
// markup have a fixed width: 26 gives 00001A. Higher bits are dropped.
QByteArray hex6(qint64 value) {
    return QByteArray::number(value & 0xFFFFFF, 16).toUpper().rightJustified(6, '0');
}

// A twip is a twentieth of a point, hence the factor 0.05: 1440 twips are 72 points before the
// change to pixels. The result is held within 32000 either way, so it fits a signed 16-bit field
// whatever number the file gives.
int pixelsFromTwips(qint64 twips) {
    const double px = engine::ConvertLength(double(twips) * 0.05, engine::UnitPt, engine::UnitPx);
    return static_cast<int>(qBound(-32000.0, std::round(px), 32000.0));
}

// Rounded up to whole pixels. The small subtraction keeps a whole number with a little
// floating-point noise from being pushed up to the next one.
int threeMillimetres() {
    return static_cast<int>(std::ceil(engine::ConvertLength(3.0, engine::UnitMm, engine::UnitPx) - 1e-6));
}

// --- tokens

// The control words the reader acts on, told apart once when read.
enum class W : quint8 {
    Other,
    f_,
    fs_,
    cf_,
    i_,
    b_,
    ul_,
    uld_,
    uldb_,
    ulnone_,
    strike_,
    up_,
    dn_,
    super_,
    sub_,
    nosupersub_,
    ql_,
    qj_,
    qr_,
    qc_,
    sl_,
    fi_,
    li_,
    ri_,
    sb_,
    sa_,
    v_,
    par_,
    pard_,
    plain_,
    sectd_,
    s_,
    trowd_,
    cellx_,
    clcfpat_,
    intbl_,
    cell_,
    row_,
    bin_,
    bullet_,
    emdash_,
    endash_,
    emspace_,
    enspace_,
    ldblquote_,
    lquote_,
    rdblquote_,
    rquote_,
    tab_,
    chftn_,
    page_,
    sect_,
};

W wordId(std::string_view word) {
    static const std::unordered_map<std::string_view, W> ids = {
        {"f", W::f_},
        {"fs", W::fs_},
        {"cf", W::cf_},
        {"i", W::i_},
        {"b", W::b_},
        {"ul", W::ul_},
        {"uld", W::uld_},
        {"uldb", W::uldb_},
        {"ulnone", W::ulnone_},
        {"strike", W::strike_},
        {"up", W::up_},
        {"dn", W::dn_},
        {"super", W::super_},
        {"sub", W::sub_},
        {"nosupersub", W::nosupersub_},
        {"ql", W::ql_},
        {"qj", W::qj_},
        {"qr", W::qr_},
        {"qc", W::qc_},
        {"sl", W::sl_},
        {"fi", W::fi_},
        {"li", W::li_},
        {"ri", W::ri_},
        {"sb", W::sb_},
        {"sa", W::sa_},
        {"v", W::v_},
        {"par", W::par_},
        {"pard", W::pard_},
        {"plain", W::plain_},
        {"sectd", W::sectd_},
        {"s", W::s_},
        {"trowd", W::trowd_},
        {"cellx", W::cellx_},
        {"clcfpat", W::clcfpat_},
        {"intbl", W::intbl_},
        {"cell", W::cell_},
        {"row", W::row_},
        {"bin", W::bin_},
        {"bullet", W::bullet_},
        {"emdash", W::emdash_},
        {"endash", W::endash_},
        {"emspace", W::emspace_},
        {"enspace", W::enspace_},
        {"ldblquote", W::ldblquote_},
        {"lquote", W::lquote_},
        {"rdblquote", W::rdblquote_},
        {"rquote", W::rquote_},
        {"tab", W::tab_},
        {"chftn", W::chftn_},
        {"page", W::page_},
        {"sect", W::sect_},
    };
    const auto it = ids.find(word);
    return it == ids.end() ? W::Other : it->second;
}

// One piece of RTF. It owns no text: word is a view, so tokens, also those readStyleEntry keeps in
// a list, must not outlive the data. A default token has type End, which the lexer returns when
// nothing is left.
struct Token {
    // Text: a run of plain bytes (no control word, brace, line break) in `word`.
    enum Type { End, Open, Close, Word, Symbol, Char, Text };
    Type type = End;
    std::string_view word;  // a view into the data being read
    W id = W::Other;        // Word: which of the words the reader acts on
    bool hasValue = false;
    qint64 value = 0;
    char ch = 0;       // Char: the byte; Symbol: the character after the backslash
    // Tells a literal separator from an escaped one: the table readers end an entry at a raw ';'
    // but take an escaped one as part of the name.
    bool raw = false;  // Char: plain text (not "\'hh" or an escaped character)

    bool is(std::string_view w) const { return type == Word && word == w; }
};

// Cuts RTF into tokens, moving forward through the data unless seek or peek sets the position
// back. It keeps a reference to the data and not a copy, so the byte array must live as long as
// the lexer.
class Lexer {
public:
    explicit Lexer(const QByteArray& data, qsizetype pos = 0) : d_(data), pos_(pos) {}

    qsizetype pos() const { return pos_; }
    void seek(qsizetype pos) { pos_ = qBound<qsizetype>(0, pos, d_.size()); }
    bool atEnd() const { return pos_ >= d_.size(); }

    // The body reader takes plain text as runs, not byte by byte; line breaks, which
    // RTF ignores, are then skipped.
    void setTextRuns(bool on) { textRuns_ = on; }

    // Reads one token and leaves the position just past it. Braces, control words and symbols come
    // out the same in both modes; plain text comes as single Char tokens for the header readers
    // and as Text runs once setTextRuns is on.
    Token next() {
        Token t;
        if (textRuns_) {
            while (pos_ < d_.size() && (d_[pos_] == '\r' || d_[pos_] == '\n')) {
                ++pos_;
            }
        }
        if (pos_ >= d_.size()) {
            return t;
        }
        const char c = d_[pos_++];
        if (textRuns_ && c != '{' && c != '}' && c != '\\') {
            const qsizetype start = pos_ - 1;
            const char* p = d_.constData() + pos_;
            const char* const end = d_.constData() + d_.size();
            while (p < end && *p != '{' && *p != '}' && *p != '\\' && *p != '\r' && *p != '\n') {
                ++p;
            }
            pos_ = p - d_.constData();
            t.type = Token::Text;
            t.word = std::string_view(d_.constData() + start, static_cast<size_t>(pos_ - start));
            return t;
        }
        if (c == '{') {
            t.type = Token::Open;
            return t;
        }
        if (c == '}') {
            t.type = Token::Close;
            return t;
        }
        if (c != '\\') {
            t.type = Token::Char;
            t.ch = c;
            t.raw = true;
            return t;
        }
        if (pos_ >= d_.size()) {
            return t;
        }
        const char n = d_[pos_];
        if (isLetter(n)) {
            const qsizetype start = pos_;
            while (pos_ < d_.size() && isLetter(d_[pos_]) && pos_ - start < 32) {
                ++pos_;
            }
            t.type = Token::Word;
            t.word = std::string_view(d_.constData() + start, static_cast<size_t>(pos_ - start));
            t.id = wordId(t.word);
            // A minus sign belongs to the word only when a digit follows it. Otherwise it stays in
            // the data and is read as text.
            const bool negative = pos_ + 1 < d_.size() && d_[pos_] == '-' && isDigit(d_[pos_ + 1]);
            if (negative) {
                ++pos_;
            }
            if (pos_ < d_.size() && isDigit(d_[pos_])) {
                qint64 v = 0;
                int digits = 0;
                while (pos_ < d_.size() && isDigit(d_[pos_])) {
                    // Only the first ten digits count, which cannot overflow 64 bits; the others
                    // are read past. The bound after the loop brings the value into 32 bits, so
                    // 9999999999 becomes 2147483647 and later casts to int do not change it.
                    if (digits < 10) {
                        v = v * 10 + (d_[pos_] - '0');
                    }
                    ++digits;
                    ++pos_;
                }
                v = qMin<qint64>(v, 2147483647);
                t.hasValue = true;
                t.value = negative ? -v : v;
            }
            // One space after a control word is its delimiter and not text; a second space is
            // text.
            if (pos_ < d_.size() && d_[pos_] == ' ') {
                ++pos_;
            }
            return t;
        }
        ++pos_;
        switch (n) {
            case '\'': {
                int value = 0;
                int got = 0;
                // Takes up to two hexadecimal digits, so \'e9 gives 14 * 16 + 9 = 233. With no
                // digit the byte is zero, which the name readers and emitText drop.
                while (got < 2 && pos_ < d_.size() && hexDigit(d_[pos_]) >= 0) {
                    value = value * 16 + hexDigit(d_[pos_++]);
                    ++got;
                }
                t.type = Token::Char;
                t.ch = static_cast<char>(value);
                return t;
            }
            case '\\':
            case '{':
            case '}':
                t.type = Token::Char;
                t.ch = n;
                return t;
            case '-':
            case '_':
            case '|':
            case '~':
                t.type = Token::Char;
                t.ch = ' ';
                return t;
            case '\r':
            case '\n':
                // A backslash before a line break means the same as \par, so it is handed on as
                // that word.
                t.type = Token::Word;
                t.word = "par";
                t.id = W::par_;
                return t;
            default:
                // The group readers look for '*' among these symbols, the sign of a group that a
                // reader may skip. In the body a symbol on its own does nothing.
                t.type = Token::Symbol;
                t.ch = n;
                return t;
        }
    }

    Token peek() {
        const qsizetype at = pos_;
        Token t = next();
        pos_ = at;
        return t;
    }

    // Raw data after "\bin": at most what is left; a negative count skips nothing.
    void skipBinary(qint64 n) { seek(pos_ + std::clamp<qint64>(n, 0, d_.size() - pos_)); }

    // Skips to the end of the group whose "{" was just read.
    void skipGroup() {
        // The opening brace has been read, so the count starts at 1. Escaped braces come as Char
        // tokens and do not count, and binary data is jumped over because its bytes may look like
        // braces. Data that ends early ends the loop too.
        int depth = 1;
        while (depth > 0 && !atEnd()) {
            const Token t = next();
            if (t.type == Token::Open) {
                ++depth;
            } else if (t.type == Token::Close) {
                --depth;
            } else if (t.is("bin")) {
                skipBinary(t.value);
            }
        }
    }

private:
    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexDigit(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    const QByteArray& d_;
    qsizetype pos_;
    bool textRuns_ = false;
};

// Groups of the body that hold no document text.
bool isSkippedDestination(std::string_view word) {
    static const std::unordered_set<std::string_view> words = {"fonttbl",
                                                               "colortbl",
                                                               "stylesheet",
                                                               "info",
                                                               "pict",
                                                               "object",
                                                               "header",
                                                               "headerl",
                                                               "headerr",
                                                               "headerf",
                                                               "footer",
                                                               "footerl",
                                                               "footerr",
                                                               "footerf",
                                                               "footnote",
                                                               "pntext",
                                                               "pn",
                                                               "xe",
                                                               "tc",
                                                               "txe",
                                                               "rxe",
                                                               "listtable",
                                                               "listoverridetable",
                                                               "revtbl",
                                                               "rsidtbl",
                                                               "generator",
                                                               "filetbl",
                                                               "pgdsctbl",
                                                               "shp",
                                                               "shpinst",
                                                               "nonshppict",
                                                               "annotation",
                                                               "atnid",
                                                               "atnauthor",
                                                               "datafield",
                                                               "themedata",
                                                               "latentstyles"};
    return words.contains(word);
}

}  // namespace

// --- the formatting in force inside one group

class TRtfState {
public:
    // The state before the document sets anything: the default font at 12 points, automatic line
    // height and side margins of 10. Colours hold red in the low byte, as readColourTable builds
    // them, so the link colour 0xFF0000 is blue.
    TRtfState() {
        v.fontName = DefaultFontName;
        v.fontSize = 12;
        v.lineHeight = AutoLineSpacing;
        v.leftMargin = 10;
        v.rightMargin = 10;
        v.unit = 1;
        v.linkSize = -1;
        v.linkColour = 0xFF0000;
        v.linkStyle = 4;
    }
    void Assign(const TRtfState& other) { *this = other; }

    // loadStyle replaces this part and the two style numbers. The two flags at the end belong to
    // runs of text, so loading a style leaves them as they are.
    render::StyleObject v;  // the values a style record holds (name unused)
    int rtfStyle = 0;
    int styleObject = 0;
    bool doubleUnderline = false;
    bool hidden = false;
};

// Saved states, one for each open group that the body reader entered. Formatting set inside braces
// ends with them, because the closing brace brings back the copy made at the opening one.
class TRtfStateList {
public:
    // False when the nesting is deeper than any sound document's.
    bool push(const TRtfState& state) {
        if (stack_.size() >= MaxGroupDepth) {
            return false;
        }
        stack_.push_back(state);
        return true;
    }
    // False when there is nothing to pop: the document has ended.
    bool pop(TRtfState& state) {
        if (stack_.empty()) {
            return false;
        }
        state = stack_.back();
        stack_.pop_back();
        return true;
    }

private:
    std::vector<TRtfState> stack_;
};

// What the document's tables define, filled by readHeader and looked up by the page reader. The
// lookups have an answer for numbers the file did not define: the default font, no colour, or
// style object 0.
class TRtfHeader {
public:
    QMap<int, QByteArray> fonts;
    QList<qint32> colours;  // -1: "none"
    QMap<int, int> styleMap;
    QMap<int, TRtfState> styleStates;
    int defaultFont = 0;

    QByteArray font(qint64 n) const { return fonts.value(static_cast<int>(n), DefaultFontName); }
    qint32 colour(qint64 n) const { return n >= 0 && n < colours.size() ? colours[n] : -1; }
    // The style object an RTF style number stands for (0 when not in the map).
    int styleObject(int rtfStyle) const { return styleMap.value(rtfStyle, 0); }
};

// Applies a formatting word to a state; false when the word is not one.
bool ApplyFormatting(TRtfState& st, const Token& t, const TRtfHeader& header) {
    // A toggle word alone or with a positive value switches on, and with zero off: \b and \b1
    // start bold, \b0 ends it.
    const bool on = !t.hasValue || t.value > 0;
    auto setBit = [&st](quint8 bit, bool value) {
        st.v.fontStyle = value ? (st.v.fontStyle | bit) : (st.v.fontStyle & ~bit);
    };
    // Words that set the vertical position (0 normal, 1 lowered, 2 raised) or the
    // alignment (0 left, 1 right, 2 centred) to a fixed value.
    static constexpr std::pair<W, quint8> positions[] = {{W::super_, 2}, {W::sub_, 1}, {W::nosupersub_, 0}};
    static constexpr std::pair<W, quint8> alignments[] = {{W::ql_, 0}, {W::qj_, 0}, {W::qr_, 1}, {W::qc_, 2}};
    for (const auto& [id, value] : positions) {
        if (t.id == id) {
            st.v.vertPosition = value;
            return true;
        }
    }
    for (const auto& [id, value] : alignments) {
        if (t.id == id) {
            st.v.alignment = value;
            return true;
        }
    }
    switch (t.id) {
        case W::f_:
            st.v.fontName = header.font(t.value);
            break;
        case W::fs_:
            // RTF counts font sizes in half points: \fs24 gives 12. An odd value loses its half,
            // and the lower bound keeps \fs0 and \fs1 from giving size 0.
            st.v.fontSize = static_cast<int>(std::clamp<qint64>(t.value / 2, 1, 1638));
            break;
        case W::cf_:
            st.v.textColour = static_cast<quint32>(qMax(header.colour(t.value), 0));
            break;
        case W::i_:
            setBit(2, on);
            break;
        case W::b_:
            setBit(1, on);
            break;
        case W::ul_:
        case W::uld_:
            setBit(4, on);
            break;
        case W::uldb_:
            setBit(4, on);
            st.doubleUnderline = on;
            break;
        case W::ulnone_:
            setBit(4, false);
            st.doubleUnderline = false;
            break;
        case W::strike_:
            setBit(8, on);
            break;
        case W::up_:
            st.v.vertPosition = !t.hasValue ? 2 : (t.value < 0 ? 1 : (t.value == 0 ? 0 : 2));
            break;
        case W::dn_:
            st.v.vertPosition = (!t.hasValue || t.value > 0) ? 1 : (t.value < 0 ? 2 : 0);
            break;
        case W::sl_:
            // A negative value is an exact height, stored as a positive number of pixels: \sl-240
            // gives 12 points' worth. Other values get the automatic height.
            st.v.lineHeight = t.value < 0 ? pixelsFromTwips(-t.value) : AutoLineSpacing;
            break;
        case W::fi_:
            st.v.firstLineIndent = pixelsFromTwips(t.value);
            break;
        case W::li_:
            st.v.leftMargin = pixelsFromTwips(t.value);
            // Text that would begin right at the edge is moved in by three millimetres. That
            // happens with a margin of zero and with a hanging indent as wide as the margin, as in
            // \fi-360\li360. The comparison uses the first-line indent in force when \li is read.
            if (st.v.leftMargin == 0 || st.v.leftMargin == -st.v.firstLineIndent) {
                st.v.leftMargin += threeMillimetres();
            }
            break;
        case W::ri_:
            st.v.rightMargin = pixelsFromTwips(t.value);
            if (st.v.rightMargin == 0) {
                st.v.rightMargin = threeMillimetres();
            }
            break;
        case W::sb_:
            st.v.spaceAbove = pixelsFromTwips(t.value);
            break;
        case W::sa_:
            st.v.spaceBelow = pixelsFromTwips(t.value);
            break;
        case W::v_:
            st.hidden = on;
            break;
        default:
            return false;
    }
    return true;
}

// --- one import run

class TRtfImp {
public:
    // Holds the data by reference, here and in the lexer, so the caller must keep the byte array
    // until this object and the page reader built on it are gone.
    TRtfImp(TAEHtortf& conv, const QByteArray& data) : conv(conv), data(data), lx(data) {}

    // Reads the document's tables; false when the data is not RTF.
    bool readHeader();

    TAEHtortf& conv;
    const QByteArray& data;
    Lexer lx;
    TRtfHeader header;
    // What this run registered in the book, taken out again when the file is damaged.
    QList<engine::TAEHoggetto*> registered;
    // Tables of a stream import, kept out of the book: the paste adds them.
    std::vector<std::unique_ptr<engine::TAEHoggetto>> streamTables;
    engine::TAEHtesto* contentsPage = nullptr;
    QByteArray contentsText;
    bool damaged = false;

    // Hands the object over to the book and then asks for it by index, since the pointer has been
    // moved away. A negative index means that it was not taken; the caller then gets null and
    // nothing is noted for rollBack.
    engine::TAEHoggetto* registerObject(std::unique_ptr<engine::TAEHoggetto> object, int kind) {
        engine::TAEHset* set = conv.LinkedAEHset;
        const qint32 index = set->RegisterObject(std::move(object), kind, -1);
        engine::TAEHoggetto* placed = index < 0 ? nullptr : set->GetObject(kind, index);
        if (placed) {
            registered.append(placed);
        }
        return placed;
    }
    engine::TAEHtesto* newPage() {
        engine::TAEHtesto* page = conv.CreateImportPage();
        if (page) {
            registered.append(page);
        }
        return page;
    }
    // Takes out what this run added to the book.
    void rollBack() {
        for (qsizetype i = registered.size() - 1; i >= 0; --i) {
            conv.LinkedAEHset->TakeObject(registered[i]);
        }
        registered.clear();
        contentsPage = nullptr;
    }

private:
    void readFontTable();
    void readColourTable();
    void readStyleSheet();
    void readStyleEntry();
    void makeStyle(int rtfNumber, const TRtfState& state, const QByteArray& name, int listType);
};

bool TRtfImp::readHeader() {
    if (!data.startsWith("{\\rtf1")) {
        return false;
    }
    // The six bytes are the opening brace and \rtf1. The document's own brace is thus passed
    // without a saved state, so its closing brace later finds the stack empty, which is how
    // readPage knows the end.
    lx.seek(6);
    // The body starts after the last group of document tables; words between them
    // ("\\ansi", "\\deff0") set nothing the body needs but the default font.
    qsizetype bodyStart = lx.pos();
    // Walks over the words and table groups in front of the text and stops at the first text or
    // other group. The body reader starts again right after the last table group, so formatting
    // words that were read past here still take effect.
    while (!lx.atEnd()) {
        const Token t = lx.next();
        if (t.type == Token::Word) {
            if (t.word == "deff") {
                header.defaultFont = static_cast<int>(t.value);
            } else if (t.word == "bin") {
                lx.skipBinary(t.value);
            }
            continue;
        }
        if (t.type == Token::Char && t.raw && (t.ch == '\r' || t.ch == '\n' || t.ch == ' ')) {
            continue;
        }
        if (t.type != Token::Open) {
            break;
        }
        const Token first = lx.peek();
        if (first.is("fonttbl")) {
            lx.next();
            readFontTable();
        } else if (first.is("colortbl")) {
            lx.next();
            readColourTable();
        } else if (first.is("stylesheet")) {
            lx.next();
            readStyleSheet();
        } else if ((first.type == Token::Symbol && first.ch == '*') ||
                   (first.type == Token::Word && isSkippedDestination(first.word))) {
            lx.skipGroup();
        } else {
            break;
        }
        bodyStart = lx.pos();
    }
    lx.seek(bodyStart);
    // A document without a style sheet still gets one style of its own, number 0, which the page
    // reader loads at its start.
    if (header.styleMap.isEmpty()) {
        makeStyle(0, TRtfState(), "Normal", 0);
    }
    return true;
}

// Takes entries in groups of their own, as in {\f0\fswiss Arial;}, and entries written straight
// into the table. Control words add nothing to the name, so this one gives number 0 and the name
// Arial. The name is stored at the first ';', and characters after it are ignored until a new
// entry starts.
void TRtfImp::readFontTable() {
    int depth = 1;
    int number = 0;
    QByteArray name;
    bool naming = true;
    while (depth > 0 && !lx.atEnd()) {
        const Token t = lx.next();
        switch (t.type) {
            case Token::Open:
                // An entry "{\f n ...}" opens at depth 2; groups inside it are skipped.
                if (depth >= 2) {
                    lx.skipGroup();
                } else {
                    ++depth;
                    name.clear();
                    naming = true;
                }
                break;
            case Token::Close:
                --depth;
                break;
            case Token::Word:
                if (t.word == "f") {
                    number = static_cast<int>(t.value);
                    name.clear();
                    naming = true;
                } else if (t.word == "bin") {
                    lx.skipBinary(t.value);
                }
                break;
            case Token::Char:
                if (t.raw && (t.ch == '\r' || t.ch == '\n')) {
                    break;
                }
                if (t.raw && t.ch == ';') {
                    if (naming) {
                        header.fonts.insert(number, name.trimmed());
                    }
                    naming = false;
                } else if (naming && t.ch != 0) {
                    name += t.ch;
                }
                break;
            default:
                break;
        }
    }
}

// Each ';' closes one entry, whose place in the list is the number that \cf and \clcfpat use. An
// entry without \red is stored as -1, like the empty first entry usual in RTF.
// \red0\green128\blue255; gives 256 * 128 + 65536 * 255 = 16744448.
void TRtfImp::readColourTable() {
    qint32 r = 0;
    qint32 g = 0;
    qint32 b = 0;
    bool hasRed = false;
    while (!lx.atEnd()) {
        const Token t = lx.next();
        if (t.type == Token::Close) {
            return;
        }
        if (t.type == Token::Open) {
            lx.skipGroup();
        } else if (t.is("red")) {
            r = static_cast<qint32>(t.value & 0xFF);
            hasRed = true;
        } else if (t.is("green")) {
            g = static_cast<qint32>(t.value & 0xFF);
        } else if (t.is("blue")) {
            b = static_cast<qint32>(t.value & 0xFF);
        } else if (t.type == Token::Char && t.raw && t.ch == ';') {
            header.colours.append(hasRed ? r + 256 * g + 65536 * b : -1);
            r = g = b = 0;
            hasRed = false;
        }
    }
}

void TRtfImp::readStyleSheet() {
    while (!lx.atEnd()) {
        const Token t = lx.next();
        if (t.type == Token::Close) {
            return;
        }
        if (t.type == Token::Open) {
            const Token first = lx.peek();
            if (first.type == Token::Symbol && first.ch == '*') {
                lx.skipGroup();  // character and table styles are not paragraph styles
            } else {
                readStyleEntry();
            }
        }
    }
}

// Collects the entry's words first and applies them at the end, because \sbasedon may stand after
// formatting that must win over the base. In {\s1\b\fs28\sbasedon0 heading 1;} the state starts as
// a copy of style 0, then becomes bold at 14 points, and the name is heading 1.
void TRtfImp::readStyleEntry() {
    QList<Token> words;
    QByteArray name;
    bool naming = true;
    int listType = 0;
    bool paragraphStyle = true;
    int depth = 1;
    while (depth > 0 && !lx.atEnd()) {
        const Token t = lx.next();
        switch (t.type) {
            case Token::Open: {
                Token first = lx.peek();
                const qsizetype at = lx.pos();
                if (first.type == Token::Symbol && first.ch == '*') {
                    lx.next();
                    first = lx.peek();
                }
                if (first.is("pn")) {
                    // A \pn group gives the style a list type: 6 when it contains \pnlvlbody, else
                    // 10. Its bytes are searched after it has been skipped, so the word is also
                    // found in nested groups.
                    listType = 10;
                    const qsizetype start = lx.pos();
                    lx.skipGroup();
                    if (data.mid(start, lx.pos() - start).contains("\\pnlvlbody")) {
                        listType = 6;
                    }
                } else {
                    lx.seek(at);
                    lx.skipGroup();
                }
                break;
            }
            case Token::Close:
                --depth;
                break;
            case Token::Word:
                if (t.word == "cs" || t.word == "ds" || t.word == "ts" || t.word == "tsrowd") {
                    // An entry for a character, section or table style is still read to its
                    // closing brace, so that readStyleSheet goes on at the next entry.
                    paragraphStyle = false;
                } else if (t.word == "bin") {
                    lx.skipBinary(t.value);
                } else {
                    words.append(t);
                }
                break;
            case Token::Char:
                if (t.raw && (t.ch == '\r' || t.ch == '\n')) {
                    break;
                }
                if (t.raw && t.ch == ';') {
                    naming = false;
                } else if (naming && t.ch != 0) {
                    name += t.ch;
                }
                break;
            default:
                break;
        }
    }
    if (!paragraphStyle) {
        return;
    }
    int number = 0;
    TRtfState state;
    bool hasSize = false;
    for (const Token& w : words) {
        if (w.word == "s") {
            // Number and base are settled in this pass. A base counts only if its own entry came
            // earlier in the style sheet; otherwise the defaults stand.
            number = static_cast<int>(w.value);
        } else if (w.word == "sbasedon" && header.styleStates.contains(static_cast<int>(w.value))) {
            state = header.styleStates.value(static_cast<int>(w.value));
        }
    }
    for (const Token& w : words) {
        if (w.word == "fs") {
            hasSize = true;
        }
        if (w.word != "s" && w.word != "sbasedon") {
            ApplyFormatting(state, w, header);
        }
    }
    // An entry without \fs gets 12 points even when its base has another size, since 24 half
    // points is the default size in RTF.
    if (!hasSize) {
        state.v.fontSize = 12;
    }
    state.hidden = false;
    state.doubleUnderline = false;
    name = name.trimmed();
    makeStyle(number, state, name.isEmpty() ? QByteArray("Normal") : name, listType);
}

// Writes the style into a new object's record, registers it in the book and keeps the same values
// under the RTF number. Styles go into the book in a stream import too, unlike its tables. If the
// book does not take the object, no entry is made and the number later stands for style object 0.
void TRtfImp::makeStyle(int rtfNumber, const TRtfState& state, const QByteArray& name, int listType) {
    engine::TAEHset* set = conv.LinkedAEHset;
    std::unique_ptr<engine::TAEHoggetto> object = set->NewObject(StyleKind);
    render::StyleObject values = state.v;
    values.name = name;
    values.numbering = static_cast<quint8>(listType);
    values.toRecord(object->Record());
    engine::TAEHoggetto* placed = registerObject(std::move(object), StyleKind);
    if (!placed) {
        return;
    }
    TRtfState kept = state;
    kept.v.numbering = static_cast<quint8>(listType);
    kept.rtfStyle = rtfNumber;
    kept.styleObject = placed->Index();
    header.styleMap.insert(rtfNumber, placed->Index());
    header.styleStates.insert(rtfNumber, kept);
}

// --- the body reader

class TRtfPage {
public:
    TRtfPage(TRtfImp& imp) : imp_(imp), conv_(imp.conv), lx_(imp.lx), styles_(imp.conv.LinkedAEHset) {
        loadStyle(0);
        // Switched on only now: the header readers look for single characters such as ';', which a
        // run of text would hide.
        lx_.setTextRuns(true);
    }

    // Reads up to the end of the next page; false when the document has ended (what was
    // read is still in text()).
    bool readPage();
    QByteArray takeText() { return std::exchange(text_, QByteArray()); }
    // Room for a text of about this size, so that it is not copied again as it grows.
    void reserveText(qsizetype bytes) { text_.reserve(bytes); }
    int paragraphsOutsideTables() const { return outsideParagraphs_; }
    // Closes whatever the page left open (a row, a table).
    void finishPage();

    // Called just before the opener of a heading paragraph is written, while the text holds what
    // stands above the heading. The callback may therefore take the text, and the heading starts
    // the next piece.
    std::function<void(const QByteArray& name, int level)> onHeading;
    int footnote = 0;

private:
    void loadStyle(int rtfStyle);
    void word(const Token& t);
    void emitChar(char c);
    void emitText(std::string_view text);
    // Help sources: a double-underlined run is a jump to the page its hidden text names.
    void finishJump();
    engine::TAEHtesto* jumpPage(const QByteArray& title);
    void emitBytes(const QByteArray& bytes) {
        for (const char c : bytes) {
            emitChar(c);
        }
    }
    void ensureParagraph();
    void writeParagraphTag();
    void endParagraph();
    // Tables
    void rowDefinition();
    void cellx(qint64 edgeTwips);
    void cell();
    void row();
    void endTable();
    void newTable(bool fromPrevious);
    bool tableOpen() const { return tableObject_ != nullptr; }
    void writeTableRecord();

    TRtfImp& imp_;
    TAEHtortf& conv_;
    Lexer& lx_;
    BookStyles styles_;
    TRtfState cur_;
    TRtfStateList stack_;
    QByteArray text_;
    // An opener has been written and its paragraph has not ended. This outlasts a page break, so
    // the next page's text may go on without an opener of its own.
    bool inParagraph_ = false;
    bool runDirty_ = true;  // the run of text has ended: the next one opens with a run tag
    render::TAEHParaStyle para_;
    render::TAEHFontStyle lastRun_;
    int outsideParagraphs_ = 0;
    int pageParagraphs_ = 0;
    int sinceEvents_ = 0;
    qsizetype jumpMark_ = -1;  // where the open jump's mark stands in the text
    bool jumpClosed_ = false;  // its hot text has ended ("<%>" written)
    QByteArray jumpTarget_;

    // The table being read
    engine::TAEHoggetto* tableObject_ = nullptr;
    // Length of the text right after the table's mark. While the text still has this length,
    // nothing has been written into a cell.
    qsizetype markEnd_ = -1;
    bool inTable_ = false;
    bool columnsOpen_ = false;
    int rows_ = 0;
    int cellxInRow_ = 0;
    int cellsWritten_ = 0;
    bool lastCellOpen_ = false;  // the last column's text is being read
    bool joinCell_ = false;      // a cell past the columns: its text joins the last one
    QList<int> widths_;
    QList<QList<qint32>> colours_;  // per row
    qint32 pendingColour_ = -1;
    // What the previous table leaves to one a stray "\intbl" paragraph starts
    QList<int> previousWidths_;
    QList<qint32> previousColours_;
};

// An unknown number gives the built-in state and style object 0. The saved states are not touched,
// so a closing brace brings back the style of the group around it.
void TRtfPage::loadStyle(int rtfStyle) {
    const TRtfState base = imp_.header.styleStates.value(rtfStyle, TRtfState());
    cur_.v = base.v;
    cur_.rtfStyle = rtfStyle;
    cur_.styleObject = imp_.header.styleObject(rtfStyle);
}

// Opens a paragraph with the whole current formatting set over its style object. With IgnoreFonts
// the font, size, indents, margins and spacing are left as the style gives them. The same values
// become lastRun_, so the text that follows directly needs no run tag.
void TRtfPage::writeParagraphTag() {
    const render::StyleObject* base = styles_.styleObject(cur_.styleObject);
    const render::StyleObject& s = cur_.v;
    para_ = render::TAEHParaStyle(base);
    para_.SetColor(s.textColour);
    if (!conv_.IgnoreFonts) {
        para_.SetFontName(s.fontName);
        para_.SetSize(s.fontSize);
    }
    para_.SetStyle(s.fontStyle);
    para_.SetVertPosition(s.vertPosition);
    para_.SetParaOption(s.paragraphOption);
    para_.SetAlignment(s.alignment);
    para_.SetNumbering(s.numbering);
    para_.SetUnit(s.unit);
    para_.SetLineHeight(s.lineHeight);
    if (!conv_.IgnoreFonts) {
        para_.SetFirstIndent(s.firstLineIndent);
        para_.SetLeftMargin(s.leftMargin);
        para_.SetRightMargin(s.rightMargin);
        para_.SetSpaceAbove(s.spaceAbove);
        para_.SetSpaceBelow(s.spaceBelow);
    }
    para_.SetLinkColor(s.linkColour);
    para_.SetLinkSize(s.linkSize);
    para_.SetLinkStyle(s.linkStyle);
    render::AppendParagraphOpener(text_, para_);
    lastRun_ = render::TAEHFontStyle(base);
    lastRun_.Assign(para_);
    inParagraph_ = true;
    runDirty_ = false;
    if (!tableOpen()) {
        ++outsideParagraphs_;
    }
}

void TRtfPage::ensureParagraph() {
    if (!inParagraph_) {
        // A table stays open after \row because another row may follow. Text that is not marked
        // \intbl, with no cell begun, shows that it has ended.
        if (tableOpen() && !inTable_ && cellsWritten_ == 0 && !lastCellOpen_ && rows_ > 0) {
            endTable();  // text after the last row
        }
        if (inTable_ && !tableOpen() && !previousWidths_.isEmpty()) {
            newTable(true);
        }
        if (onHeading && !tableOpen()) {
            const render::StyleObject* style = styles_.styleObject(cur_.styleObject);
            // The prefix is eight characters long, so "Heading 2" gives level 2. When the rest is
            // not a number, the level passed on is one past the split level, which the callback in
            // ImportFiles ignores.
            if (style && style->name.toLower().startsWith("heading ")) {
                bool ok = false;
                const int level = style->name.mid(8).trimmed().toInt(&ok);
                onHeading(style->name, ok ? level : conv_.SplitLevel + 1);
            }
        }
        writeParagraphTag();
        return;
    }
    if (!runDirty_) {
        return;  // the same run of text goes on
    }
    // Every new run inside a paragraph opens with a run tag, also one whose formatting did
    // not change ("<Y >": as the paragraph).
    runDirty_ = false;
    // Built on the style but filled from the run before, so that with IgnoreFonts the font and
    // size carry on unchanged.
    render::TAEHFontStyle run(styles_.styleObject(cur_.styleObject));
    run.Assign(lastRun_);
    run.SetColor(cur_.v.textColour);
    if (!conv_.IgnoreFonts) {
        run.SetFontName(cur_.v.fontName);
        run.SetSize(cur_.v.fontSize);
    }
    run.SetStyle(cur_.v.fontStyle);
    run.SetVertPosition(cur_.v.vertPosition);
    render::AppendRunTag(text_, run, para_);
    lastRun_ = run;
}

void TRtfPage::emitChar(char c) {
    emitText(std::string_view(&c, 1));
}

// The order matters here. Hidden text is sorted out before anything is written, an ended jump is
// closed before a paragraph is opened, and a new jump mark goes in after the opener or run tag, so
// that it stands directly before its hot text.
void TRtfPage::emitText(std::string_view run) {
    if (run.empty()) {
        return;
    }
    if (cur_.hidden) {
        if (jumpMark_ >= 0) {
            // A help source's jump: the hidden text after the hot text names its page.
            if (!jumpClosed_) {
                text_ += "<%>";
                jumpClosed_ = true;
            }
            jumpTarget_.append(run.data(), static_cast<qsizetype>(run.size()));
        }
        return;  // hidden text is not shown
    }
    if (jumpClosed_ || (jumpMark_ >= 0 && !cur_.doubleUnderline)) {
        finishJump();
    }
    ensureParagraph();
    if (joinCell_) {
        joinCell_ = false;
        text_ += ' ';
    }
    // The mark is written with zeros because the name of the target comes only after the hot text;
    // finishJump fills in the page later. Stream imports get no jumps.
    if (cur_.doubleUnderline && jumpMark_ < 0 && conv_.HelpSource && !conv_.StreamMode) {
        jumpMark_ = text_.size();
        text_ += "<$00000000>";
    }
    // Plain stretches are appended whole; '&', '<', '>' become references, zero bytes
    // (which would end the page's text) are dropped.
    const char* p = run.data();
    const char* const end = p + run.size();
    const char* from = p;
    for (; p < end; ++p) {
        const char c = *p;
        if (c != '&' && c != '<' && c != '>' && c != 0) {
            continue;
        }
        text_.append(from, p - from);
        from = p + 1;
        if (c == '&') {
            text_ += "&amp;";
        } else if (c == '<') {
            text_ += "&lt;";
        } else if (c == '>') {
            text_ += "&gt;";
        }
    }
    text_.append(from, p - from);
}

// Does nothing when no jump is open, so callers need not ask first. A jump without a name, or one
// whose page could not be made, keeps its zeros.
void TRtfPage::finishJump() {
    if (jumpMark_ < 0) {
        return;
    }
    if (!jumpClosed_) {
        text_ += "<%>";
    }
    const QByteArray title = jumpTarget_.trimmed();
    if (!title.isEmpty()) {
        if (const engine::TAEHtesto* page = jumpPage(title)) {
            // The index digits start at offset 4, after the two opening characters and the digits
            // 00, so page 26 turns 00000000 into 0000001A. Six digits replace six, so the text
            // behind the mark does not move.
            text_.replace(jumpMark_ + 4, 6, hex6(page->Index()));
        }
    }
    jumpMark_ = -1;
    jumpClosed_ = false;
    jumpTarget_.clear();
}

// The page a jump names: the book's page whose title matches in its first 20 characters,
// upper-cased, or a new page with that title.
engine::TAEHtesto* TRtfPage::jumpPage(const QByteArray& title) {
    engine::TAEHset* set = conv_.LinkedAEHset;
    // Names that differ only after their twentieth character lead to the same page, and upper and
    // lower case make no difference.
    const QByteArray key = title.left(20).toUpper();
    for (int i = 0; i < set->GetObjectCount(0); ++i) {
        engine::TAEHtesto* page = set->GetPage(i);
        if (page && !page->IsDeleted() && page->GetTitle().left(20).toUpper() == key) {
            return page;
        }
    }
    engine::TAEHtesto* page = imp_.newPage();
    if (page) {
        page->Record().setShortString(L::page::Title, L::page::TitleCapacity, title);
        page->SetContent(QByteArray("<Z S0 >") + '\0');
    }
    return page;
}

// Writes nothing for the end itself, as the next opener shows it. A paragraph without text must be
// given its opener here, or blank lines would vanish.
void TRtfPage::endParagraph() {
    finishJump();
    if (tableOpen() && text_.size() == markEnd_) {
        // Ends the paragraph that holds the table's mark: the cells follow the mark.
    } else if (!inParagraph_) {
        writeParagraphTag();  // an empty paragraph
    }
    inParagraph_ = false;
    if (tableOpen() && !inTable_ && cellsWritten_ == 0 && !lastCellOpen_ && rows_ > 0) {
        endTable();
    }
    ++pageParagraphs_;
    if (++sinceEvents_ >= 20) {
        sinceEvents_ = 0;
        conv_.processEvents();
    }
}

// Makes the object and puts its mark into the text; the record is filled by endTable, when rows
// and columns are known. If the book does not take the object, no table is open and the cell and
// row words that follow do nothing.
void TRtfPage::newTable(bool fromPrevious) {
    engine::TAEHset* set = conv_.LinkedAEHset;
    std::unique_ptr<engine::TAEHoggetto> object = set->NewObject(TableKind);
    object->Record().setByte(L::table::Rows, 0);
    object->Record().setByte(L::table::Columns, 0);
    // The mark needs a paragraph to stand in. One is opened in plain style 0, and lastRun_ and
    // para_ are set to match it.
    if (!inParagraph_) {
        text_ += "<Z S0 >";
        inParagraph_ = true;
        if (!tableOpen()) {
            ++outsideParagraphs_;
        }
        lastRun_ = render::TAEHFontStyle(styles_.styleObject(0));
        para_ = render::TAEHParaStyle(styles_.styleObject(0));
    }
    if (conv_.StreamMode) {
        // The digits are the table's place in streamTables, read before the object is added: the
        // first table gets FF000000, the second FF000001. ImportStream gives the embedded objects
        // the same numbers.
        text_ += "<$FF" + hex6(static_cast<qint64>(imp_.streamTables.size())) + ">";
        tableObject_ = object.get();
        imp_.streamTables.push_back(std::move(object));
    } else {
        tableObject_ = imp_.registerObject(std::move(object), TableKind);
        if (!tableObject_) {
            return;
        }
        text_ += "<$" +
                 QByteArray::number(engine::makeObjectId(TableKind, tableObject_->Index()), 16)
                     .toUpper()
                     .rightJustified(8, '0') +
                 ">";
    }
    markEnd_ = text_.size();
    inParagraph_ = false;  // the cells' texts open paragraphs of their own
    rows_ = 0;
    cellsWritten_ = 0;
    cellxInRow_ = 0;
    colours_.clear();
    if (fromPrevious) {
        widths_ = previousWidths_;
        colours_.append(previousColours_);
        columnsOpen_ = false;
    } else {
        widths_.clear();
        columnsOpen_ = true;
    }
}

void TRtfPage::rowDefinition() {
    if (tableOpen() && rows_ < MaxTableRows) {
        columnsOpen_ = false;  // a following row keeps the columns
        cellxInRow_ = 0;
        return;
    }
    if (tableOpen()) {
        // A byte counts the rows: the rows after the 255th continue in a new table with the
        // same columns.
        previousWidths_ = widths_;
        previousColours_ = colours_.isEmpty() ? QList<qint32>() : colours_.last();
        endTable();
        newTable(true);
        return;
    }
    newTable(false);
}

void TRtfPage::cellx(qint64 edgeTwips) {
    if (!tableOpen()) {
        return;
    }
    // Edges are running positions and not widths, so a column is its edge less the widths before
    // it: edges at 96 and 240 pixels give 96 and 144. An edge that goes backwards gives width 0.
    // Later rows do not change the columns.
    if (columnsOpen_ && widths_.size() < MaxTableColumns) {
        int used = 0;
        for (const int w : widths_) {
            used += w;
        }
        widths_.append(qBound(0, pixelsFromTwips(edgeTwips) - used, 32767));
    }
    while (colours_.size() <= rows_) {
        colours_.append(QList<qint32>());
    }
    QList<qint32>& rowColours = colours_[rows_];
    while (rowColours.size() <= cellxInRow_) {
        rowColours.append(-1);
    }
    rowColours[cellxInRow_] = pendingColour_;
    ++cellxInRow_;
    pendingColour_ = -1;
}

void TRtfPage::cell() {
    if (!tableOpen()) {
        return;
    }
    columnsOpen_ = false;
    if (widths_.isEmpty()) {
        widths_.append(100);  // a row without column edges gets one column
    }
    // Each column but the last writes its cell end at once. With three columns the first two \cell
    // words do so, the third notes that the last cell has been read, and a fourth makes its text
    // join the third.
    if (cellsWritten_ < widths_.size() - 1) {
        // A cell end has to stand in a paragraph, so an empty cell gets an opener of its own.
        if (!inParagraph_) {
            writeParagraphTag();
        }
        text_ += "<T>";
        inParagraph_ = false;
        ++cellsWritten_;
    } else if (!lastCellOpen_) {
        // The last column: the row writes its end, after any cells past the columns a
        // table can hold, whose text joins it.
        lastCellOpen_ = true;
    } else {
        joinCell_ = true;
    }
}

void TRtfPage::row() {
    if (!tableOpen()) {
        inTable_ = false;
        return;
    }
    if (widths_.isEmpty()) {
        widths_.append(100);
    }
    // Writes the last column's end and fills up a short row: with three columns and one \cell, two
    // more ends follow. Rows are told apart by counting cells, so a row with too few would shift
    // the rows after it.
    while (cellsWritten_ < widths_.size()) {
        if (!inParagraph_) {
            writeParagraphTag();
        }
        text_ += "<T>";
        inParagraph_ = false;
        ++cellsWritten_;
    }
    cellsWritten_ = 0;
    lastCellOpen_ = false;
    joinCell_ = false;
    ++rows_;
    // The next row starts with a copy of this row's shading, which stands if it brings no
    // definition of its own; its \cellx words overwrite the copy.
    while (colours_.size() <= rows_) {
        colours_.append(colours_.size() > 0 ? colours_.last() : QList<qint32>());
    }
    inTable_ = false;
}

void TRtfPage::writeTableRecord() {
    engine::TAEHobjectRecord& r = tableObject_->Record();
    const int columns = static_cast<int>(widths_.size());
    r.setByte(L::table::Rows, static_cast<quint8>(rows_));
    r.setByte(L::table::Columns, static_cast<quint8>(columns));
    for (int c = 0; c < columns; ++c) {
        r.setByte(L::table::ColumnModes + c, 1);
        r.setInt16(L::table::ColumnWidths + 2 * c, static_cast<qint16>(widths_[c]));
    }
    r.setByte(L::table::WidthInPercent, 0);
    int total = 0;
    for (const int w : widths_) {
        total += w;
    }
    r.setInt16(L::table::FixedWidth, static_cast<qint16>(qMin(total, 32767)));
    QByteArray content;
    // Four bytes for each cell, row by row, low byte first: two rows of three columns take 24
    // bytes. A cell without stated shading holds -1.
    for (int row = 0; row < rows_; ++row) {
        for (int c = 0; c < columns; ++c) {
            const qint32 colour = row < colours_.size() && c < colours_[row].size() ? colours_[row][c] : -1;
            char bytes[4];
            qToLittleEndian<qint32>(colour, bytes);
            content.append(bytes, 4);
        }
    }
    tableObject_->SetContent(content);
    r.setInt32(L::table::HasContent, content.isEmpty() ? 0 : 1);
    r.setInt16(L::table::ContentLength, static_cast<qint16>(qMin<qsizetype>(content.size(), 32767)));
}

// The order is fixed. An open row is finished first so that it counts, then the record is written
// from the rows, widths and colours, and last the pointer is dropped that tells the reader a table
// is open.
void TRtfPage::endTable() {
    if (!tableOpen()) {
        return;
    }
    if (cellsWritten_ > 0 || lastCellOpen_) {
        row();  // a row left open
    }
    if (rows_ == 0 && text_.size() == markEnd_) {
        text_ += "<@>";  // a table without a row has no cell texts
    }
    writeTableRecord();
    previousWidths_ = widths_;
    previousColours_ = colours_.isEmpty() ? QList<qint32>() : colours_.first();
    tableObject_ = nullptr;
    inTable_ = false;
}

// Has to run after readPage and before the text is taken, since the open jump and table keep
// positions in that text. A page break inside a table therefore ends the table.
void TRtfPage::finishPage() {
    finishJump();
    endTable();
}

// Formatting words are tried first and end the run, so the next text writes a run tag. Words that
// stand for characters go through emitText and so follow the rules for hidden text, jumps and
// cells like any other text.
void TRtfPage::word(const Token& t) {
    if (ApplyFormatting(cur_, t, imp_.header)) {
        runDirty_ = true;
        return;
    }
    // Words that stand for one character (Windows-1252).
    static constexpr std::pair<W, char> characters[] = {
        {W::bullet_, '\x95'}, {W::emdash_, '\x97'},    {W::endash_, '\x96'},
        {W::emspace_, ' '},   {W::enspace_, ' '},      {W::ldblquote_, '\x93'},
        {W::lquote_, '\x91'}, {W::rdblquote_, '\x94'}, {W::rquote_, '\x92'},
    };
    for (const auto& [id, character] : characters) {
        if (t.id == id) {
            emitChar(character);
            return;
        }
    }
    switch (t.id) {
        case W::par_:
            endParagraph();
            break;
        case W::pard_:
            runDirty_ = true;
            loadStyle(conv_.IgnoreStyles ? IgnoredStylesNumber : 0);
            // Paragraph defaults lie outside tables, so it takes an \intbl after \pard to put the
            // text into a cell.
            inTable_ = false;
            break;
        case W::plain_:
            runDirty_ = true;
            cur_.v.fontStyle = 0;
            cur_.v.fontSize = 12;
            cur_.doubleUnderline = false;
            break;
        case W::sectd_:
            runDirty_ = true;
            loadStyle(conv_.IgnoreStyles ? IgnoredStylesNumber : 0);
            break;
        case W::s_: {
            runDirty_ = true;
            // The word changes which style object the paragraph refers to. The current values
            // stay, since RTF writes a style's formatting out again after \s.
            const int number = conv_.IgnoreStyles ? IgnoredStylesNumber : static_cast<int>(t.value);
            cur_.rtfStyle = number;
            cur_.styleObject = imp_.header.styleObject(number);
            break;
        }
        case W::trowd_:
            rowDefinition();
            break;
        case W::cellx_:
            cellx(t.value);
            break;
        case W::clcfpat_:
            pendingColour_ = imp_.header.colour(t.value);
            break;
        case W::intbl_:
            inTable_ = true;
            break;
        case W::cell_:
            cell();
            break;
        case W::row_:
            row();
            break;
        case W::bin_:
            lx_.skipBinary(t.value);
            break;
        case W::tab_:
            emitBytes("      ");
            break;
        case W::chftn_:
            // Numbers start again at 1 on each page, because readPage resets the counter.
            emitBytes(QByteArray::number(++footnote));
            break;
        default:
            // A word the reader does not act on (a language, a Unicode character before
            // its stand-in, ...) leaves the run of text going on.
            break;
    }
}

// The formatting, the saved groups and an open paragraph carry over from one call to the next; the
// two page counters start again. A false result also stands for nesting that is too deep, which
// imp_.damaged tells apart.
bool TRtfPage::readPage() {
    footnote = 0;
    pageParagraphs_ = 0;
    while (!lx_.atEnd()) {
        const Token t = lx_.next();
        switch (t.type) {
            case Token::Open: {
                const Token first = lx_.peek();
                runDirty_ = true;  // a brace ends the run of text
                // A skipped group is read to its closing brace without saving a state, so that no
                // later brace takes one too many from the stack.
                if ((first.type == Token::Symbol && first.ch == '*') ||
                    (first.type == Token::Word && isSkippedDestination(first.word))) {
                    lx_.skipGroup();
                    break;
                }
                if (!stack_.push(cur_)) {
                    imp_.damaged = true;
                    return false;
                }
                break;
            }
            case Token::Close:
                if (!stack_.pop(cur_)) {
                    return false;  // the document's own group has ended
                }
                runDirty_ = true;
                break;
            case Token::Word:
                if (t.id == W::page_ || t.id == W::sect_) {
                    return true;
                }
                word(t);
                // The limit is tested at a \par outside a table, so neither a paragraph nor a
                // table is cut in two by it. With a limit of 50 the page ends at its 51st
                // paragraph. Stream imports and help sources are cut at their own breaks alone.
                if (t.id == W::par_ && conv_.MaxParagraphsPerPage > 0 && !conv_.StreamMode && !conv_.HelpSource &&
                    pageParagraphs_ > conv_.MaxParagraphsPerPage && !tableOpen()) {
                    return true;
                }
                break;
            case Token::Text:
                emitText(t.word);
                break;
            case Token::Char:
                if (t.raw && (t.ch == '\r' || t.ch == '\n')) {
                    break;
                }
                emitChar(t.ch);
                break;
            default:
                break;
        }
    }
    return false;
}

// --- the converter's two reading operations

namespace {

// Ends a page that goes on elsewhere with a link to the page of that index: 26 gives the mark
// digits 0000001A.
QByteArray continueTail(qint32 next) {
    return "<Z S0 ><Z S0 ><$00" + hex6(next) + ">continue...<%><Z S0 >";
}

// Ends with a paragraph opener because the text after a page break may belong to a paragraph that
// is still open and so start without an opener of its own.
QByteArray continueHead(qint32 previous) {
    return "<Z S0 ><$00" + hex6(previous) + ">...continue<%><Z S0 >";
}

// Drops the zero byte that ends a page's text. Anything added behind it would not be read, as a
// text stops at its first zero.
QByteArray withoutZero(const QByteArray& content) {
    return content.endsWith('\0') ? content.left(content.size() - 1) : content;
}

const QByteArray EmptyPage = "<Z S0 >";

}  // namespace

// Turns RTF bytes into one formatted text. Without a book, with data that is not RTF or with a
// damaged file, the result written is a single empty paragraph. StreamMode makes the reader keep
// tables out of the book, write no jumps and ignore the paragraph limit.
void TAEHtortf::ImportStream(const QByteArray& source, QIODevice& target) {
    StreamMode = true;
    render::FormattedText out;
    out.version = 1;
    if (LinkedAEHset) {
        TRtfImp imp(*this, source);
        if (imp.readHeader()) {
            TRtfPage reader(imp);
            // A stream is one text: the reader's text grows across the pages and is
            // taken once, not copied page by page into another. Its markup is about as
            // long as the RTF it comes from.
            reader.reserveText(source.size() + 64);
            int pag = 1;
            bool more = true;
            while (more) {
                more = reader.readPage();
                reader.finishPage();
                reportProgress(pag, 100, 4);
                // The number of pages is not known beforehand, so the progress value runs up to
                // 101 and then starts again at 0.
                pag = pag >= 101 ? 0 : pag + 1;
                processEvents();
                if (imp.damaged) {
                    break;
                }
            }
            if (!imp.damaged) {
                QByteArray text = reader.takeText();
                // An empty document has no opener. Giving it one also sets it apart from the empty
                // markup that stands for a failed import further down.
                if (!text.startsWith("<Z S")) {
                    text.prepend(EmptyPage);
                }
                out.markup = std::move(text);
                out.paragraphCount = qMax(1, reader.paragraphsOutsideTables());
                for (size_t i = 0; i < imp.streamTables.size(); ++i) {
                    const engine::TAEHoggetto& table = *imp.streamTables[i];
                    render::FormattedText::Embedded e;
                    e.kind = TableKind;
                    e.controlIndex = static_cast<qint32>(i);
                    e.object.index = static_cast<qint32>(i);
                    e.object.kind = TableKind;
                    e.object.record = table.Record();
                    e.object.content = table.ContentBytes();
                    out.embedded.push_back(std::move(e));
                }
            } else {
                // The style objects were registered in the book even for a stream and are taken
                // out again.
                imp.rollBack();
            }
        }
    }
    if (out.markup.isEmpty()) {
        out = render::FormattedText();
        out.version = 1;
        out.paragraphCount = 1;
        out.markup = EmptyPage;
    }
    render::WriteFormattedText(target, out);
}

// Imports each file as a run of its own and returns the index of the first page made, or of the
// contents page, or 0 when there is none. Files that cannot be opened or read, or that prove
// damaged, are gathered for one warning at the end.
qint32 TAEHtortf::ImportFiles(const QStringList& files) {
    StreamMode = false;
    ImportReport.clear();
    if (!LinkedAEHset) {
        return 0;
    }
    // The wait cursor is set only in a GUI application. It must be restored afterwards, so the
    // loop over the files is left by break or continue and not by a return.
    const bool cursor = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    if (cursor) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    qint32 first = -1;
    QStringList problems;
    for (int k = 0; k < files.size(); ++k) {
        reportProgress(k, static_cast<int>(files.size()), 2);
        QFile file(files[k]);
        if (!file.open(QIODevice::ReadOnly)) {
            problems << files[k];
            continue;
        }
        if (file.size() > LargestImportFile) {
            engine::ShowError(
                QStringLiteral("Out of memory reading file. To read file, try to divide text in 2 or 3 "
                               "chapter, then save it separately."));
            continue;
        }
        const QByteArray data = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            problems << files[k];
            continue;
        }
        TRtfImp imp(*this, data);
        if (!imp.readHeader()) {
            break;  // not RTF: what was made so far stands
        }
        TRtfPage reader(imp);
        QList<engine::TAEHtesto*> made;
        QList<QByteArray> texts;
        engine::TAEHtesto* previous = nullptr;
        QByteArray joined;
        // Takes the text of one page. It becomes a page of its own, linked both ways with the page
        // before, or is gathered in joined when pages are not split or when headings decide the
        // cuts.
        auto keepPage = [&](QByteArray text) {
            if (text.isEmpty()) {
                return;
            }
            if (!SplitPages || ContentsPage) {
                joined += text;
                return;
            }
            engine::TAEHtesto* page = imp.newPage();
            if (!page) {
                return;
            }
            // The link at the end of the previous page needs the new page's index, so that page is
            // completed only now. Its closing zero byte is removed first and set again behind the
            // link.
            if (previous) {
                previous->SetContent(withoutZero(previous->MemoryContent()) + continueTail(page->Index()) + '\0');
                text.prepend(continueHead(previous->Index()));
            }
            page->SetContent(text + '\0');
            made << page;
            previous = page;
        };
        if (ContentsPage) {
            // Headings close what was gathered into a page listed on the contents page.
            reader.onHeading = [&](const QByteArray&, int level) {
                if (level > SplitLevel) {
                    return;
                }
                // What earlier page breaks left in joined comes first, then what the reader has
                // collected since. The heading itself is in neither, as its opener is written
                // after this call.
                QByteArray text = joined + reader.takeText();
                joined.clear();
                // Made at the first heading that splits, before the page for the text above it, so
                // that its index is known for the link back and it comes first in made.
                if (!imp.contentsPage) {
                    imp.contentsPage = imp.newPage();
                    if (!imp.contentsPage) {
                        return;
                    }
                    imp.contentsText = "<Z S0 >INDICE<Z S0 >";
                    made << imp.contentsPage;
                }
                if (text.isEmpty()) {
                    return;
                }
                engine::TAEHtesto* page = imp.newPage();
                if (!page) {
                    return;
                }
                const qint32 contents = imp.contentsPage->Index();
                page->SetContent(text + "<Z S0 ><$00" + hex6(contents) + ">Contents<%><Z S0 >" + '\0');
                made << page;
                // Each level below the first indents the entry by one ". ", so level 3 gets two.
                imp.contentsText += "<Z S0 >" + QByteArray(". ").repeated(qMax(0, level - 1)) + "<$00" +
                                    hex6(page->Index()) + ">" + QByteArray::number(page->Index()) + "<%><Z S0 >";
                imp.contentsPage->SetContent(imp.contentsText + '\0');
            };
        }
        bool more = true;
        while (more) {
            more = reader.readPage();
            reader.finishPage();
            if (imp.damaged) {
                break;
            }
            keepPage(reader.takeText());
            processEvents();
        }
        if (imp.damaged) {
            // Undoes this file alone; pages of the files before it stay. The pointers in made are
            // no longer good after this, so the loop moves on before they are used.
            imp.rollBack();
            problems << files[k];
            continue;
        }
        // The text behind the last split, or the whole text when pages are not split, becomes a
        // page here. A file that has given no page yet gets an empty one.
        if (!joined.isEmpty() || made.isEmpty()) {
            engine::TAEHtesto* page = imp.newPage();
            if (page) {
                QByteArray text = joined.isEmpty() ? EmptyPage : joined;
                if (!text.startsWith("<Z S")) {
                    text.prepend(EmptyPage);
                }
                page->SetContent(text + '\0');
                made << page;
            }
        }
        for (engine::TAEHtesto* page : made) {
            const QByteArray title = page->GetTitle();
            ImportReport << QStringLiteral("(%1:%2)..................................%3")
                                .arg(QString::fromLatin1(title.left(32)))
                                .arg(page->Index())
                                .arg(QString::fromLatin1(title));
        }
        // The first file that made pages decides the result; later files leave it unchanged.
        if (first < 0 && !made.isEmpty()) {
            first = imp.contentsPage ? imp.contentsPage->Index() : made.first()->Index();
        }
    }
    if (cursor) {
        QGuiApplication::restoreOverrideCursor();
    }
    if (!problems.isEmpty()) {
        engine::ShowWarning(QStringLiteral("Problems reading files to import. Be sure they aren't in use by another "
                                           "application.\n") +
                            problems.join(QLatin1Char('\n')));
    }
    return qMax(first, 0);
}

}  // namespace convert
