/*
 * Copies a font description into a Qt font and colour, or whole into another description.
 */
#include "reader/engine/util/my_font.h"

#include "reader/engine/util/hex_colour.h"
#include "reader/engine/util/text_utils.h"

namespace engine {

void TMyFont::AssignTo(QFont& font, QColor& fontColour) const {
    font.setFamily(name);
    // QFont accepts only point sizes above zero, so otherwise the target keeps the size it had.
    if (size > 0) {
        font.setPointSize(size);
    }
    font.setBold((style & StyleBold) != 0);
    font.setItalic((style & StyleItalic) != 0);
    font.setUnderline((style & StyleUnderline) != 0);
    font.setStrikeOut((style & StyleStrikeOut) != 0);
    fontColour = ColorToQColor(colour);
}

void TMyFont::AssignTo(TMyFont& target) const {
    target = *this;
}

}  // namespace engine
