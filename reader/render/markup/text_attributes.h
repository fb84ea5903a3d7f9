#pragma once
// The text attributes of a text box: the font at the caret or the selection, and the
// copy and paste of the selection as a formatted-text stream.

#include "reader/engine/util/my_font.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/markup/para_attributes.h"

#include <QIODevice>

namespace render {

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
