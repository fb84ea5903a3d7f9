/*
 * Supplies what a single object control needs around it: a set with one registered page text, a
 * box widget that doubles as the page, and a frame set that records followed links instead of
 * opening them. Tests embed an object in the page text, fill its record and then ask for its
 * control. Objects are handed over to the set or the page text, so the helpers return plain
 * pointers.
 */
#pragma once
// A book, a page text and a frame set spy for the object control tests.

#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/objects/object_controls.h"
#include "reader/render/objects/object_host.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace render::testing {

namespace L = engine::layout;

class SpyFrameSet : public ObjectFrameSet {
public:
    void EditStarted(TDragCustomControl*) override {}
    void EditStopped(TDragCustomControl*) override {}
    void FollowLink(QWidget* control, engine::TAEHoggetto* link) override { links.push_back({control, link}); }
    bool Animated() const override { return animated; }
    bool ShowsAnchors() const override { return anchors; }

    struct Followed {
        QWidget* control;
        engine::TAEHoggetto* link;
    };
    std::vector<Followed> links;
    bool animated = true;
    bool anchors = false;
};

// The box that holds a page's controls, and the page they register with.
class FakeBox : public QWidget, public ObjectPage {
public:
    // Children of a hidden widget are not visible, so the box is shown at once. Its height of 600
    // is the base for heights given in percent.
    FakeBox() {
        resize(800, 600);
        show();
    }
    void RegisterStartupLink(TMyyVisual* control) override { startupLinks.push_back(control); }
    void RegisterAnchor(TMyyVisual* control) override { anchors.push_back(control); }
    void RegisterFloating(TMyyFloating* control) override { floating.push_back(control); }
    void Unregister(TMyyVisual*) override {}
    // The same answer for any control; null means it stands in no link.
    engine::TAEHoggetto* LinkAround(const TMyyVisual*) override { return link; }

    std::vector<TMyyVisual*> startupLinks;
    std::vector<TMyyVisual*> anchors;
    std::vector<TMyyFloating*> floating;
    engine::TAEHoggetto* link = nullptr;
};

class ObjectTest : public ::testing::Test {
protected:
    ObjectTest() {
        auto page = set.NewObject(0);
        // Taken before the move, after which the set owns the page.
        text = static_cast<engine::TAEHtesto*>(page.get());
        set.RegisterObject(std::move(page), 0, -1);
    }

    // A new object of the kind and sub-kind, embedded in the page text at `position`.
    engine::TAEHoggetto* embed(int kind, int subkind, qint64 position = -1) {
        auto object = set.NewObject(kind);
        object->Record().setByte(L::common::Subtype, static_cast<quint8>(subkind));
        object->ContainingText = text;
        engine::TAEHoggetto* made = object.get();
        // Without a position, objects get 10, 11 and so on, which keeps them apart in the text.
        text->AddEmbeddedObject(std::move(object), position < 0 ? nextPosition_++ : position);
        return made;
    }
    // Returns null when no control is made for the object. Fill the record first, because creation
    // may already read it.
    TMyyVisual* show(engine::TAEHoggetto* object, bool readOnly = true) {
        TMyyVisual* control = CreateObjectVisual(*object, &box, &frameSet);
        if (control) {
            control->SetReadOnly(readOnly);
            control->show();
        }
        return control;
    }
    // A registered image object holding `bytes`; answers its index.
    qint32 addImage(const QByteArray& bytes, const char* name = "picture.gif") {
        auto image = set.NewObject(5);
        image->SetContent(bytes);
        image->SetFileName(name);
        return set.RegisterObject(std::move(image), 5, -1);
    }

    engine::TAEHset set;
    engine::TAEHtesto* text = nullptr;
    SpyFrameSet frameSet;
    // Declared after the set and the frame set, so it is destroyed while the objects its controls
    // were given still exist.
    FakeBox box;

private:
    qint64 nextPosition_ = 10;
};

}  // namespace render::testing
