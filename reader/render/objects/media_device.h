#pragma once
// The media device behind a multimedia control: a small interface over the platform's
// media player, so that the control can be tested with a recording fake (test machines
// have no sound device). The program registers the Qt Multimedia device at start-up.

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace render {

class MediaDevice {
public:
    // Error codes the control tells apart.
    static constexpr int NotWorking = 263;  // no working back end for the file
    static constexpr int InUse = 265;       // the file is already open on this page

    virtual ~MediaDevice() = default;
    // Opens the file; false with ErrorCode and ErrorText set.
    virtual bool Open(const QString& file) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    virtual void Stop() = 0;
    virtual void Step() = 0;
    virtual void Back() = 0;
    // Where video shows (none for sound).
    virtual void SetDisplay(QWidget* display) = 0;
    virtual int ErrorCode() const = 0;
    virtual QString ErrorText() const = 0;
    // Raised when playback reaches its end.
    std::function<void()> OnEnd;
};

using MediaDeviceMaker = std::function<std::unique_ptr<MediaDevice>()>;
// Registers the maker (an empty one: no device, media files open nothing).
void SetMediaDeviceMaker(MediaDeviceMaker maker);
std::unique_ptr<MediaDevice> MakeMediaDevice();

}  // namespace render
