#pragma once
// `TMyyButton`: a push button with the object's caption, or a picture drawn stretched. In
// read-only mode a click follows the button's link; a reset button (sub-kind 3) then puts
// back the stored values of the fields of its own form.

#include "reader/render/objects/visual.h"

#include <memory>

class QPushButton;

namespace engine {
class TAEHpicture;
}

namespace render {

class TMyyButton : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyButton(QWidget* parent = nullptr);
    void ApplyObject() override;
    void RefreshObject() override;
    void SetAvailableWidth(int width) override;
    void LinkClicked() override;
    QPushButton* PushButton() const { return push_; }
    // The fields of the button's form: from the nearest form start before the button (or
    // the start of the text) to the next form start (or the end); each is re-applied.
    void ResetForm();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QPushButton* push_;
    std::shared_ptr<engine::TAEHpicture> picture_;
};

// The objects of `text` in text order that a reset button among them resets.
std::vector<engine::TAEHoggetto*> FormObjectsOf(engine::TAEHtesto& text, const engine::TAEHoggetto* button);

}  // namespace render
