// Feeds arbitrary bytes to the readers of the private clipboard formats. Whatever they
// accept must write back to the same bytes.
#include "reader/render/clipboard/clip_formats.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (const auto zone = render::DecodeZoneClip(bytes)) {
        QByteArray canonical = bytes;
        canonical.replace(8, 4, QByteArray(4, '\0'));  // the unused value is written as 0
        if (render::EncodeZoneClip(*zone) != canonical) {
            std::abort();
        }
    }
    if (const auto picture = render::DecodePictureClip(bytes)) {
        if (render::DecodePictureClip(render::EncodePictureClip(*picture)) != picture) {
            std::abort();
        }
    }
    return 0;
}
