#pragma once
// Where a toolbar button puts its glyph, caption and drop-down arrow inside its content
// rectangle. Pure arithmetic, so it can be checked without painting.

#include <QPoint>
#include <QRect>
#include <QSize>

namespace widgets::docks {

enum class TButtonLayout { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };

inline bool IsHorizontalLayout(TButtonLayout layout) {
    return layout == TButtonLayout::blGlyphLeft || layout == TButtonLayout::blGlyphRight;
}

struct ButtonPlacement {
    QPoint glyph;
    QRect caption;
    QPoint arrow;
};

// The drop-down arrow's size when it is shown.
constexpr QSize kArrowSize{9, 3};

// Places glyph (size glyph, 0 x 0 when not shown), caption (already measured, 0 x 0 when
// none) and arrow (shown or not) in a content area of the given size. margin and spacing
// are -1 for automatic. The result is in content coordinates; the caller adds the
// content origin and the pressed offset.
ButtonPlacement PlaceButtonContent(QSize client, QSize glyph, QSize caption, bool arrow,
                                   TButtonLayout layout, int margin, int spacing);

// The width the caption may take when it is measured: the content width less the arrow
// in horizontal layouts; with word wrap also less the glyph, its spacing and the margins.
int CaptionMeasureWidth(QSize client, QSize glyph, bool arrow, TButtonLayout layout,
                        int margin, int spacing, bool wordWrap);

}  // namespace widgets::docks
