#pragma once
// `TMyyVisual`: the control that shows one non-text document object on a page, placed in
// the rich text box that holds the object. It reads the object when the object is set or
// applied, and in read-only mode follows the object's link through its frame set when
// clicked. `IndexedObject` answers the object behind a page's numbered control.

#include "reader/render/controls/drag_control.h"
#include "reader/render/objects/object_host.h"

#include <QList>
#include <QString>

namespace engine {
class TAEHoggetto;
class TAEHtesto;
}  // namespace engine

namespace render {

class TAEHbox;

class TMyyVisual : public TDragCustomControl {
    Q_OBJECT
public:
    explicit TMyyVisual(QWidget* parent = nullptr);
    ~TMyyVisual() override;

    engine::TAEHoggetto* Object() const { return object_; }
    int ControlNumber = -1;  // in the page's numbered-control list, -1 = none
    int AvailableWidth() const { return availableWidth_; }
    bool Active = false;

    virtual void SetObject(engine::TAEHoggetto* object);
    virtual QString GetValue() const { return {}; }
    virtual QString GetDisplayValue() const { return {}; }
    virtual void SetValue(const QString& value) {}
    virtual void RefreshObject() {}
    virtual void DeleteFromBox(bool mark);
    virtual void SetAvailableWidth(int width);
    virtual void ApplyObject() {}
    virtual void LinkClicked() {}
    virtual void DoubleClickAction();
    // Selects the object's character in the box that holds it and copies that selection.
    virtual void CopyToClipboard();
    virtual bool ActiveState(bool wanted) const { return wanted && Active; }

    // Object controls let the page show through wherever they do not draw.
    bool IsOpaque() const override { return false; }

    // A change of read-only mode re-applies the object first when the control is active.
    void SetReadOnly(bool readOnly) override;

    ObjectFrameSet* Host();
    ObjectPage* Page() const;
    // The text that holds the object (its working copy of the page).
    engine::TAEHtesto* HoldingText() const;
    // The object named by an id stored in the object, resolved through its text.
    engine::TAEHoggetto* Resolve(qint32 id) const;
    void FollowLink(engine::TAEHoggetto* link);
    // The link object whose link marks enclose the object's character in its box (the
    // page may answer first), or none.
    engine::TAEHoggetto* LinkAround();

protected:
    // The rich text box that holds the control (through table cells too), or none.
    TAEHbox* HoldingBox() const;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

    engine::TAEHoggetto* object_ = nullptr;
    int availableWidth_ = 0;
    bool pressedInside_ = false;
    bool doubleClicked_ = false;
};

// The document object of the object control registered under `number`, or none.
engine::TAEHoggetto* IndexedObject(const QList<QWidget*>& controls, int number);

// Decodes and encodes the stored code page.
QString StoredText(const QByteArray& bytes);

}  // namespace render
