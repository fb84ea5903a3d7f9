#pragma once
// `TMyyMultimedia`: a multimedia object or data object on a page. By sub-kind it is a
// media player (sound 1–2, video 3–4) with a bar of five buttons, a plain area (5), or an
// input control chosen by the field object it names (6–7), with a data-element icon (7).

#include "reader/render/objects/media_device.h"
#include "reader/render/objects/visual.h"

#include <memory>

class QToolButton;

namespace render {

// The player's bar: play, pause, stop, step and back, 141 × 30.
class MediaBar : public QWidget {
    Q_OBJECT
public:
    explicit MediaBar(QWidget* parent = nullptr);
    static constexpr int BarWidth = 141;
    static constexpr int BarHeight = 30;
    QToolButton* Button(int which) const { return buttons_[which]; }

private:
    QToolButton* buttons_[5];
};

class TMyyMultimedia : public TMyyVisual {
    Q_OBJECT
public:
    explicit TMyyMultimedia(QWidget* parent = nullptr);
    ~TMyyMultimedia() override;

    void RefreshObject() override;
    void ApplyObject() override;
    void SetAvailableWidth(int width) override;
    void SetReadOnly(bool readOnly) override;
    void SetAnimated(bool animated) override;
    QString GetValue() const override;

    MediaDevice* Device() const { return device_.get(); }
    MediaBar* Bar() const { return bar_; }
    QWidget* Display() const { return display_; }
    QWidget* InputControl() const { return input_; }
    int InputType() const { return inputType_; }
    int RemainingPlays() const { return remaining_; }
    QString IconName() const { return iconName_; }
    // The messages of errors 263 and 265 show once per run; tests start a new run.
    static void ResetShownMessages();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool MediaOn();
    bool AutoStarts();
    void OpenFile();
    void CloseFile();
    void PlaybackEnded();
    void Layout();
    QSize StoredSize();
    void MakeInput();

    std::unique_ptr<MediaDevice> device_;
    MediaBar* bar_ = nullptr;
    QWidget* display_ = nullptr;
    QWidget* input_ = nullptr;
    int inputType_ = 0;
    int remaining_ = 0;
    QString openFile_;
    QString iconName_;
    int iconWidth_ = 0;
};

}  // namespace render
