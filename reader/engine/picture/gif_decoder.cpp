// GIF pictures through giflib: every frame is composed over the canvas the previous one
// left, as its disposal method asks, so each frame's image is what shows while it is up.

#include "reader/engine/picture/picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace engine {
namespace {

struct MemoryInput {
    const QByteArray* bytes;
    qsizetype position = 0;
};

int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const qsizetype left = input->bytes->size() - input->position;
    const int n = static_cast<int>(qMin<qsizetype>(qMax(length, 0), left));
    std::memcpy(buffer, input->bytes->constData() + input->position, static_cast<size_t>(n));
    input->position += n;
    return n;
}

// The loop count of a NETSCAPE2.0 (or ANIMEXTS1.0) application block, -1 when none.
int loopCountOf(const GifFileType* gif) {
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& image = gif->SavedImages[i];
        for (int e = 0; e + 1 < image.ExtensionBlockCount; ++e) {
            const ExtensionBlock& block = image.ExtensionBlocks[e];
            const ExtensionBlock& data = image.ExtensionBlocks[e + 1];
            if (block.Function == APPLICATION_EXT_FUNC_CODE && block.ByteCount == 11 &&
                (std::memcmp(block.Bytes, "NETSCAPE2.0", 11) == 0 ||
                 std::memcmp(block.Bytes, "ANIMEXTS1.0", 11) == 0) &&
                data.Function == CONTINUE_EXT_FUNC_CODE && data.ByteCount >= 3 && data.Bytes[0] == 1) {
                return data.Bytes[1] | (data.Bytes[2] << 8);
            }
        }
    }
    return -1;
}

struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

}  // namespace

bool TAEHpicture::DecodeGif(const QByteArray& bytes) {
    MemoryInput input{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readFromMemory, &error));
    if (!gif) {
        return false;
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide ||
        qint64(width) * height * 4 > MaxFrameBytes) {
        return false;
    }
    // A damaged tail still leaves the frames read before it.
    const bool complete = DGifSlurp(gif.get()) == GIF_OK;
    if (gif->ImageCount <= 0 || !gif->SavedImages) {
        return false;
    }
    size_ = QSize(width, height);
    loopCount_ = loopCountOf(gif.get());

    QImage canvas(size_, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    const qint64 frameBytes = qint64(width) * height * 4;
    qint64 used = 0;
    for (int i = 0; i < gif->ImageCount; ++i) {
        const SavedImage& saved = gif->SavedImages[i];
        const GifImageDesc& desc = saved.ImageDesc;
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        if (!saved.RasterBits || !map || desc.Width <= 0 || desc.Height <= 0) {
            break;
        }
        if (used + frameBytes > MaxFrameBytes) {
            break;
        }
        used += frameBytes;
        GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
        DGifSavedExtensionToGCB(gif.get(), i, &gcb);

        PictureFrame frame;
        frame.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
        frame.delayMs = gcb.DelayTime * 10;
        frame.disposal = gcb.DisposalMode;
        frame.transparentIndex = gcb.TransparentColor;
        if (gcb.TransparentColor >= 0 && gcb.TransparentColor < map->ColorCount) {
            const GifColorType& c = map->Colors[gcb.TransparentColor];
            frame.transparentColour = QColor(c.Red, c.Green, c.Blue);
        }
        const QImage before = gcb.DisposalMode == DISPOSE_PREVIOUS ? canvas.copy() : QImage();

        const QRect area = frame.rect.intersected(QRect(QPoint(0, 0), size_));
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            const GifByteType* row = saved.RasterBits + qint64(y - desc.Top) * desc.Width;
            for (int x = area.left(); x <= area.right(); ++x) {
                const int index = row[x - desc.Left];
                if (index == gcb.TransparentColor || index >= map->ColorCount) {
                    continue;
                }
                const GifColorType& c = map->Colors[index];
                line[x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
        frame.image = canvas.copy();
        frames_.append(frame);

        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
                std::fill(line + area.left(), line + area.right() + 1, qRgba(0, 0, 0, 0));
            }
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS && !before.isNull()) {
            canvas = before;
        }
    }
    (void)complete;
    return !frames_.isEmpty();
}

}  // namespace engine
