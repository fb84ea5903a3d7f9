/*
 * Plays media files through Qt Multimedia behind the MediaDevice interface. One player feeds a
 * fixed audio output and, once SetDisplay has been given a widget, a video widget placed inside
 * it. Open leaves a code and text behind when it fails, and the end of the media is passed on
 * through OnEnd.
 */
#include "reader/render/objects/qt_media_device.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

namespace render {

namespace {

class QtMediaDevice : public MediaDevice {
public:
    QtMediaDevice() {
        player_.setAudioOutput(&audio_);
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::EndOfMedia && OnEnd) {
                OnEnd();
            }
        });
    }
    // The video widget goes while the player still exists, as members are destroyed after this
    // body. The QPointer reads null if the display already deleted its child.
    ~QtMediaDevice() override { delete video_.data(); }

    bool Open(const QString& file) override {
        if (!player_.isAvailable()) {
            code_ = NotWorking;
            text_ = QStringLiteral("No media back end is available.");
            return false;
        }
        player_.setSource(QUrl::fromLocalFile(file));
        if (player_.error() != QMediaPlayer::NoError) {
            // Only a format error counts as a missing back end; the other errors share code 1,
            // which matches neither code the control tells apart.
            code_ = player_.error() == QMediaPlayer::FormatError ? NotWorking : 1;
            text_ = player_.errorString();
            return false;
        }
        return true;
    }
    void Close() override {
        player_.stop();
        // An empty source makes the player let go of the file.
        player_.setSource(QUrl());
    }
    void Play() override { player_.play(); }
    void Pause() override { player_.pause(); }
    void Stop() override { player_.stop(); }
    void Step() override { player_.setPosition(player_.position() + 1000); }
    // Positions are in milliseconds, so each press moves one second; going back from 400 stops at
    // 0.
    void Back() override { player_.setPosition(qMax<qint64>(0, player_.position() - 1000)); }
    void SetDisplay(QWidget* display) override {
        delete video_.data();
        if (!display) {
            player_.setVideoOutput(nullptr);
            return;
        }
        video_ = new QVideoWidget(display);
        // A display used before already has a layout, and a widget can have only one, so it is
        // reused.
        auto* layout = display->layout() ? display->layout() : new QVBoxLayout(display);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(video_);
        player_.setVideoOutput(video_.data());
    }
    int ErrorCode() const override { return code_; }
    QString ErrorText() const override { return text_; }

private:
    QMediaPlayer player_;
    QAudioOutput audio_;
    QPointer<QVideoWidget> video_;
    int code_ = 0;
    QString text_;
};

}  // namespace

std::unique_ptr<MediaDevice> MakeQtMediaDevice() {
    return std::make_unique<QtMediaDevice>();
}

void UseQtMediaDevice() {
    SetMediaDeviceMaker(&MakeQtMediaDevice);
}

}  // namespace render
