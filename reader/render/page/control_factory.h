#pragma once
// The render layer's controls for document objects: a page's working copy gets a rich
// text box filling its page window, a table (kind 8) a `TMyyTable`. Each control takes
// the window's read-only and animated settings and the object's locked flag, and is
// entered in the window's control registry. `RegisterRenderControls` makes this the
// engine's control factory.

#include "reader/engine/docset/object_views.h"
#include "reader/engine/docset/undo.h"

class QWidget;

namespace render {

class RenderControlFactory : public engine::ControlFactory {
public:
    std::unique_ptr<engine::ObjectControl> CreateControl(engine::TAEHoggetto& object,
                                                         engine::PageWindow& page) override;
};

// Registers the factory for the life of the program (once; later calls do nothing).
void RegisterRenderControls();

// The numbers from a changed control up to its frame set, and the document set the
// frame set shows: a page window adds its number (and counts as changed), a text box or
// a table its number in its page, the frame set its own number and ends the walk.
engine::UndoPath ControlPath(QWidget* control);

}  // namespace render
