#pragma once
// The serialised form of one object, used by the clipboard and the undo records:
// int32 index, byte kind, the 668-byte record, int32 length + file name, int32 content
// length + int32 0 + content, int32 field-block length + field block.

#include "reader/engine/format/record.h"

#include <QByteArray>
#include <QIODevice>

namespace engine {

struct SerializedObject {
    qint32 index = 0;
    quint8 kind = 0;
    TAEHobjectRecord record;
    QByteArray fileName;    // the outside file kinds 3, 5 and 16 may name
    QByteArray content;     // empty: no content
    QByteArray fieldBlock;  // empty: no field block
    bool operator==(const SerializedObject&) const = default;
};

bool writeSerializedObject(QIODevice& stream, const SerializedObject& object);
// Reads one object. A length that is negative or runs past the end of the stream, or a
// short read, fails and leaves `object` with no content and no field block.
bool readSerializedObject(QIODevice& stream, SerializedObject& object);

}  // namespace engine
