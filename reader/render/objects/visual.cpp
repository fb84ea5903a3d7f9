/*
 * Implements the shared part of object controls: how they find their surroundings, react to a new
 * object and turn clicks into link activation. Page, box and frame set are looked up anew through
 * the widget tree or the frame set accessor on each request, so a control's parent decides what it
 * can reach. Ids stored in the object go to its containing text first and to the document set only
 * when there is no such text. The mouse handlers pass two flags between them, which tell a plain
 * click from the end of a double click.
 */
#include "reader/render/objects/visual.h"

#include "platform/text/cp1252.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/util/messages.h"
#include "reader/render/richtext/aeh_box.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>

namespace render {

RenderEnvironment& Environment() {
    static RenderEnvironment environment;
    return environment;
}

// Fills gaps in a copy, so the shared environment keeps its unset values and a later call measures
// the application font again. With a font height of 16, an unset edit height becomes 24 and an
// unset list item height 18.
RenderEnvironment FieldSizes() {
    RenderEnvironment sizes = Environment();
    const QFontMetrics metrics(QApplication::font());
    if (sizes.charWidth <= 0) {
        sizes.charWidth = metrics.horizontalAdvance(QLatin1Char('h'));
    }
    if (sizes.editHeight <= 0) {
        sizes.editHeight = metrics.height() + 8;
    }
    if (sizes.listItemHeight <= 0) {
        sizes.listItemHeight = metrics.height() + 2;
    }
    return sizes;
}

QString StoredText(const QByteArray& bytes) {
    const qsizetype end = bytes.indexOf('\0');
    return platform::text::decodeCp1252(end < 0 ? bytes : bytes.left(end));
}

TMyyVisual::TMyyVisual(QWidget* parent) : TDragCustomControl(parent) {
    OpacityChanged();
    resize(105, 105);
}

// The parent chain is still intact here, because the QWidget destructor runs later, so Page() can
// find the page to unregister from.
TMyyVisual::~TMyyVisual() {
    if (ObjectPage* page = Page()) {
        page->Unregister(this);
    }
}

ObjectFrameSet* TMyyVisual::Host() {
    return dynamic_cast<ObjectFrameSet*>(GetFrameSet());
}

ObjectPage* TMyyVisual::Page() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* page = dynamic_cast<ObjectPage*>(up)) {
            return page;
        }
    }
    return nullptr;
}

engine::TAEHtesto* TMyyVisual::HoldingText() const {
    return object_ ? object_->ContainingText : nullptr;
}

engine::TAEHoggetto* TMyyVisual::Resolve(qint32 id) const {
    if (!object_ || id == -1) {
        return nullptr;
    }
    // A containing text has the final say: when it finds nothing, the set is not asked.
    if (engine::TAEHtesto* text = HoldingText()) {
        return text->ResolveObjectId(id);
    }
    return object_->Set() ? object_->Set()->GetObjectById(id) : nullptr;
}

void TMyyVisual::FollowLink(engine::TAEHoggetto* link) {
    if (ObjectFrameSet* host = Host()) {
        host->FollowLink(this, link);
    }
}

TAEHbox* TMyyVisual::HoldingBox() const {
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* box = qobject_cast<TAEHbox*>(up)) {
            return box;
        }
    }
    return nullptr;
}

engine::TAEHoggetto* TMyyVisual::LinkAround() {
    if (ObjectPage* page = Page()) {
        if (engine::TAEHoggetto* link = page->LinkAround(this)) {
            return link;
        }
    }
    TAEHbox* box = HoldingBox();
    if (!box) {
        return nullptr;
    }
    // The character that holds the object carries the link it lies in.
    const TAEHposition position = box->ObjectPosition(this);
    return position.valid() ? Resolve(box->LinkAt(position)) : nullptr;
}

void TMyyVisual::CopyToClipboard() {
    if (TAEHbox* box = HoldingBox()) {
        box->SelectObject(this);
        box->CopyToClipboard();
    }
}

void TMyyVisual::SetObject(engine::TAEHoggetto* object) {
    if (!GetFrameSet()) {
        engine::ShowInformation(QStringLiteral("Parent insieme?"));
        return;
    }
    // Setting the same object again does not refresh. A null object does reach RefreshObject when
    // one was set before.
    if (object != object_) {
        object_ = object;
        RefreshObject();
    }
}

void TMyyVisual::DeleteFromBox(bool mark) {
    // Only reached while editing; the reader keeps its objects.
    move(-20000, y());
}

void TMyyVisual::SetAvailableWidth(int width) {
    // Zero asks for the parent's inner width; without a parent the previous width stays.
    if (width != 0) {
        availableWidth_ = width;
    } else if (parentWidget()) {
        availableWidth_ = parentWidget()->contentsRect().width();
    }
}

void TMyyVisual::DoubleClickAction() {}

void TMyyVisual::SetReadOnly(bool readOnly) {
    // Applied before the base class switches, so ApplyObject runs while the control is still in
    // its old mode.
    if (readOnly != ReadOnly() && ActiveState(true)) {
        ApplyObject();
    }
    TDragCustomControl::SetReadOnly(readOnly);
}

void TMyyVisual::mousePressEvent(QMouseEvent* event) {
    pressedInside_ = true;
    TDragCustomControl::mousePressEvent(event);
}

void TMyyVisual::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressedInside_;
    pressedInside_ = false;
    TDragCustomControl::mouseReleaseEvent(event);
    // Qt sends press, release, double click, release. The first release may already have raised
    // LinkClicked; this keeps the second from raising it again.
    if (doubleClicked_) {
        doubleClicked_ = false;  // the release that ends a double click
        return;
    }
    if (wasPressed && event->button() != Qt::RightButton && (ReadOnly() || Locked())) {
        LinkClicked();
    }
}

void TMyyVisual::mouseDoubleClickEvent(QMouseEvent* event) {
    doubleClicked_ = true;
    DoubleClickAction();
    TDragCustomControl::mouseDoubleClickEvent(event);
}

engine::TAEHoggetto* IndexedObject(const QList<QWidget*>& controls, int number) {
    if (number < 0 || number >= controls.size()) {
        return nullptr;
    }
    // A control of another class, such as a text box, gives none.
    auto* visual = qobject_cast<TMyyVisual*>(controls[number]);
    return visual ? visual->Object() : nullptr;
}

}  // namespace render
