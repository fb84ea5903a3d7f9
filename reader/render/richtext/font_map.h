#pragma once
// Fonts and colours as books name them, turned into what Qt draws with. Font names go
// through one substitution table to installed fonts with the same metrics; colours are
// stored with red in the low byte.

#include "reader/render/measure/text_measurer.h"

#include <QColor>
#include <QFont>
#include <QString>

namespace render {

// The installed family that stands for a family named by a book ("Times New Roman" ->
// "Liberation Serif"); other names are kept. Names compare without letter case.
QString SubstituteFontFamily(const QString& family);
// Whether the family is drawn by the program instead of a font (the Wingdings bullet).
bool IsDrawnSymbolFont(const QString& family);
QFont QFontFor(const FontSpec& wanted);
// A stored colour: red in the low byte, then green, then blue.
QColor EbookColour(quint32 colour);

}  // namespace render
