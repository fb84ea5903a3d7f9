// The first two bytes choose the layout width (1 to 512 pixels) and whether the box is a
// table cell; the rest is a stored text. Its layout must cover every character exactly
// once in order, stack paragraphs one below the other, and give positions that map back to
// themselves.

#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/text_layout.h"

#include <cstdio>
#include <cstdlib>

namespace {

void check(bool ok, const char* what) {
    if (!ok) {
        std::fprintf(stderr, "layout check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) {
        return 0;
    }
    const int width = 1 + (data[0] | ((data[1] & 1) << 8));
    const bool cell = (data[1] & 2) != 0;
    render::FakeMarkupContext context;
    context.addObject(3, 40, 30);
    render::ParagraphList paragraphs = render::ReadText(
        QByteArrayView(reinterpret_cast<const char*>(data + 2), static_cast<qsizetype>(size - 2)), context);
    render::TextLayout layout(paragraphs);
    layout.SetCellInset(cell ? 3 : 0, cell);
    layout.SetLayoutWidth(width);
    layout.LayoutAll();
    check(layout.NeededWidth() >= width, "needed width below the layout width");
    int previousBottom = -1;
    for (int p = 0; p < layout.Count(); ++p) {
        const render::LaidParagraph& laid = layout.At(p);
        check(p == 0 || laid.top == previousBottom + 1, "paragraphs do not stack");
        previousBottom = laid.bottom;
        check(!laid.lines.empty(), "a paragraph without lines");
        int next = 0;
        int lineTop = 0;
        for (const render::TAEHline& line : laid.lines) {
            check(line.firstChar == next, "lines skip or repeat characters");
            check(line.top == lineTop, "lines do not stack");
            next += line.count;
            lineTop += line.height;
        }
        check(next == laid.paragraph->length(), "lines do not reach the paragraph's end");
        for (int c = 0; c <= laid.paragraph->length(); c += 7) {
            const render::TAEHposition pos = layout.PositionOf(p, c);
            check(pos.valid() && pos.charIndex == c, "position of a character");
            const render::MoveResult right = layout.Move(pos, render::CaretMove::CharRight);
            check(right.position.valid(), "a move gave an invalid position");
        }
    }
    return 0;
}
