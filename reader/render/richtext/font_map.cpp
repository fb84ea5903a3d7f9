/*
 * Turns a font and colour as a book stores them into Qt objects. The family name goes through the
 * substitution table, the size through effectivePointSize, and the style bits become attributes.
 */
#include "reader/render/richtext/font_map.h"

namespace render {

namespace {

struct Substitution {
    const char* named;
    const char* installed;
};

// The Liberation fonts have the advance widths of the fonts books name.
constexpr Substitution Substitutions[] = {
    {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"},      {"Arial", "Liberation Sans"},
    {"Helvetica", "Liberation Sans"},        {"Courier New", "Liberation Mono"}, {"Courier", "Liberation Mono"},
    {"Small Fonts", "Liberation Sans"},
};

}  // namespace

QString SubstituteFontFamily(const QString& family) {
    // The whole name has to match, so "Times" and "Times New Roman" each need a row.
    for (const Substitution& s : Substitutions) {
        if (family.compare(QLatin1String(s.named), Qt::CaseInsensitive) == 0) {
            return QString::fromLatin1(s.installed);
        }
    }
    return family;
}

bool IsDrawnSymbolFont(const QString& family) {
    return family.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0;
}

QFont QFontFor(const FontSpec& wanted) {
    QFont font(SubstituteFontFamily(wanted.name));
    font.setPointSize(effectivePointSize(wanted.pointSize));
    // The style is a bit set: 1 bold, 2 italic, 4 underline, 8 strikeout, so 5 is bold and
    // underlined.
    font.setBold(wanted.style & 1);
    font.setItalic(wanted.style & 2);
    font.setUnderline(wanted.style & 4);
    font.setStrikeOut(wanted.style & 8);
    return font;
}

QColor EbookColour(quint32 colour) {
    // 0x00FF8040 gives red 0x40, green 0x80, blue 0xFF; the top byte is ignored.
    return QColor(static_cast<int>(colour & 0xFF), static_cast<int>((colour >> 8) & 0xFF),
                  static_cast<int>((colour >> 16) & 0xFF));
}

}  // namespace render
