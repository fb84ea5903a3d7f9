#pragma once
// Makes the control that shows a non-text document object on a page, by the object's kind
// and sub-kind, and hands it to the document object as its control.

#include "reader/engine/docset/object_views.h"
#include "reader/render/objects/visual.h"

#include <memory>

namespace render {

// The control for `object` inside `box`, shown by `frameSet`; none for an object that
// has no control of this family. The control is a child of the box.
TMyyVisual* CreateObjectVisual(engine::TAEHoggetto& object, QWidget* box, ObjectFrameSet* frameSet);

// The object's hold on its control: deletes the control (unless Qt already did, with its
// box) when the object lets it go.
std::unique_ptr<engine::ObjectControl> HoldControl(TMyyVisual* control);
TMyyVisual* HeldControl(engine::ObjectControl* held);

}  // namespace render
