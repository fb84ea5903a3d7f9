#pragma once
// What the object controls of a page need from the windows around them. The frame set
// that shows a page implements `ObjectFrameSet`; the page window implements `ObjectPage`.
// Both are found from the control: the frame set through the control's frame set link,
// the page by walking up the parents.

#include "reader/render/controls/drag_control.h"

namespace engine {
class TAEHoggetto;
}

namespace render {

class TMyyVisual;
class TMyyFloating;

class ObjectFrameSet : public FrameSetLink {
public:
    // Queues a request to follow `link` (never followed inside the click itself).
    virtual void FollowLink(QWidget* control, engine::TAEHoggetto* link) = 0;
    // False while media and animation are switched off.
    virtual bool Animated() const = 0;
    // Whether anchors are shown as icons.
    virtual bool ShowsAnchors() const { return false; }
    // Whether inactive input icons of data objects are hidden (drawn 1 pixel wide).
    virtual bool HidesInputIcons() const { return false; }
};

class ObjectPage {
public:
    virtual ~ObjectPage() = default;
    // Icons of start-up links and anchors; they register whether or not they paint.
    virtual void RegisterStartupLink(TMyyVisual* control) = 0;
    virtual void RegisterAnchor(TMyyVisual* control) = 0;
    virtual void RegisterFloating(TMyyFloating* control) = 0;
    // The control is going away.
    virtual void Unregister(TMyyVisual* control) = 0;
    // The link object around an embedded object's mark in its text, or none.
    virtual engine::TAEHoggetto* LinkAround(const TMyyVisual* control) { return nullptr; }
};

// The application state that the controls read: set by the main window; until then the
// field sizes come from the application font.
struct RenderEnvironment {
    bool applicationClosing = false;
    int charWidth = 0;       // width of "h": the average character width of input fields
    int editHeight = 0;      // one standard input line
    int listItemHeight = 0;  // one line of a list
};
RenderEnvironment& Environment();
// The environment with any unset size filled from the application font.
RenderEnvironment FieldSizes();

}  // namespace render
