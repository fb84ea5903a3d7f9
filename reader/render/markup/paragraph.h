#pragma once
// One paragraph of a rich text as the markup fills it: its characters (one byte each,
// an embedded object standing as a blank), a record per character plus one after the
// last, the font runs, the embedded objects and the paragraph style. Reading and writing
// the stored form (ReadMarkup, WriteMarkupRange) are inverse: writing what was read
// gives the stored bytes back.

#include "reader/render/markup/markup_context.h"
#include "reader/render/markup/markup_stream.h"
#include "reader/render/styles/text_styles.h"

#include <QByteArray>
#include <QtGlobal>

#include <memory>
#include <vector>

namespace render {

struct TAEHcharRec {
    qint32 width = 0;  // pixels, measured when read
    qint32 height = 0;
    qint32 ascent = 0;
    qint32 runStyle = -1;  // index into the run styles; -1: no change of font here
    qint32 object = -1;    // index into the paragraph's objects; -1: none
    qint32 link = -1;      // the link value; -1: none

    bool operator==(const TAEHcharRec&) const = default;
};

// Where a paragraph comes from.
enum ParagraphOrigin : quint8 { MainText = 0, LeadingText = 1, TrailingText = 2 };

class TAEHparag {
public:
    TAEHparag() { chars.emplace_back(); }

    quint8 origin = MainText;
    QByteArray text;
    std::vector<TAEHcharRec> chars;  // text.size() + 1 records
    std::vector<TAEHFontStyle> runStyles;
    std::vector<MarkupObject*> objects;  // not owned: the page's controls
    TAEHParaStyle style;
    int defaultLineHeight = 0;  // the paragraph font's height
    bool hasStyle = false;      // false when the opener named no style

    // Reads one paragraph at the stream's position. Answers true when the text ended
    // (a zero byte or "<T>", the stream then after "<T>" or at the end), false when
    // another paragraph follows (the stream at its "<Z").
    bool ReadMarkup(MarkupStream& stream, MarkupContext& context, const PasteTranslation* translation = nullptr);

    // Appends the opener and the characters first .. end-1 (end -1: to the paragraph's
    // end); answers the number of bytes appended. Without cells, tables are written as
    // their mark followed by "<@>".
    qsizetype WriteMarkupRange(QByteArray& out, bool withoutCells, int first, int end) const;
    qsizetype WriteMarkup(QByteArray& out, bool withoutCells) const {
        return WriteMarkupRange(out, withoutCells, 0, -1);
    }

    int length() const { return static_cast<int>(text.size()); }
};

using ParagraphList = std::vector<std::unique_ptr<TAEHparag>>;

// Reads paragraphs with the given origin and appends them, until a paragraph answers
// that the text ended or the stream stops moving. Openers without a style give no
// paragraph. Answers how many were appended.
int ReadParagraphs(MarkupStream& stream, ParagraphList& paragraphs, quint8 origin, MarkupContext& context,
                   const PasteTranslation* translation = nullptr);

// Appends every main-text paragraph (origin 0), with table cells.
void WriteText(QByteArray& out, const ParagraphList& paragraphs);

// Reads a whole stored text (zero byte included or not) into paragraphs of origin 0.
ParagraphList ReadText(QByteArrayView stored, MarkupContext& context, const PasteTranslation* translation = nullptr);
// The stored form of paragraphs: WriteText and no zero byte.
QByteArray WriteTextToBytes(const ParagraphList& paragraphs);

}  // namespace render
