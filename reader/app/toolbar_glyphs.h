#pragma once
// The pictures of the main window's toolbars, drawn here: a 16 x 16 glyph for each of
// the eight buttons of the "Main" toolbar and the tile behind the docks (`ImageBg`).

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace readerapp {

// The glyph of a "Main" toolbar button by its object name ("BPrecedente", "Bseguente",
// "BFileOpen", "PrintButton", "CoverButton", "SummaryButton", "CercaKeyButton",
// "NestedButton"); none for any other name.
QIcon ToolbarGlyph(const QString& buttonName);

// The docks' background tile.
QPixmap DockBackground();

}  // namespace readerapp
