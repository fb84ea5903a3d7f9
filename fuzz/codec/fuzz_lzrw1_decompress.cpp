// Decompresses arbitrary bytes as a compressed stream (header, then the fast or the good
// body); whatever decodes must compress and decompress back to itself.
#include "reader/engine/codec/lzrw1.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

namespace {

QByteArray run(const QByteArray& input, bool compress, engine::TCompressMode mode) {
    QByteArray in = input;
    QByteArray out;
    QBuffer inStream(&in);
    QBuffer outStream(&out);
    inStream.open(QIODevice::ReadOnly);
    outStream.open(QIODevice::WriteOnly);
    engine::Tlzrw1Core core;
    core.UseStream = true;
    core.InputStream = &inStream;
    core.OutputStream = &outStream;
    core.CompressMode = mode;
    const int32_t written = compress ? core.Compress() : core.Decompress();
    if (written != out.size()) std::abort();
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QByteArray plain;
    try {
        plain = run(input, false, engine::TCompressMode::Good);
    } catch (const engine::ELzrw1Exception&) {
        return 0;
    }
    // Long outputs (runs expand 1000-fold) are checked by their decoding alone: coding
    // them again would slow the search without reaching other paths.
    if (plain.size() > 8192) return 0;
    for (const auto mode : {engine::TCompressMode::Fast, engine::TCompressMode::Good}) {
        if (run(run(plain, true, mode), false, mode) != plain) std::abort();
    }
    return 0;
}
