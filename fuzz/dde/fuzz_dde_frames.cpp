// DDE frames from arbitrary bytes, fed in pieces the first byte chooses: the reader
// never reads outside what it was given, hands out only valid messages, and every message
// it hands out encodes back to the frame it came from.
#include "platform/dde/frame.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const size_t piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    platform::dde::FrameReader reader;
    qsizetype consumed = 0;
    for (qsizetype at = 0; at < bytes.size(); at += static_cast<qsizetype>(piece)) {
        reader.append(bytes.mid(at, static_cast<qsizetype>(piece)));
        while (auto message = reader.next()) {
            const QByteArray again = platform::dde::encodeFrame(*message);
            if (again != bytes.mid(consumed, again.size())) {
                abort();
            }
            consumed += again.size();
        }
    }
    if (!reader.failed() && consumed + reader.pending() != bytes.size()) {
        abort();
    }
    return 0;
}
