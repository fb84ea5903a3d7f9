/*
 * Works out toolbar button geometry in two steps: CaptionMeasureWidth gives the width in which to
 * measure the caption, and PlaceButtonContent takes the measured size and positions the parts.
 * Both turn a vertical layout without a glyph into blGlyphLeft, so measuring and placing agree on
 * whether the arrow takes up width. Neither keeps any state.
 */
#include "reader/widgets/docks/placement.h"

namespace widgets::docks {

int CaptionMeasureWidth(QSize client, QSize glyph, bool arrow, TButtonLayout layout,
                        int margin, int spacing, bool wordWrap) {
    const bool hasGlyph = glyph.width() > 0 && glyph.height() > 0;
    if (!IsHorizontalLayout(layout) && !hasGlyph)
        layout = TButtonLayout::blGlyphLeft;
    const bool horizontal = IsHorizontalLayout(layout);
    int width = client.width();
    if (horizontal && arrow)
        width -= kArrowSize.width();
    if (!wordWrap)
        return width;
    // Wrapped text must leave room for the glyph. A 100-pixel button with arrow, 16-pixel glyph
    // and automatic margin and spacing gives 100 - 9 - 20 - 8 = 63.
    if (horizontal && hasGlyph)
        width -= (spacing == -1 ? 4 : spacing) + glyph.width();
    int k = 4;
    if (horizontal && hasGlyph)
        k = margin != -1 ? margin : (spacing != -1 ? spacing : 4);
    return width - 2 * k;
}

ButtonPlacement PlaceButtonContent(QSize client, QSize glyph, QSize caption, bool arrow,
                                   TButtonLayout layout, int margin, int spacing) {
    const QSize a = arrow ? kArrowSize : QSize(0, 0);
    const bool hasGlyph = glyph.width() > 0 && glyph.height() > 0;
    const bool hasCaption = caption.width() > 0 && caption.height() > 0;
    if (!IsHorizontalLayout(layout) && !hasGlyph)
        layout = TButtonLayout::blGlyphLeft;
    const bool horizontal = IsHorizontalLayout(layout);

    QPoint g, t, ar;
    if (horizontal) {
        g.setY((client.height() - glyph.height() + 1) / 2);
        t.setY((client.height() - caption.height() + 1) / 2);
    } else {
        // Glyph and arrow are centred as one pair, the caption on its own without the arrow.
        g.setX((client.width() - glyph.width() - a.width() + 1) / 2);
        t.setX((client.width() - caption.width() + 1) / 2);
        ar.setX(hasGlyph ? g.x() + glyph.width() : t.x() + caption.width());
    }

    // With one part missing there is no gap to share out, so an automatic margin centres what
    // remains.
    if (!hasCaption || !hasGlyph)
        spacing = 0;

    // Sizes along the layout; the arrow only counts along x.
    const int s = horizontal ? client.width() : client.height();
    const int gs = horizontal ? glyph.width() : glyph.height();
    const int ts = horizontal ? caption.width() : caption.height();
    const int as = horizontal ? a.width() : 0;
    if (margin == -1 && spacing == -1) {
        // The free space is split in three: 100 wide with a 16-pixel glyph and a 40-pixel caption
        // gives 44 / 3 = 14 for margin and gap, and the rest of the division stays at the far
        // side.
        margin = (s - (gs + ts + as)) / 3;
        spacing = margin;
    } else if (margin == -1) {
        margin = (s - (spacing + gs + ts + as) + 1) / 2;
    } else if (spacing == -1) {
        spacing = (s - margin - gs - as - ts) / 2;
    }

    switch (layout) {
    case TButtonLayout::blGlyphLeft:
        g.setX(margin);
        t.setX(margin + glyph.width() + spacing);
        ar.setX(t.x() + caption.width());
        break;
    case TButtonLayout::blGlyphRight:
        // Built from the right edge inwards, because margin counts from there: arrow, glyph,
        // caption.
        ar.setX(client.width() - margin - a.width());
        g.setX(ar.x() - glyph.width());
        t.setX(g.x() - spacing - caption.width());
        break;
    case TButtonLayout::blGlyphTop:
        g.setY(margin);
        t.setY(margin + glyph.height() + spacing);
        break;
    case TButtonLayout::blGlyphBottom:
        g.setY(client.height() - margin - glyph.height());
        t.setY(g.y() - spacing - caption.height());
        break;
    }
    ar.setY(hasGlyph ? g.y() + (glyph.height() - a.height()) / 2
                     : t.y() + (caption.height() - a.height()) / 2);
    return {g, QRect(t, caption), ar};
}

}  // namespace widgets::docks
