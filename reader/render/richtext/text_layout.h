#pragma once
// The line layout of a rich text: paragraphs broken into lines for a width, positions
// under a point, and caret movements. Plain classes over the stored paragraphs and the
// character widths measured when they were read, with no widget behind them, so that
// the on-screen box and the printer lay text out the same way.

#include "reader/render/markup/paragraph.h"

#include <QtGlobal>

#include <vector>

namespace render {

// A paragraph length (margin, indent, spacing, line height) as layout uses it: stored
// lengths are 16-bit, so a damaged text's larger values are cut to that range and sums
// of them cannot overflow.
int LayoutLength(int value);
inline int SpaceAbove(const TAEHParaStyle& style) {
    return LayoutLength(style.GetSpaceAbove());
}

// One laid-out line of a paragraph.
struct TAEHline {
    int firstChar = 0;
    int count = 0;
    int ascent = 0;  // from the line's top to its baseline
    int height = 0;
    int top = 0;    // relative to the paragraph's text top (its top plus space above)
    int shift = 0;  // added to left for right and centred alignment
    int left = 0;   // left margin, plus the first-line indent on the first line
    int usedWidth = 0;

    bool operator==(const TAEHline&) const = default;
};

// A paragraph with its lines and its extent in box coordinates.
struct LaidParagraph {
    TAEHparag* paragraph = nullptr;
    int width = 0;   // the layout width of the last layout
    int top = 0;     // including the space above
    int bottom = 0;  // including the space below
    int number = 1;  // the running number of a numbered paragraph
    // Painting has compared every line's stored widths with the drawn font's (and
    // corrected them); later paints draw the runs without measuring again.
    bool widthsChecked = false;
    // Different after every line breaking (of any paragraph), so that what painting
    // prepared for the lines can tell it is out of date.
    quint64 serial = 0;
    std::vector<TAEHline> lines;

    int textTop() const;
};

// What layout asks of the page about embedded objects. The default places nothing and
// aligns every object on its bottom.
class LayoutObjectHost {
public:
    enum VerticalAlignment { AlignTop = 0, AlignMiddle = 1, AlignBottom = 2 };
    virtual ~LayoutObjectHost() = default;
    // Makes the object's control when it has none yet and gives it the width available
    // on the current line (a table lays its columns out for it).
    virtual void Prepare(MarkupObject& object, int availableWidth);
    virtual int VerticalAlignmentOf(const MarkupObject& object) const;
    // The object moved: its control is placed again before it is next painted.
    virtual void NeedsPlacement(MarkupObject& object);
};

// A place in the text. Valid when paragraphIndex is not negative.
struct TAEHposition {
    int paragraphIndex = -1;
    int lineIndex = 0;
    int charIndex = 0;
    int top = 0;  // the line's top, box coordinates
    int height = 0;
    int left = 0;  // the character's left and right edges
    int right = 0;

    bool valid() const { return paragraphIndex >= 0; }
    // Text order, by paragraph and character only.
    bool before(const TAEHposition& other) const {
        return paragraphIndex != other.paragraphIndex ? paragraphIndex < other.paragraphIndex
                                                      : charIndex < other.charIndex;
    }
    bool samePlace(const TAEHposition& other) const {
        return paragraphIndex == other.paragraphIndex && charIndex == other.charIndex;
    }
};

enum class CaretMove {
    CharLeft,
    CharRight,
    WordLeft,
    WordRight,
    LineUp,
    LineDown,
    PageUp,
    PageDown,
    ParagraphUp,
    ParagraphDown,
    LineStart,
    LineEnd,
    TextStart,
    TextEnd,
};

// Where a movement stopped at an edge of the text: 1 left of the start, 2 right of the
// end, 3 above the top, 4 below the bottom; 5 to 8 the same when it would have entered a
// table paragraph.
struct MoveResult {
    TAEHposition position;
    int edge = 0;
};

// The word delimiters of word movement and word selection.
bool IsWordDelimiter(quint8 ch);

class TextLayout {
public:
    // The paragraphs are the caller's and must outlive the layout; call Reset after the
    // list changes.
    explicit TextLayout(ParagraphList& paragraphs, LayoutObjectHost* host = nullptr);

    void Reset();
    void SetLayoutWidth(int width);
    int LayoutWidth() const { return layoutWidth_; }
    // A cell box: margins and the first paragraph move in by the inset.
    void SetCellInset(int inset, bool cellBox);
    int CellInset() const { return cellInset_; }
    bool IsCellBox() const { return cellBox_; }

    // The widest line of the last layout, at least the layout width.
    int NeededWidth() const { return neededWidth_; }
    void ResetNeededWidth() { neededWidth_ = layoutWidth_; }

    // Lays one paragraph out with its top at y; answers the y just below it.
    int BreakLines(int index, int top);
    // Where the first paragraph starts.
    int FirstParagraphTop() const;
    // Lays every paragraph out from FirstParagraphTop; answers the text's bottom (the
    // last paragraph's bottom, or the first top when there is none).
    int LayoutAll();
    // Lays paragraphs first..last out again from the first one's top and moves those
    // below by the change in height. Answers that change.
    int Relayout(int first, int last);
    // Moves paragraphs from..end down by dy.
    void MoveParagraphs(int from, int dy);

    int TextBottom() const;
    // Number each numbered paragraph (N 6) 1, 2, 3...; any other paragraph restarts.
    void NumberParagraphs();

    int Count() const { return static_cast<int>(laid_.size()); }
    const LaidParagraph& At(int index) const { return laid_[static_cast<size_t>(index)]; }
    LaidParagraph& At(int index) { return laid_[static_cast<size_t>(index)]; }
    TAEHparag& Paragraph(int index) const { return *laid_[static_cast<size_t>(index)].paragraph; }

    // The paragraph is a table: its only character is a table object.
    bool IsTableParagraph(int index) const;

    // The position of a character (charIndex may be the paragraph's length).
    TAEHposition PositionOf(int paragraphIndex, int charIndex) const;
    // The position under a point; allParagraphs false searches the main text only.
    // Invalid outside every paragraph.
    TAEHposition PositionAt(int x, int y, bool allParagraphs) const;
    // Whether the point lies inside the box of the position's character.
    bool InsideCharacter(const TAEHposition& position, int x, int y) const;

    MoveResult Move(const TAEHposition& from, CaretMove move) const;
    // The word around a position: from its start to its end as the word movements find
    // them.
    std::pair<TAEHposition, TAEHposition> WordAt(const TAEHposition& position) const;

    int FirstMain() const;
    int LastMain() const;

private:
    void endLine(TAEHline& line, const TAEHparag& para, int available, int remaining) const;
    int lineAt(const LaidParagraph& laid, int y) const;
    int charAtX(const LaidParagraph& laid, int lineIndex, int x, bool forClick) const;
    MoveResult moveLine(const TAEHposition& from, int direction, int x) const;
    TAEHposition wordLeft(const TAEHposition& from) const;
    TAEHposition wordRight(const TAEHposition& from) const;

    ParagraphList& paragraphs_;
    LayoutObjectHost* host_;
    LayoutObjectHost defaultHost_;
    std::vector<LaidParagraph> laid_;
    std::vector<qint32> widths_;  // the character widths of the paragraph being broken
    int layoutWidth_ = 0;
    int neededWidth_ = 0;
    int cellInset_ = 0;
    bool cellBox_ = false;
};

}  // namespace render
