// Serialised objects (clipboard and undo records) read from arbitrary bytes.
#include "reader/engine/format/serialized_object.h"

#include <QBuffer>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    for (int i = 0; i < 4; ++i) {
        engine::SerializedObject object;
        if (!engine::readSerializedObject(stream, object)) break;
        // What was read writes back to the same form and reads again unchanged.
        QByteArray copy;
        QBuffer out(&copy);
        out.open(QIODevice::WriteOnly);
        if (!engine::writeSerializedObject(out, object)) std::abort();
        out.close();
        out.open(QIODevice::ReadOnly);
        engine::SerializedObject again;
        if (!engine::readSerializedObject(out, again) || !(again == object)) std::abort();
    }
    return 0;
}
