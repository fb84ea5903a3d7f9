/*
 * Answers font queries and carries out copy, export and paste for a text box reached only through
 * its edit target. Each call asks the box afresh for paragraphs and positions, so nothing about
 * the text is kept between calls. Export goes through one converter shared by the whole program.
 */
#include "reader/render/markup/text_attributes.h"

namespace render {

TAEHTextAttributes::FontAt TAEHTextAttributes::GetFontAt(engine::TMyFont& font, int which) const {
    FontAt at;
    const ParagraphList& paragraphs = box_.paragraphs();
    if (paragraphs.empty()) {
        return at;
    }
    // Per choice: the position it starts from (caret, selection start, selection end)
    // and the step from there.
    struct Choice {
        int from;
        int offset;
    };
    // Indexed by the values of Which, so the two orders must match: 3 gives {1, -1}, the character
    // before the selection start.
    static constexpr Choice choices[] = {{0, -1}, {0, 0}, {0, 1}, {1, -1}, {1, 0}, {2, 0}, {2, -1}};
    const Choice choice = choices[qBound(0, which, static_cast<int>(BeforeSelectionEnd))];
    const TextPosition pos =
        choice.from == 0 ? box_.caret() : (choice.from == 1 ? box_.selectionStart() : box_.selectionEnd());
    const int offset = choice.offset;
    // Only the paragraph is held to the list. The character is passed on as computed, which is -1
    // for BeforeCaret with the caret at 0.
    at.paragraph = qBound(0, pos.paragraph, static_cast<int>(paragraphs.size()) - 1);
    TAEHFontStyle style;
    at.link = FontAtCharacter(*paragraphs[static_cast<size_t>(at.paragraph)], pos.character + offset, style);
    style.AssignTo(font);
    return at;
}

namespace {

SelectionExporter& registeredExporter() {
    // Created on first use, so a converter can be registered even while other static objects are
    // still being set up.
    static SelectionExporter exporter;
    return exporter;
}

}  // namespace

void SetSelectionExporter(SelectionExporter exporter) {
    registeredExporter() = std::move(exporter);
}

QByteArray TAEHTextAttributes::ExportSelection(SelectionForm form) const {
    const SelectionExporter& exporter = registeredExporter();
    if (!exporter) {
        return {};
    }
    const ParagraphList& list = box_.paragraphs();
    const TextPosition start = box_.selectionStart();
    const TextPosition end = box_.selectionEnd();
    QByteArray markup;
    // A selection from {0, 4} to {1, 2} writes paragraph 0 from 4 to its end (-1) and paragraph 1
    // from 0 to 2.
    for (int p = qMax(start.paragraph, 0); p <= end.paragraph && p < static_cast<int>(list.size()); ++p) {
        list[static_cast<size_t>(p)]->WriteMarkupRange(markup, false, p == start.paragraph ? start.character : 0,
                                                       p == end.paragraph ? end.character : -1);
    }
    markup += '\0';
    return exporter(form, markup, box_.exportText());
}

bool TAEHTextAttributes::CopyToStream(QIODevice& stream, int mode) const {
    return WriteFormattedText(stream, CopyToFormattedText(box_.paragraphs(), box_.selectionStart(), box_.selectionEnd(),
                                                          mode, box_.bookObjects()));
}

PasteResult TAEHTextAttributes::PasteFromStream(QIODevice& stream, const QString& undoCaption, bool replaceStyle) {
    // Done before the stream is read, so the pending flags are cleared even when the paste is
    // refused.
    ClearPending();
    box_.beginUpdate();
    const PasteResult result = PasteFormattedText(stream, box_.paragraphs(), box_.caret(), undoCaption, replaceStyle,
                                                  box_.bookObjects(), box_.markupContext());
    box_.endUpdate();
    if (result.status == FormattedTextStatus::Ok) {
        // Called after endUpdate because the box lays out again here, and only on success, when
        // the range is meaningful.
        box_.pasted(result.firstParagraph, result.paragraphCount);
    }
    return result;
}

}  // namespace render
