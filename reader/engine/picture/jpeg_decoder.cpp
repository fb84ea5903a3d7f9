// JPEG pictures through libjpeg-turbo. libjpeg reports errors through a callback that
// must not return; it jumps back to the decoder, which then frees what it made.

#include "reader/engine/picture/picture.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

namespace engine {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

[[noreturn]] void onError(j_common_ptr info) {
    auto* manager = reinterpret_cast<ErrorManager*>(info->err);
    std::longjmp(manager->jump, 1);
}

void onMessage(j_common_ptr) {}

// Decodes into `image`, which the caller owns, so that nothing with a destructor lives
// in the frame that a jump leaves.
bool decode(const QByteArray& bytes, QImage& image, bool& cmyk, int maxSide, qint64 maxBytes) {
    jpeg_decompress_struct info;
    ErrorManager errors;
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.output_message = onMessage;
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.constData()),
                 static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > static_cast<unsigned>(maxSide) ||
        info.image_height > static_cast<unsigned>(maxSide) ||
        qint64(info.image_width) * info.image_height * 4 > maxBytes) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX;
    jpeg_start_decompress(&info);
    // CMYK pixels take four bytes as well; they are turned into RGB afterwards.
    image = QImage(static_cast<int>(info.output_width), static_cast<int>(info.output_height), QImage::Format_RGB32);
    if (image.isNull()) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.scanLine(static_cast<int>(info.output_scanline));
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

}  // namespace

bool TAEHpicture::DecodeJpeg(const QByteArray& bytes) {
    QImage image;
    bool cmyk = false;
    if (!decode(bytes, image, cmyk, MaxSide, MaxFrameBytes)) {
        return false;
    }
    if (cmyk) {
        // Stored inverted, as Adobe writes it: each ink times the black gives the colour.
        for (int y = 0; y < image.height(); ++y) {
            uchar* p = image.scanLine(y);
            for (int x = 0; x < image.width(); ++x, p += 4) {
                const int k = p[3];
                const QRgb rgb = qRgb(p[0] * k / 255, p[1] * k / 255, p[2] * k / 255);
                std::memcpy(p, &rgb, 4);
            }
        }
    }
    PictureFrame frame;
    frame.image = image.convertToFormat(QImage::Format_ARGB32);
    size_ = frame.image.size();
    frame.rect = QRect(QPoint(0, 0), size_);
    frames_.append(frame);
    return true;
}

}  // namespace engine
