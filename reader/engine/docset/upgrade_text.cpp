// Rewrites the older tag text of a page (text format below 2) into the current markup.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/util/hex_colour.h"

namespace engine {
namespace {

namespace L = layout;

// Converts a page's old tag text in one pass and stores the result back into the page. Run sends
// plain characters to Character and complete tags to Tag, which either writes new markup at once
// or only changes the font, alignment and indent state shared by the methods. Font changes are
// held back until the next character, while paragraph changes are written immediately. Object
// marks go through Mark, which can also add objects to the set and remove them from it, so the
// conversion reaches beyond the text.
struct RunFont {
    QByteArray name = "Times New Roman";
    int size = 12;
    quint32 colour = 0;
    quint8 style = 0;  // 1 bold, 2 italic
};

QByteArray colourText(quint32 colour) {
    return ColorToHtmlColor(colour).toLatin1();
}

// The character at a 1-based place of a tag that starts with its "<".
char tagChar(const QByteArray& tag, int place) {
    // A place past the end gives a zero byte, so the fixed-place tests in Tag simply fail on a
    // short tag: a bare FONT tag has 6 characters, and place 7 matches neither C nor S. Places
    // start at 1; a smaller one is not checked.
    return place - 1 < tag.size() ? tag[place - 1] : '\0';
}

class TextUpgrader {
public:
    TextUpgrader(const TAEHoggetto& page, TAEHset* set) : set_(set) {
        font_.colour = static_cast<quint32>(page.Record().int32At(L::page::TextColour));
        linkColour_ = static_cast<quint32>(page.Record().int32At(L::page::LinkColour));
    }

    // Input ends at the first zero byte or at the end of the array, and the result gets a zero
    // byte of its own. The page's text colour reaches the output only with the first font change,
    // because fontChanged_ starts out false.
    QByteArray Run(const QByteArray& in) {
        out_ = "<Z S0 C" + colourText(linkColour_) + " >";
        qsizetype i = 0;
        const qsizetype size = in.size();
        while (i < size && in[i] != '\0') {
            const char c = in[i];
            if (c != '<') {
                // Control bytes, line breaks included, are dropped; the cast keeps characters
                // above 127 from counting as negative.
                if (static_cast<quint8>(c) >= 32) {
                    Character(c);
                }
                ++i;
                continue;
            }
            qsizetype close = in.indexOf('>', i);
            // A ">" beyond the terminating zero does not belong to the text, so it must not close
            // the tag.
            const qsizetype zero = in.indexOf('\0', i);
            if (close < 0 || (zero >= 0 && zero < close)) {
                // An unfinished tag: the rest is copied as it stands.
                out_ += in.mid(i, (zero >= 0 ? zero : size) - i);
                break;
            }
            Tag(in.mid(i, close - i + 1));
            i = close + 1;
        }
        out_ += '\0';
        return out_;
    }

private:
    void Character(char c) {
        // Several font tags in a row yield a single font tag with their combined state, and a
        // change that no character follows yields none.
        if (fontChanged_) {
            out_ += "<Y c" + colourText(font_.colour) + " F\"" + font_.name + "\" s" + QByteArray::number(font_.size) +
                    " y" + QByteArray::number(font_.style) + " p0 >";
            fontChanged_ = false;
        }
        out_ += c;
    }

    void NewParagraph() {
        out_ += inTable_ ? "<Z S1 " : "<Z S0 ";
        out_ += "A" + QByteArray::number(alignment_) + " ";
        // The indent is written only when it is above zero.
        if (indent_ > 0) {
            out_ += "l" + QByteArray::number(indent_) + " ";
        }
        out_ += "C" + colourText(linkColour_) + " >";
    }

    void SetFont(const QByteArray& name) {
        font_.name = name;
        fontChanged_ = true;
    }

    void SetStyle(quint8 bit, bool on) {
        // Touches one bit only: ending italic on style 3 leaves 1, still bold.
        font_.style = on ? (font_.style | bit) : (font_.style & ~bit);
        fontChanged_ = true;
    }

    // `tag` runs from "<" to ">".
    void Tag(const QByteArray& tag) {
        const QByteArray body = tag.mid(1, tag.size() - 2);
        if (body.startsWith('$')) {
            Mark(tag);
        } else if (body == "B") {
            SetStyle(1, true);
        } else if (body.startsWith("/B")) {
            SetStyle(1, false);
        } else if (body.startsWith("/I")) {
            SetStyle(2, false);
        } else if (body.startsWith('I')) {
            SetStyle(2, true);
        } else if (body.startsWith("/P") || body.startsWith("/TT")) {
            SetFont("Times New Roman");
        } else if (body.startsWith('P') || body.startsWith("TT")) {
            SetFont("Courier New");
        } else if (body.startsWith("FONT") && tagChar(tag, 7) == 'C') {
            // In a tag like FONT COLOR=#RRGGBB the six digits start at offset 13, right after the
            // "#".
            font_.colour = HtmlColorToColor(QString::fromLatin1(tag.mid(13, 6)));
            fontChanged_ = true;
        } else if (body.startsWith("FONT") && tagChar(tag, 7) == 'S') {
            // Digit 3 gives 12, the same as the starting size; digits outside 1 to 7 leave the
            // size alone.
            static constexpr int Sizes[] = {8, 10, 12, 14, 19, 27, 34};
            const char digit = tagChar(tag, 12);
            if (digit >= '1' && digit <= '7') {
                font_.size = Sizes[digit - '1'];
                fontChanged_ = true;
            }
        } else if (body.startsWith('C')) {
            alignment_ = 2;
            NewParagraph();
        } else if (body.startsWith("DI")) {
            alignment_ = tagChar(tag, 12) == 'R' ? 1 : 0;
            NewParagraph();
        } else if (body.startsWith("/U")) {
            // Clamped so that surplus closing tags cannot make the indent negative: 40 goes to 0
            // and stays there.
            indent_ = qMax(0, indent_ - 40);
            NewParagraph();
        } else if (body.startsWith('U')) {
            indent_ += 40;
            NewParagraph();
        } else if (body.startsWith('L') || body.startsWith('B')) {
            NewParagraph();
        } else if (body.startsWith("TE") || body.startsWith("TF")) {
            out_ += "<T>";
            // Brings back the alignment in force before the table, whatever the cell texts
            // changed.
            alignment_ = tableAlignment_;
        } else {
            // Tag names are compared in upper case only, so lower-case tags also end up here. A
            // pending font change stays pending and is written after the copied tag.
            out_ += tag;
        }
    }

    // The eight hex digits after "$" split into an object kind and an index. Without a set, or
    // when no case applies, the mark is copied unchanged.
    void Mark(const QByteArray& tag) {
        const TaggedValue mark = ParseHexColor(tag.mid(2, 8));
        QByteArray rewritten = tag;
        if (!set_) {
            out_ += tag;
            return;
        }
        const qint32 index = static_cast<qint32>(mark.value);
        switch (mark.tag) {
            case 2: {
                TAEHoggetto* moved = set_->GetObject(2, index);
                // A mark whose object is not found becomes eight zeros, unlike the other kinds,
                // which keep their old mark.
                const qint32 id = moved ? moved->GetId() : 0;
                rewritten = "<$" + HexDigits(static_cast<quint32>(id), 8).toUpper() + ">";
                break;
            }
            case 5:
            case 6:
                if (TAEHoggetto* image = set_->GetObject(mark.tag, index)) {
                    // The image itself stays in the set; the mark now points to a new object of
                    // kind 16 assigned from it.
                    auto placement = MakeObjectOfKind(16);
                    placement->LinkToSet(set_, 0);
                    placement->Assign(*image);
                    const qint32 at = set_->RegisterObject(std::move(placement), 16, -1);
                    rewritten = "<$" + HexDigits(static_cast<quint32>(makeObjectId(16, at)), 8).toUpper() + ">";
                }
                break;
            case 20:
                if (TAEHoggetto* field = set_->GetObject(20, index);
                    field && field->Subtype() >= 10 && field->Subtype() <= 14) {
                    auto replacement = set_->NewObject(11);
                    replacement->Record().setByte(L::common::Subtype, field->Subtype());
                    if (field->HasContent()) {
                        replacement->SetContent(field->ContentBytes());
                    }
                    if (field->HasFieldBlock()) {
                        replacement->SetFieldBlock(field->FieldBlock());
                    }
                    // Comes after the subtype, content and field block have been taken over, since
                    // the replacement is filled from this object.
                    field->Unlink();
                    const qint32 at = set_->RegisterObject(std::move(replacement), 11, -1);
                    rewritten = "<$" + HexDigits(static_cast<quint32>(makeObjectId(11, at)), 8).toUpper() + ">";
                }
                break;
            case 8:
                if (TAEHoggetto* table = set_->GetObject(8, index)) {
                    const quint8 align = table->Record().byteAt(L::table::Alignment);
                    // The table stands in a paragraph of its own alignment; the paragraphs
                    // after it are cell texts.
                    tableAlignment_ = alignment_;
                    alignment_ = align <= 1 ? align : 2;
                    NewParagraph();
                    alignment_ = tableAlignment_;
                    // Set after NewParagraph, so the table's own paragraph is still S0 and those
                    // after it are S1. The mark itself is appended below, inside the table's
                    // paragraph.
                    inTable_ = true;
                }
                break;
            default:
                break;
        }
        out_ += rewritten;
    }

    TAEHset* set_;
    QByteArray out_;
    RunFont font_;
    quint32 linkColour_ = 0;
    // True while font_ differs from what was last written; Character clears it.
    bool fontChanged_ = false;
    int alignment_ = 0;
    int indent_ = 0;
    bool inTable_ = false;
    int tableAlignment_ = 0;
};

}  // namespace

// Returns true only when the text was rewritten. Setting the format to 2 makes a second call
// return false, so converted text is not run through the upgrader again.
bool TAEHoggetto::UpgradeTextFormat() {
    if (kind_ != 0 || record_.byteAt(L::page::TextFormat) >= 2) {
        return false;
    }
    TextUpgrader upgrader(*this, set_);
    SetContent(upgrader.Run(ContentBytes()));
    record_.setByte(L::page::TextFormat, 2);
    return true;
}

}  // namespace engine
