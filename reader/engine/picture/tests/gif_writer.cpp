/*
 * Encodes test pictures wholly in memory. giflib passes its output to a callback that appends to a
 * QByteArray, while libjpeg fills a buffer of its own that is copied at the end. The GIF part
 * follows the stream order: screen and palette, optional loop block, then a control block and an
 * image per frame. The caller's pixels must fill the frame's rectangle.
 */
#include "reader/engine/picture/tests/gif_writer.h"

#include <gif_lib.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace engine::testing {
namespace {

int writeToArray(GifFileType* gif, const GifByteType* bytes, int length) {
    // UserData is the array address given to EGifOpen. Returning the full length tells giflib that
    // the write succeeded.
    static_cast<QByteArray*>(gif->UserData)->append(reinterpret_cast<const char*>(bytes), length);
    return length;
}

}  // namespace

QByteArray writeGif(int width, int height, const QList<GifFrameSpec>& frames, int loopCount) {
    QByteArray out;
    int error = 0;
    GifFileType* gif = EGifOpen(&out, writeToArray, &error);
    GifColorType colours[4] = {{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    ColorMapObject* map = GifMakeMapObject(4, colours);
    // Must come before the screen descriptor, because the signature is written with it; the
    // extension blocks below belong to GIF89a.
    EGifSetGifVersion(gif, true);
    EGifPutScreenDesc(gif, width, height, 2, 0, map);
    if (loopCount >= 0) {
        EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
        EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
        // Sub-block id 1, then the count with its low byte first: a count of 3 gives 1, 3, 0.
        const unsigned char loop[3] = {1, static_cast<unsigned char>(loopCount & 0xFF),
                                       static_cast<unsigned char>(loopCount >> 8)};
        EGifPutExtensionBlock(gif, 3, loop);
        EGifPutExtensionTrailer(gif);
    }
    for (const GifFrameSpec& frame : frames) {
        GraphicsControlBlock gcb{frame.disposal, false, frame.delayCs, frame.transparentIndex};
        GifByteType extension[4];
        const size_t length = EGifGCBToExtension(&gcb, extension);
        // A control block applies to the image after it, so it is written before the descriptor.
        EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension);
        EGifPutImageDesc(gif, frame.rect.x(), frame.rect.y(), frame.rect.width(), frame.rect.height(), false, nullptr);
        // giflib takes writable rows. data() detaches this copy, so the caller's frame stays
        // unchanged.
        QByteArray pixels = frame.pixels;
        for (int y = 0; y < frame.rect.height(); ++y) {
            EGifPutLine(gif, reinterpret_cast<GifPixelType*>(pixels.data()) + y * frame.rect.width(),
                        frame.rect.width());
        }
    }
    EGifCloseFile(gif, &error);
    // The GIF file object took its own copy of the map, so this one is still ours to free.
    GifFreeMapObject(map);
    return out;
}

QByteArray writeJpeg(int width, int height, quint8 red, quint8 green, quint8 blue) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that is set first, and the quality call then
    // adjusts the tables made here.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    QByteArray row;
    for (int x = 0; x < width; ++x) {
        row += static_cast<char>(red);
        row += static_cast<char>(green);
        row += static_cast<char>(blue);
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW line = reinterpret_cast<JSAMPROW>(row.data());
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer and its size are final only after jpeg_finish_compress. Destroying the compressor
    // does not free the buffer, hence the free below.
    QByteArray out(reinterpret_cast<const char*>(buffer), static_cast<qsizetype>(size));
    std::free(buffer);
    return out;
}

}  // namespace engine::testing
