#pragma once
// The text attributes of a text box: the font at the caret or the selection, and the
// copy and paste of the selection as a formatted-text stream.

#include "reader/engine/util/my_font.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/markup/para_attributes.h"

#include <QIODevice>

#include <functional>

namespace engine {
class TAEHtesto;
}

namespace render {

// The forms a selection is copied in beside the formatted-text stream.
enum class SelectionForm { PlainText, Rtf };
// Writes a selection's markup (its paragraphs and a zero byte) in another form. `text` is
// the working copy whose marks the markup holds (its book, link objects and control index
// list), none for a text without a page. The program registers the converters; until it
// does, a copy carries no RTF and the box's own plain text.
using SelectionExporter = std::function<QByteArray(SelectionForm form, const QByteArray& markup, engine::TAEHtesto* text)>;
void SetSelectionExporter(SelectionExporter exporter);

// What a text box offers its text attributes beside its paragraph edits.
class TextEditTarget : public ParagraphEditTarget {
public:
    virtual ParagraphList& paragraphs() = 0;
    virtual TextPosition caret() = 0;
    // The earlier and the later end of the selection (the caret without a selection).
    virtual TextPosition selectionStart() = 0;
    virtual TextPosition selectionEnd() = 0;
    virtual MarkupContext& markupContext() = 0;
    virtual FormattedTextObjects& bookObjects() = 0;
    // The working copy the text's marks name, for converters; none without a page.
    virtual engine::TAEHtesto* exportText() { return nullptr; }
    // After a paste: lay the paragraphs from the caret's to the split-off tail out again
    // and select the pasted range.
    virtual void pasted(int firstParagraph, int count) {}
};

class TAEHTextAttributes {
public:
    explicit TAEHTextAttributes(TextEditTarget& box) : box_(box) {}

    // Which character GetFontAt looks at.
    enum Which {
        BeforeCaret = 0,
        AtCaret = 1,
        AfterCaret = 2,
        BeforeSelectionStart = 3,
        SelectionStart = 4,
        SelectionEnd = 5,
        BeforeSelectionEnd = 6,
    };
    struct FontAt {
        int paragraph = -1;  // -1: the box has no paragraphs
        qint32 link = -1;
    };
    // Sets the font to the paragraph font, then to the nearest run style at or before the
    // chosen character.
    FontAt GetFontAt(engine::TMyFont& font, int which) const;

    bool CopyToStream(QIODevice& stream, int mode) const;
    // The selection (first and last paragraph partial) written by the registered converter
    // in the form asked, ended by a zero byte; empty without a converter.
    QByteArray ExportSelection(SelectionForm form) const;
    QByteArray CopyAsText() const { return ExportSelection(SelectionForm::PlainText); }
    QByteArray CopyAsRtf() const { return ExportSelection(SelectionForm::Rtf); }
    PasteResult PasteFromStream(QIODevice& stream, const QString& undoCaption, bool replaceStyle);

    // Cleared by every caret movement and click.
    bool pendingFont = false;
    bool pendingStyle = false;
    void ClearPending() { pendingFont = pendingStyle = false; }
    engine::TMyFont& WorkingFont() { return font_; }

private:
    TextEditTarget& box_;
    engine::TMyFont font_;
};

}  // namespace render
