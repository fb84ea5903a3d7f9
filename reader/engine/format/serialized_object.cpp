/*
 * Writes one object to a device and reads it back as a fixed sequence of little-endian integers,
 * raw bytes and length-prefixed blocks. Both directions chain their steps with &&, so the first
 * short write or read ends the work and makes the result false. Writer and reader must keep the
 * same field order, because the stream carries no tags that tell fields apart.
 */
#include "reader/engine/format/serialized_object.h"

#include <QtEndian>

namespace engine {
namespace {

bool writeInt32(QIODevice& stream, qint32 value) {
    char bytes[4];
    qToLittleEndian(value, bytes);
    return stream.write(bytes, 4) == 4;
}

bool writeBlock(QIODevice& stream, const QByteArray& bytes) {
    return writeInt32(stream, static_cast<qint32>(bytes.size())) && stream.write(bytes) == bytes.size();
}

bool readInt32(QIODevice& stream, qint32& value) {
    char bytes[4];
    if (stream.read(bytes, 4) != 4) {
        return false;
    }
    value = qFromLittleEndian<qint32>(bytes);
    return true;
}

// Reads `length` bytes after checking the length against what the stream still holds.
bool readBytes(QIODevice& stream, qint32 length, QByteArray& out) {
    // A sequential device cannot report how much is left, so there the short read below is what
    // catches an overlong length.
    if (length < 0 || (!stream.isSequential() && length > stream.size() - stream.pos())) {
        return false;
    }
    out = stream.read(length);
    return out.size() == length;
}

bool readBlock(QIODevice& stream, QByteArray& out) {
    qint32 length = 0;
    return readInt32(stream, length) && readBytes(stream, length, out);
}

}  // namespace

bool writeSerializedObject(QIODevice& stream, const SerializedObject& object) {
    return writeInt32(stream, object.index) && stream.putChar(static_cast<char>(object.kind)) &&
           stream.write(reinterpret_cast<const char*>(object.record.data()), TAEHobjectRecord::Size) ==
               TAEHobjectRecord::Size &&
           writeBlock(stream, object.fileName) && writeInt32(stream, static_cast<qint32>(object.content.size())) &&
           writeInt32(stream, 0) && stream.write(object.content) == object.content.size() &&
           writeBlock(stream, object.fieldBlock);
}

bool readSerializedObject(QIODevice& stream, SerializedObject& object) {
    object.content.clear();
    object.fieldBlock.clear();
    char kind = 0;
    QByteArray record;
    qint32 contentLength = 0;
    qint32 zero = 0;
    QByteArray content;
    QByteArray fields;
    const bool ok = readInt32(stream, object.index) && stream.getChar(&kind) &&
                    readBytes(stream, TAEHobjectRecord::Size, record) && readBlock(stream, object.fileName) &&
                    readInt32(stream, contentLength) && readInt32(stream, zero) &&
                    readBytes(stream, contentLength, content) && readBlock(stream, fields);
    // The reading may have stopped before or inside the record; the size check keeps a partial one
    // out of the object.
    if (record.size() == TAEHobjectRecord::Size) {
        object.record.assign(record.constData(), record.size());
    }
    object.kind = static_cast<quint8>(kind);
    if (!ok) {
        return false;
    }
    // Reached only after a full read, so a failure leaves both blocks cleared, though index, kind,
    // record and file name may already have changed.
    object.content = content;
    object.fieldBlock = fields;
    return true;
}

}  // namespace engine
