/*
 * Reads and changes the paragraph attributes of a text box through its ParagraphEditTarget,
 * keeping no attribute values of its own. Getters ask for the caret's paragraph at each call,
 * while setters work on the selected paragraphs. Setters other than SetUnit go through change,
 * which makes the undo record first, edits the styles between beginUpdate and endUpdate, and then
 * asks for the new layout. FontAtCharacter stands apart and works from a paragraph alone.
 */
#include "reader/render/markup/para_attributes.h"

#include "reader/engine/util/lengths.h"

namespace render {

namespace {

constexpr double NumberingHangMm = 10;

}  // namespace

quint8 TAEHParaAttributes::GetAlignment() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetAlignment() : 0;
}

quint8 TAEHParaAttributes::GetNumbering() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetNumbering() : 0;
}

quint8 TAEHParaAttributes::GetUnit() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetUnit() : 0;
}

quint32 TAEHParaAttributes::GetLinkColor() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetLinkColor() : 0;
}

int TAEHParaAttributes::GetLinkSize() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetLinkSize() : 0;
}

quint8 TAEHParaAttributes::GetLinkStyle() const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.GetLinkStyle() : 0;
}

double TAEHParaAttributes::length(ParaLetter letter) const {
    const TAEHparag* p = box_.caretParagraph();
    return p ? p->style.lengthInUnit(letter) : 0;
}

template <typename Apply>
void TAEHParaAttributes::change(const QString& caption, Apply apply) {
    // An empty caption, as SetAlignment passes for values above 2, skips only the undo record; the
    // styles still change.
    if (!caption.isEmpty()) {
        box_.makeUndoRecord(caption);
    }
    box_.beginUpdate();
    for (TAEHparag* p : box_.selectedParagraphs()) {
        apply(p->style);
    }
    box_.endUpdate();
    box_.relayoutSelection();
}

void TAEHParaAttributes::SetAlignment(quint8 value) {
    static const char* const captions[] = {"Align to left", "Align to right", "Center"};
    change(value < 3 ? QString::fromLatin1(captions[value]) : QString(),
           [value](TAEHParaStyle& s) { s.SetAlignment(value); });
}

void TAEHParaAttributes::SetNumbering(quint8 value) {
    change(QStringLiteral("Numbering ") + QString::number(value), [value](TAEHParaStyle& s) {
        const quint8 before = s.GetNumbering();
        // Each paragraph is judged by its own earlier numbering, and a change from one kind to
        // another leaves its indents alone. In millimetres, a left margin of 5 becomes 15 with
        // indent -10 when turned on, and 5 with indent 0 when turned off.
        if (value != 0 && before == 0) {
            const double hang = engine::ConvertLength(NumberingHangMm, engine::UnitMm, s.GetUnit());
            s.setLengthInUnit(ParaLetter::FirstIndent, -hang);
            s.setLengthInUnit(ParaLetter::LeftMargin, s.lengthInUnit(ParaLetter::LeftMargin) + hang);
        } else if (value == 0 && before != 0) {
            // The indent has to be added before the next line clears it.
            s.SetLeftMargin(s.GetLeftMargin() + s.GetFirstIndent());
            s.SetFirstIndent(0);
        }
        s.SetNumbering(value);
    });
}

void TAEHParaAttributes::SetUnit(quint8 value) {
    for (TAEHparag* p : box_.selectedParagraphs()) {
        p->style.SetUnit(value);
    }
}

void TAEHParaAttributes::setLength(ParaLetter letter, const char* caption, double value) {
    // The value is taken in each paragraph's own unit, so one call can set different physical
    // lengths.
    change(QString::fromLatin1(caption) + QString::number(value),
           [letter, value](TAEHParaStyle& s) { s.setLengthInUnit(letter, value); });
}

void TAEHParaAttributes::SetLinkColor(quint32 value) {
    change(QStringLiteral("Link color ") + QString::number(value),
           [value](TAEHParaStyle& s) { s.SetLinkColor(value); });
}

void TAEHParaAttributes::SetLinkSize(int value) {
    change(QStringLiteral("Link size ") + QString::number(value), [value](TAEHParaStyle& s) { s.SetLinkSize(value); });
}

void TAEHParaAttributes::SetLinkStyle(quint8 value) {
    change(QStringLiteral("Link style") + QString::number(value), [value](TAEHParaStyle& s) { s.SetLinkStyle(value); });
}

qint32 FontAtCharacter(const TAEHparag& paragraph, int index, TAEHFontStyle& font) {
    font.Assign(paragraph.style);
    index = qBound(0, index, paragraph.length());
    // A run without a valid style takes the nearest one before it: for index 7 in an unstyled run
    // starting at 5, the search steps back to the run before. If no run has one, the paragraph's
    // font stands.
    for (int r = paragraph.runIndex(index); r >= 0; --r) {
        const qint32 run = paragraph.runs[static_cast<size_t>(r)].runStyle;
        if (run >= 0 && run < static_cast<qint32>(paragraph.runStyles.size())) {
            font.Assign(paragraph.runStyles[static_cast<size_t>(run)]);
            break;
        }
    }
    return paragraph.linkAt(index);
}

}  // namespace render
