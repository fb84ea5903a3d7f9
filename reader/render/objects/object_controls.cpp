/*
 * Turns a document object into the widget that shows it, and ties that widget's life to the
 * object. Creation picks a class from the kind and sub-kind, links the control to its frame set
 * and hands it the object last. The finished control can then be wrapped in a hold that the engine
 * owns without knowing about widgets, and read back from that hold later. A null control means
 * that nothing here shows the object.
 */
#include "reader/render/objects/object_controls.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/render/objects/button.h"
#include "reader/render/objects/fields.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/icons.h"
#include "reader/render/objects/image.h"
#include "reader/render/objects/media.h"

#include <QPointer>

namespace render {

namespace {

// A sub-kind has meaning only together with its kind: 6 is a radio button under kind 20 but a list
// box under kind 21.
TMyyVisual* makeFor(int kind, int subkind, QWidget* box) {
    switch (kind) {
        case 11:
            // Only these kinds of link show on a page; any other has no control.
            if (subkind == 5 || (subkind >= 10 && subkind <= 15) || (subkind >= 21 && subkind <= 28)) {
                return new TMyyBelPanel(box);
            }
            return nullptr;
        case 13:
        case 24: return new TMyyMultimedia(box);
        case 16: return new TMyyImage(box);
        case 22: return new TMyyButton(box);
        case 23: return new TMyyInizioForm(box);
        case 20:
            switch (subkind) {
                case 1:
                case 2:
                case 3: return new TMyyEdit(box);
                case 4: return new TMyyMemo(box);
                case 5: return new TMyyBelPanel(box);
                case 6: return new TMyyRadioButton(box);
                case 7: return new TMyyCheckBox(box);
                case 8: return new TMyyListBox(box);
                case 9: return new TMyyComboBox(box);
                case 18: return new TMyyFloating(box);
                default: return nullptr;
            }
        case 21:
            switch (subkind) {
                case 2: return new TMyyMemo(box);
                case 6: return new TMyyListBox(box);
                case 7: return new TMyyComboBox(box);
                case 11:
                case 12: return new TMyyBelPanel(box);
                default: return nullptr;
            }
        default: return nullptr;
    }
}

// Owns the control but watches it through a QPointer, since the box may delete its children first;
// the pointer then reads null and the delete does nothing.
class Held : public engine::ObjectControl {
public:
    explicit Held(TMyyVisual* control) : control_(control) {}
    ~Held() override { delete control_.data(); }
    QPointer<TMyyVisual> control_;
};

}  // namespace

TMyyVisual* CreateObjectVisual(engine::TAEHoggetto& object, QWidget* box, ObjectFrameSet* frameSet) {
    TMyyVisual* control = makeFor(object.Kind(), object.Subtype(), box);
    if (!control) {
        return nullptr;
    }
    // The frame set and the animation state are set before the object, so they are already in
    // place when SetObject runs.
    control->SetFrameSet(frameSet);
    if (frameSet) {
        control->SetAnimated(frameSet->Animated());
    }
    control->SetObject(&object);
    return control;
}

std::unique_ptr<engine::ObjectControl> HoldControl(TMyyVisual* control) {
    return std::make_unique<Held>(control);
}

TMyyVisual* HeldControl(engine::ObjectControl* held) {
    // The cast gives null for a null hold or one of another class; a control already deleted also
    // reads as null.
    auto* hold = dynamic_cast<Held*>(held);
    return hold ? hold->control_.data() : nullptr;
}

}  // namespace render
