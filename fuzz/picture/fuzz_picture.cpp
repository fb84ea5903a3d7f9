// Decodes arbitrary bytes as a GIF or a JPEG picture (the first byte chooses; the format's
// signature is put in front when missing, so every input reaches a decoder of our own),
// and checks that what was decoded holds together.

#include "reader/engine/picture/picture.h"

#include <QGuiApplication>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    static int argc = 1;
    static char name[] = "fuzz_picture";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QGuiApplication(argc, argv);
    }();
    (void)app;
    const bool gif = (data[0] & 1) == 0;
    QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const QByteArray signature = gif ? QByteArray("GIF89a") : QByteArray("\xFF\xD8", 2);
    if (!bytes.startsWith(gif ? QByteArray("GIF8") : signature)) {
        bytes.prepend(signature);
    }
    // Canvases the decoder accepts may take 256 MB; filling one takes seconds under the
    // sanitizers and finds nothing a small one would not, so large GIF screens are skipped.
    if (gif && bytes.size() >= 10) {
        const auto byteAt = [&bytes](int i) { return int(quint8(bytes[i])); };
        if (qint64(byteAt(6) | byteAt(7) << 8) * (byteAt(8) | byteAt(9) << 8) > (1 << 20)) {
            return 0;
        }
    }
    engine::TAEHpicture picture;
    const bool ok = picture.LoadFromData(bytes);
    if (!ok) {
        if (!picture.IsEmpty()) {
            __builtin_trap();  // a refused picture leaves nothing behind
        }
        return 0;
    }
    if (picture.PictureFormat() != (gif ? engine::TAEHpicture::Format::Gif : engine::TAEHpicture::Format::Jpeg)) {
        __builtin_trap();
    }
    if (picture.Width() <= 0 || picture.Height() <= 0 || picture.Width() > engine::TAEHpicture::MaxSide ||
        picture.Height() > engine::TAEHpicture::MaxSide) {
        __builtin_trap();
    }
    for (const engine::PictureFrame& frame : picture.Frames()) {
        if (frame.image.size() != QSize(picture.Width(), picture.Height())) {
            __builtin_trap();
        }
    }
    picture.IsOpaque();
    return 0;
}
