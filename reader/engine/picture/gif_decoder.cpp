// GIF pictures through giflib: every frame is composed over the canvas the previous one
// left, as its disposal method asks, so each frame's image is what shows while it is up.

#include "reader/engine/picture/picture.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace engine {
namespace {

// A read cursor over bytes it does not own. giflib reaches it through UserData, so both it and the
// bytes must outlive the open handle.
struct MemoryInput {
    const QByteArray* bytes;
    qsizetype position = 0;
};

// At the end of the data the count returned is shorter than the one asked for, which giflib takes
// as a read error. A negative length is treated as 0.
int readFromMemory(GifFileType* gif, GifByteType* buffer, int length) {
    auto* input = static_cast<MemoryInput*>(gif->UserData);
    const qsizetype left = input->bytes->size() - input->position;
    const int n = static_cast<int>(qMin<qsizetype>(qMax(length, 0), left));
    std::memcpy(buffer, input->bytes->constData() + input->position, static_cast<size_t>(n));
    input->position += n;
    return n;
}

// Closes the handle on every return path of DecodeGif; the close error is dropped because nothing
// depends on it by then.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int error = 0;
        DGifCloseFile(gif, &error);
    }
};

// Reads one frame's palette indices (interlaced rows in their four passes); false when
// the data ends or is damaged before the frame is whole.
bool readRaster(GifFileType* gif, int width, int height, bool interlaced, std::vector<GifPixelType>& raster) {
    // The vector is reused from frame to frame, so it is resized and zeroed here. Widening before
    // the product keeps large frames from overflowing int.
    raster.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            if (DGifGetLine(gif, raster.data() + static_cast<size_t>(y) * width, width) == GIF_ERROR) {
                return false;
            }
        }
        return true;
    }
    // Rows arrive out of order and are written straight to their final place. A frame of 8 rows
    // comes as 0, then 4, then 2 and 6, then 1, 3, 5 and 7.
    static constexpr int Start[] = {0, 4, 2, 1};
    static constexpr int Step[] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = Start[pass]; y < height; y += Step[pass]) {
            if (DGifGetLine(gif, raster.data() + static_cast<size_t>(y) * width, width) == GIF_ERROR) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace

bool TAEHpicture::DecodeGif(const QByteArray& bytes) {
    // Declared before the handle so that it is destroyed after it.
    MemoryInput input{&bytes};
    int error = 0;
    std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, readFromMemory, &error));
    if (!gif) {
        return false;
    }
    const int width = gif->SWidth;
    const int height = gif->SHeight;
    // Computed in 64 bits because the sides are not checked yet: 65535 by 65535 by 4 would
    // overflow an int. The memory limit is tighter than the side limit, as 8192 by 8192 already
    // uses all 256 MiB.
    const qint64 frameBytes = qint64(width) * height * 4;
    if (width <= 0 || height <= 0 || width > MaxSide || height > MaxSide || frameBytes > MaxFrameBytes) {
        return false;
    }
    size_ = QSize(width, height);
    QImage canvas(size_, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    qint64 used = 0;
    // Holds the timing, disposal and transparency for the next image only. An extension record
    // fills it, and it is reset once that image has been composed.
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    std::vector<GifPixelType> raster;

    // Frames are read one by one, so that damage keeps the whole frames before it.
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    while (type != TERMINATE_RECORD_TYPE && DGifGetRecordType(gif.get(), &type) != GIF_ERROR) {
        if (type == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) {
                break;
            }
            if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) {
                DGifExtensionToGCB(block[0], block + 1, &control);
            }
            const bool loopBlock =
                code == APPLICATION_EXT_FUNC_CODE && block && block[0] == 11 &&
                (std::memcmp(block + 1, "NETSCAPE2.0", 11) == 0 || std::memcmp(block + 1, "ANIMEXTS1.0", 11) == 0);
            bool first = true;
            // The sub-blocks must be read until giflib returns null, or the next record would be
            // looked for in the middle of this extension.
            while (block) {
                if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) {
                    return !frames_.isEmpty();
                }
                // Only the first sub-block after the application name is read for the count, low
                // byte first: 5 and 1 give 5 + 256 = 261.
                if (loopBlock && first && block && block[0] >= 3 && block[1] == 1) {
                    loopCount_ = block[2] | (block[3] << 8);
                }
                first = false;
            }
            continue;
        }
        if (type != IMAGE_DESC_RECORD_TYPE) {
            continue;
        }
        if (DGifGetImageDesc(gif.get()) == GIF_ERROR) {
            break;
        }
        const GifImageDesc desc = gif->Image;
        // A frame's own palette takes precedence over the shared one; with neither, the frame is
        // refused below.
        const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
        // A frame cannot hold more pixels than the rest of the file can encode: every LZW
        // code takes at least 3 bits and stands for at most 4096 pixels. A frame that
        // claims more (say 14000 by 14000 in a 137-byte file) is damage, refused before
        // its raster is allocated.
        constexpr qint64 MaxPixelsPerByte = 4096 * 8 / 3 + 1;
        const qint64 left = bytes.size() - input.position;
        // The budget is charged by canvas and not by frame size, since every stored frame keeps a
        // full canvas. At 1000 by 1000 a frame costs 4,000,000 bytes, so the 68th is refused and
        // the 67 before it are kept.
        if (desc.Width <= 0 || desc.Height <= 0 || desc.Width > MaxSide || desc.Height > MaxSide || !map ||
            used + frameBytes > MaxFrameBytes || qint64(desc.Width) * desc.Height > left * MaxPixelsPerByte) {
            break;
        }
        if (!readRaster(gif.get(), desc.Width, desc.Height, desc.Interlace, raster)) {
            break;
        }
        used += frameBytes;

        PictureFrame frame;
        frame.rect = QRect(desc.Left, desc.Top, desc.Width, desc.Height);
        // GIF delays are in hundredths of a second, so 10 becomes 100 ms.
        frame.delayMs = control.DelayTime * 10;
        frame.disposal = control.DisposalMode;
        frame.transparentIndex = control.TransparentColor;
        // The index may lie beyond the palette; the colour then stays invalid while the index is
        // still recorded.
        if (control.TransparentColor >= 0 && control.TransparentColor < map->ColorCount) {
            const GifColorType& c = map->Colors[control.TransparentColor];
            frame.transparentColour = QColor(c.Red, c.Green, c.Blue);
        }
        // Must be taken before the frame is drawn, and is skipped for other disposal methods to
        // save a full copy.
        const QImage before = control.DisposalMode == DISPOSE_PREVIOUS ? canvas.copy() : QImage();
        // A frame may reach past the canvas. At left 8 and width 5 on a canvas 10 wide, only
        // columns 8 and 9 are drawn, from raster columns 0 and 1. With no overlap the loops do not
        // run.
        const QRect area = frame.rect.intersected(QRect(QPoint(0, 0), size_));
        for (int y = area.top(); y <= area.bottom(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
            const GifPixelType* row = raster.data() + static_cast<size_t>(y - desc.Top) * desc.Width;
            for (int x = area.left(); x <= area.right(); ++x) {
                const int index = row[x - desc.Left];
                // Skipped pixels keep what earlier frames left on the canvas; indices outside the
                // palette are handled the same way.
                if (index == control.TransparentColor || index >= map->ColorCount) {
                    continue;
                }
                const GifColorType& c = map->Colors[index];
                line[x] = qRgb(c.Red, c.Green, c.Blue);
            }
        }
        // The snapshot comes before disposal, which affects only what the next frame is drawn
        // over.
        frame.image = canvas.copy();
        frames_.append(frame);

        if (control.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = area.top(); y <= area.bottom(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(canvas.scanLine(y));
                // QRect's right edge is inclusive, hence the + 1 for the end of the range.
                std::fill(line + area.left(), line + area.right() + 1, qRgba(0, 0, 0, 0));
            }
        } else if (control.DisposalMode == DISPOSE_PREVIOUS && !before.isNull()) {
            canvas = before;
        }
        control = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
    }
    return !frames_.isEmpty();
}

}  // namespace engine
