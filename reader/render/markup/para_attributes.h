#pragma once
// The paragraph attributes of a text box: read from the caret's paragraph, and set on
// every paragraph from the selection start's to the selection end's, each change behind
// an undo record with its caption and followed by a new layout.

#include "reader/render/markup/paragraph.h"

#include <QString>

#include <vector>

namespace render {

// What a text box offers its attribute objects.
class ParagraphEditTarget {
public:
    virtual ~ParagraphEditTarget() = default;
    // The paragraphs from the selection start's to the selection end's.
    virtual std::vector<TAEHparag*> selectedParagraphs() = 0;
    virtual TAEHparag* caretParagraph() = 0;
    virtual void makeUndoRecord(const QString& caption) = 0;
    virtual void beginUpdate() = 0;
    virtual void endUpdate() = 0;
    // Lays the selected paragraphs out again.
    virtual void relayoutSelection() = 0;
};

class TAEHParaAttributes {
public:
    explicit TAEHParaAttributes(ParagraphEditTarget& box) : box_(box) {}

    // Getters read the caret's paragraph (0 without one); lengths are in its unit.
    quint8 GetAlignment() const;
    quint8 GetNumbering() const;
    quint8 GetUnit() const;
    double GetLineHeight() const { return length(ParaLetter::LineHeight); }
    double GetSpaceAbove() const { return length(ParaLetter::SpaceAbove); }
    double GetSpaceBelow() const { return length(ParaLetter::SpaceBelow); }
    double GetFirstIndent() const { return length(ParaLetter::FirstIndent); }
    double GetLeftMargin() const { return length(ParaLetter::LeftMargin); }
    double GetRightMargin() const { return length(ParaLetter::RightMargin); }
    quint32 GetLinkColor() const;
    int GetLinkSize() const;
    quint8 GetLinkStyle() const;

    void SetAlignment(quint8 value);
    // Numbering on (6 numbered, 10 bullet) for a paragraph that had none hangs the mark
    // in the margin: indent -10 mm, left margin 10 mm more. Off moves the indent back
    // into the left margin.
    void SetNumbering(quint8 value);
    // No undo record and no new layout.
    void SetUnit(quint8 value);
    void SetLineHeight(double v) { setLength(ParaLetter::LineHeight, "Line height ", v); }
    void SetSpaceAbove(double v) { setLength(ParaLetter::SpaceAbove, "Top margin ", v); }
    void SetSpaceBelow(double v) { setLength(ParaLetter::SpaceBelow, "Bottom margin ", v); }
    void SetFirstIndent(double v) { setLength(ParaLetter::FirstIndent, "First line indent ", v); }
    void SetLeftMargin(double v) { setLength(ParaLetter::LeftMargin, "Left margin ", v); }
    void SetRightMargin(double v) { setLength(ParaLetter::RightMargin, "Right margin ", v); }
    void SetLinkColor(quint32 value);
    void SetLinkSize(int value);
    void SetLinkStyle(quint8 value);

private:
    double length(ParaLetter letter) const;
    void setLength(ParaLetter letter, const char* caption, double value);
    template <typename Apply>
    void change(const QString& caption, Apply apply);

    ParagraphEditTarget& box_;
};

// The font at a character of a paragraph: the paragraph font, then the nearest run style
// at or before the character. Answers the character's link value (-1: none).
qint32 FontAtCharacter(const TAEHparag& paragraph, int index, TAEHFontStyle& font);

}  // namespace render
