/*
 * Loads a picture from a file or from bytes and picks the decoder. The leading bytes decide for
 * GIF and JPEG, the name's suffix only for metafiles, and the rest goes to Qt. SetImageNameL reads
 * the file and passes its bytes to LoadFromData, which clears the old picture first, so frames of
 * two pictures never mix.
 */
#include "reader/engine/picture/picture.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

namespace engine {

// Leaves name_ alone, so the name survives a failed load.
void TAEHpicture::Clear() {
    format_ = Format::None;
    size_ = {};
    frames_.clear();
    loopCount_ = -1;
}

bool TAEHpicture::SetImageNameL(const QString& file) {
    Clear();
    name_ = file;
    if (file.isEmpty()) {
        return true;
    }
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        return false;
    }
    const QByteArray bytes = in.readAll();
    const QString kept = name_;
    const bool ok = LoadFromData(bytes, file);
    name_ = kept;
    return ok;
}

bool TAEHpicture::LoadFromData(const QByteArray& bytes, const QString& nameHint) {
    Clear();
    const QString suffix = QFileInfo(nameHint).suffix().toLower();
    // Tested before the suffix, so GIF data under a .wmf name is still decoded as a GIF.
    if (bytes.startsWith("GIF8")) {
        format_ = Format::Gif;
        if (!DecodeGif(bytes)) {
            Clear();
            return false;
        }
        return true;
    }
    if (bytes.startsWith("\xFF\xD8")) {
        format_ = Format::Jpeg;
        if (DecodeJpeg(bytes)) {
            return true;
        }
        Clear();
        return false;
    }
    if (suffix == QLatin1String("wmf") || suffix == QLatin1String("emf")) {
        // Metafiles have no decoder here; they count as transparent, like the original's.
        format_ = Format::Metafile;
        // The format stays set although there are no frames, because IsOpaque answers from it.
        return false;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // Asked before decoding, so an oversized picture is refused before its pixels are allocated.
    // An invalid size means the reader cannot tell, and decoding is tried.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > MaxSide || size.height() > MaxSide ||
                           qint64(size.width()) * size.height() * 4 > MaxFrameBytes)) {
        return false;
    }
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        return false;
    }
    format_ = Format::Other;
    size_ = image.size();
    PictureFrame frame;
    frame.image = image.convertToFormat(QImage::Format_ARGB32);
    frame.rect = QRect(QPoint(0, 0), size_);
    frames_.append(frame);
    return true;
}

bool TAEHpicture::IsOpaque() const {
    if (format_ == Format::Metafile) {
        return false;
    }
    if (format_ == Format::Gif && !frames_.isEmpty()) {
        return frames_.first().transparentIndex < 0;
    }
    // An empty picture ends up here too and counts as opaque.
    return true;
}

}  // namespace engine
