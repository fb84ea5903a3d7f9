#pragma once
// The page icons (decoded once from the program's GIF resources) and the controls that
// show an object as an icon: `TMyyBelPanel` by kind and sub-kind, and `TMyyInizioForm`,
// the start of a form.

#include "reader/render/objects/visual.h"

#include <QImage>

namespace render {

// The picture of an icon by its resource name ("notepad", "ancora", "btplay", ...);
// a null image for an unknown name.
QImage IconImage(const QString& name);

struct IconChoice {
    QString name;  // empty: no icon, a framed rectangle in the control's colour
    int width = 18;
    bool startupLink = false;
    bool anchor = false;
};
IconChoice ChooseIcon(int kind, int subkind);

class TMyyBelPanel : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyBelPanel(QWidget* parent = nullptr);
    void ApplyObject() override;
    void RefreshObject() override;
    void LinkClicked() override;
    bool ActiveState(bool wanted) const override;
    const IconChoice& Choice() const { return choice_; }
    // Whether the icon is drawn now: in edit mode; "triang" always; anchors while the
    // frame set shows them.
    bool Paints();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconChoice choice_;
    bool registered_ = false;
};

class TMyyInizioForm : public TMyyBelPanel {
    Q_OBJECT
public:
    using TMyyBelPanel::TMyyBelPanel;
};

}  // namespace render
