#pragma once
// How a control sits in its parent, as the window layouts of the reader describe it: a
// control aligned top, bottom, left or right keeps its height or width along that edge;
// a client-aligned one fills what is left. Kept on the widget as a dynamic property so
// that any widget can carry it.

#include <QWidget>

namespace render::splitter {

enum class TAlign { alNone, alTop, alBottom, alLeft, alRight, alClient };

TAlign AlignOf(const QWidget* control);
void SetAlign(QWidget* control, TAlign align);

}  // namespace render::splitter
