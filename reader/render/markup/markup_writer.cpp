// Writing paragraphs back into their stored form.

#include "reader/render/markup/markup_letters.h"
#include "reader/render/markup/paragraph.h"

#include <charconv>

namespace render {

namespace {

constexpr char UpperHex[] = "0123456789ABCDEF";

// Takes four bits at a time from the highest asked digit down, so short values get leading zeros
// and higher bits are dropped: 0x1A2B with 6 digits gives 001A2B. The buffer limits digits to 8.
void appendHex(QByteArray& out, quint32 value, int digits) {
    char buffer[8];
    for (int i = 0; i < digits; ++i) {
        buffer[i] = UpperHex[(value >> (4 * (digits - 1 - i))) & 0xF];
    }
    out.append(QByteArrayView(buffer, digits));
}

// 0x00BBGGRR → "RRGGBB".
void appendColour(QByteArray& out, quint32 colour) {
    // Red moves up, blue moves down and green stays: 0x00112233 is written as 332211.
    appendHex(out, ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF), 6);
}

void appendNumber(QByteArray& out, qint64 v) {
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, v);
    out.append(QByteArrayView(buffer, result.ptr - buffer));
}

void appendFontName(QByteArray& out, const QByteArray& name) {
    out.append("F\"");
    out.append(name);
    out.append("\" ");
}

// The characters written as they are: all but control characters and the three that
// markup escapes.
struct PlainCharacters {
    bool plain[256] = {};
    constexpr PlainCharacters() {
        for (int c = 32; c < 256; ++c) {
            plain[c] = c != '&' && c != '<' && c != '>';
        }
    }
};
constexpr PlainCharacters PlainTable;

// Indexed by the value of ParaLetter, so the order must follow that enumeration. The F only holds
// its place: appendOpener leaves font names to appendFontName, which writes its own letter.
constexpr char LetterChars[ParaLetterCount] = {'c', 'F', 's', 'y', 'p', 'P', 'A', 'N', 'M',
                                               'L', 'I', 'l', 'r', 't', 'b', 'C', 'S', 'Y'};

// Writes the base style's index, then just the attributes for which has() is true, each followed
// by a space: index 3 with only the colour 0x00112233 gives S3 c332211 after the Z.
void appendOpener(QByteArray& out, const TAEHParaStyle& style) {
    out.append("<Z S");
    appendNumber(out, style.Base().index);
    out.append(' ');
    for (int i = 0; i < ParaLetterCount; ++i) {
        const auto letter = static_cast<ParaLetter>(i);
        if (!style.has(letter)) {
            continue;
        }
        if (letter == ParaLetter::FontName) {
            appendFontName(out, style.GetFontName());
            continue;
        }
        out.append(LetterChars[i]);
        const qint64 v = style.value(letter);
        switch (letter) {
            case ParaLetter::Colour:
            case ParaLetter::LinkColour:
                appendColour(out, static_cast<quint32>(v));
                break;
            case ParaLetter::Style:
            case ParaLetter::LinkStyle:
                appendNumber(out, v & StyleBitsMask);
                break;
            case ParaLetter::VertPosition:
            case ParaLetter::Option:
            case ParaLetter::Alignment:
            case ParaLetter::Numbering:
            case ParaLetter::Unit:
                appendNumber(out, v & 0x7F);
                break;
            default:
                // The low 32 bits are written as a signed number, so 0xFFFFFFFF comes out as -1.
                appendNumber(out, static_cast<qint32>(v));
                break;
        }
        out.append(' ');
    }
    out.append('>');
}

// The values of a font run as a run tag writes them.
struct RunValues {
    quint32 colour;
    QByteArray name;
    int size;
    quint8 style;
    quint8 vert;
};

RunValues valuesOf(const TAEHFontStyle& f) {
    return {f.GetColor(), f.GetFontName(), f.GetSize(), f.GetStyle(), f.GetVertPosition()};
}

RunValues valuesOf(const TAEHParaStyle& p) {
    return {p.GetColor(), p.GetFontName(), p.GetSize(), p.GetStyle(), p.GetVertPosition()};
}

void appendRunItems(QByteArray& out, const RunValues& v, bool c, bool f, bool s, bool y, bool p) {
    if (c) {
        out.append('c');
        appendColour(out, v.colour);
        out.append(' ');
    }
    if (f) {
        appendFontName(out, v.name);
    }
    if (s) {
        out.append('s');
        appendNumber(out, v.size);
        out.append(' ');
    }
    if (y) {
        out.append('y');
        appendNumber(out, v.style & StyleBitsMask);
        out.append(' ');
    }
    if (p) {
        out.append('p');
        appendNumber(out, v.vert & 0x7F);
        out.append(' ');
    }
}

// A run tag names what the run overrides. A reader fills what a tag lacks from the
// paragraph font, so a run value equal to the style object but different from the
// paragraph's is named as well: otherwise it would read back as the paragraph's.
void appendRunTag(QByteArray& out, const TAEHFontStyle& run, const TAEHParaStyle& para) {
    const RunValues r = valuesOf(run);
    const RunValues p = valuesOf(para);
    using F = TAEHFontStyle;
    out.append("<Y ");
    // Without a size flag, a run of size 10 in a paragraph of size 12 still gets s10, while one of
    // size 12 gets no size. Styles are compared after masking, as bits outside the mask are not
    // written.
    appendRunItems(out, r, run.has(F::ColourFlag) || r.colour != p.colour, run.has(F::NameFlag) || r.name != p.name,
                   run.has(F::SizeFlag) || r.size != p.size,
                   run.has(F::StyleFlag) || (r.style & StyleBitsMask) != (p.style & StyleBitsMask),
                   run.has(F::VertPositionFlag) || r.vert != p.vert);
    out.append('>');
}

}  // namespace

void AppendParagraphOpener(QByteArray& out, const TAEHParaStyle& style) {
    appendOpener(out, style);
}

void AppendRunTag(QByteArray& out, const TAEHFontStyle& run, const TAEHParaStyle& para) {
    appendRunTag(out, run, para);
}

// Appends the opener and the characters from first up to, but not including, end, and returns the
// number of bytes added. A negative end, or one past the text, means the end of the text.
qsizetype TAEHparag::WriteMarkupRange(QByteArray& out, bool withoutCells, int first, int end) const {
    // Written straight onto the end of out; only tags this call wrote are ever taken back.
    const qsizetype start = out.size();
    const qsizetype needed = start + text.size() + text.size() / 4 + 64;
    if (out.capacity() < needed) {
        // At least doubling keeps a series of paragraphs written to one array from copying it for
        // each: with capacity 1000 and 1100 needed, 2000 is reserved.
        out.reserve(qMax(needed, 2 * out.capacity()));
    }
    appendOpener(out, style);
    const int length = this->length();
    if (end < 0 || end > length) {
        end = length;
    }
    first = qMax(first, 0);

    RunValues current = valuesOf(style);
    qint32 lastLink = -1;
    qsizetype lastTagStart = -1;
    qsizetype lastTagEnd = -1;
    // A run tag with nothing written after it applies to no character, so the new one replaces it.
    // This loses nothing, because a run tag names each value that differs from the paragraph's and
    // does not lean on the tag before it. The starting -1 matches no size, so the opener is never
    // taken back.
    auto beginTag = [&] {
        if (lastTagEnd == out.size()) {
            out.truncate(lastTagStart);
        }
        lastTagStart = out.size();
    };
    const char* const bytes = text.constData();
    for (size_t r = 0; r < runs.size(); ++r) {
        const TextRun& run = runs[r];
        const int runStart = run.start;
        const int runStop = qMin(runEnd(r), end);
        if (runStart >= end) {
            break;
        }
        const bool tagged = run.runStyle >= 0 && run.runStyle < static_cast<qint32>(runStyles.size());
        if (tagged) {
            const TAEHFontStyle& font = runStyles[static_cast<size_t>(run.runStyle)];
            // Followed for runs before the range too, so that the font in force is known when
            // first is reached.
            current = valuesOf(font);
            if (runStart >= first) {
                beginTag();
                appendRunTag(out, font, style);
                lastTagEnd = out.size();
            }
        }
        if (first > 0 && first >= runStart && first < runStop && !(tagged && first == runStart)) {
            // The range starts inside a run (or at one without a tag): its font is written.
            beginTag();
            out.append("<Y ");
            // A range from 4 in a tagged run of 0 to 10 got no tag above, as the run starts before
            // 4; current supplies all five values here.
            appendRunItems(out, current, true, true, true, true, true);
            out.append('>');
            lastTagEnd = out.size();
        }
        int i = qMax(runStart, first);
        if (i >= runStop) {
            continue;
        }
        // Links are written only where they change: neighbouring runs with one link share its tag,
        // and a new link follows another without a closing tag. Runs before the range do not get
        // here, so a range starting inside a link opens it again.
        if (run.link != lastLink) {
            if (run.link == -1) {
                out.append("<%>");
            } else {
                out.append("<$");
                appendHex(out, static_cast<quint32>(run.link), 8);
                out.append('>');
            }
            lastLink = run.link;
        }
        if (run.object >= 0 && run.object < static_cast<qint32>(objects.size()) && i == runStart) {
            const MarkupObject* object = objects[static_cast<size_t>(run.object)];
            out.append("<$FF");
            // Eight digits as in a link tag, with FF on top and the low 24 bits of the index
            // below: index 5 gives FF000005.
            appendHex(out, static_cast<quint32>(object->controlIndex()) & 0xFFFFFF, 6);
            out.append('>');
            if (MarkupTable* table = object->table()) {
                if (withoutCells) {
                    out.append("<@>");
                } else {
                    table->writeCells(out);
                }
            }
            // The tag stands for the run's characters in text, which are not written.
            continue;
        }
        while (i < runStop) {
            // Characters that need no escape are copied at once.
            int stop = i;
            // Bytes from 128 up are plain and pass unchanged. The cast matters where char is
            // signed: 0xE9 would otherwise index before the table.
            while (stop < runStop && PlainTable.plain[uchar(bytes[stop])]) {
                ++stop;
            }
            if (stop > i) {
                out.append(bytes + i, stop - i);
                i = stop;
                continue;
            }
            // The three markup characters as references; control characters read as
            // nothing (a zero byte would end the text), so they are left out.
            const char ch = bytes[i];
            out.append(ch == '&' ? "&amp;" : ch == '<' ? "&lt;" : ch == '>' ? "&gt;" : "");
            ++i;
        }
    }
    // A link still open is closed here, so the next paragraph can start without one, as lastLink
    // assumes.
    if (lastLink != -1) {
        out.append("<%>");
    }
    return out.size() - start;
}

void WriteText(QByteArray& out, const ParagraphList& paragraphs) {
    for (const auto& p : paragraphs) {
        if (p->origin == MainText) {
            p->WriteMarkup(out, false);
        }
    }
}

QByteArray WriteTextToBytes(const ParagraphList& paragraphs) {
    QByteArray out;
    qsizetype characters = 0;
    for (const auto& p : paragraphs) {
        characters += p->text.size();
    }
    // An estimate that also counts paragraphs WriteText passes over; out still grows if tags and
    // escapes take more.
    out.reserve(characters + characters / 4 + 64);
    WriteText(out, paragraphs);
    return out;
}

}  // namespace render
