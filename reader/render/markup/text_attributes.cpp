#include "reader/render/markup/text_attributes.h"

namespace render {

TAEHTextAttributes::FontAt TAEHTextAttributes::GetFontAt(engine::TMyFont& font, int which) const {
    FontAt at;
    const ParagraphList& paragraphs = box_.paragraphs();
    if (paragraphs.empty()) {
        return at;
    }
    TextPosition pos;
    int offset = 0;
    switch (which) {
        case BeforeCaret:
            pos = box_.caret();
            offset = -1;
            break;
        case AtCaret:
            pos = box_.caret();
            break;
        case AfterCaret:
            pos = box_.caret();
            offset = 1;
            break;
        case BeforeSelectionStart:
            pos = box_.selectionStart();
            offset = -1;
            break;
        case SelectionStart:
            pos = box_.selectionStart();
            break;
        case SelectionEnd:
            pos = box_.selectionEnd();
            break;
        default:
            pos = box_.selectionEnd();
            offset = -1;
            break;
    }
    at.paragraph = qBound(0, pos.paragraph, static_cast<int>(paragraphs.size()) - 1);
    TAEHFontStyle style;
    at.link = FontAtCharacter(*paragraphs[static_cast<size_t>(at.paragraph)], pos.character + offset, style);
    style.AssignTo(font);
    return at;
}

bool TAEHTextAttributes::CopyToStream(QIODevice& stream, int mode) const {
    return WriteFormattedText(stream, CopyToFormattedText(box_.paragraphs(), box_.selectionStart(), box_.selectionEnd(),
                                                          mode, box_.bookObjects()));
}

PasteResult TAEHTextAttributes::PasteFromStream(QIODevice& stream, const QString& undoCaption, bool replaceStyle) {
    ClearPending();
    box_.beginUpdate();
    const PasteResult result = PasteFormattedText(stream, box_.paragraphs(), box_.caret(), undoCaption, replaceStyle,
                                                  box_.bookObjects(), box_.markupContext());
    box_.endUpdate();
    if (result.status == FormattedTextStatus::Ok) {
        box_.pasted(result.firstParagraph, result.paragraphCount);
    }
    return result;
}

}  // namespace render
