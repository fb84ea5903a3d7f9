#pragma once
// `TAEHpicture`: the decoded picture of an image object. GIF pictures keep every frame
// (composed over the previous ones as the disposal methods ask), with its delay, disposal
// method and transparent colour, and the loop count; JPEG pictures are decoded by
// libjpeg-turbo; other formats go through Qt's image readers. Decoding never reads
// outside its input and refuses pictures too large to hold.

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

namespace engine {

struct PictureFrame {
    QImage image;               // the whole canvas as it shows while this frame is up (ARGB32)
    QRect rect;                 // the part of the canvas the frame itself covers
    int delayMs = 0;            // how long the frame stays up
    int disposal = 0;           // 0 none given, 1 keep, 2 restore the background, 3 restore the previous
    int transparentIndex = -1;  // palette index, -1 = none
    QColor transparentColour;   // that palette entry (invalid when none)
};

class TAEHpicture {
public:
    enum class Format { None, Gif, Jpeg, Metafile, Other };

    // The largest canvas accepted, and the most pixel memory all frames may take.
    static constexpr int MaxSide = 16384;
    static constexpr qint64 MaxFrameBytes = 256ll * 1024 * 1024;

    QString ImageNameL() const { return name_; }
    // Loads the picture from the file; an empty name clears it. False when the file
    // cannot be read or decoded (the picture is then empty).
    bool SetImageNameL(const QString& file);
    // Decodes the bytes; the name's extension tells a metafile apart.
    bool LoadFromData(const QByteArray& bytes, const QString& nameHint = {});
    void Clear();

    bool IsEmpty() const { return frames_.isEmpty(); }
    Format PictureFormat() const { return format_; }
    int Width() const { return size_.width(); }
    int Height() const { return size_.height(); }
    const QList<PictureFrame>& Frames() const { return frames_; }
    // GIF: the stored loop count (0 = forever), -1 when the picture names none.
    int LoopCount() const { return loopCount_; }
    QImage Image() const { return frames_.isEmpty() ? QImage() : frames_.first().image; }
    // False for a metafile and for a GIF whose first frame is transparent.
    bool IsOpaque() const;

private:
    bool DecodeGif(const QByteArray& bytes);
    bool DecodeJpeg(const QByteArray& bytes);

    QString name_;
    Format format_ = Format::None;
    QSize size_;
    QList<PictureFrame> frames_;
    int loopCount_ = -1;
};

}  // namespace engine
