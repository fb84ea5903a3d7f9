/*
 * Turns an image-map zone and a picture object into clipboard bytes and back. A zone is written
 * field by field at fixed offsets, so its form depends neither on struct layout nor on the
 * machine's byte order; a picture goes through the engine's object serialiser. Both decoders check
 * the bytes as they read and return nullopt rather than a partly filled value.
 */
#include "reader/render/clipboard/clip_formats.h"

#include "reader/engine/format/object_id.h"

#include <QBuffer>
#include <QtEndian>

namespace render {

QByteArray EncodeZoneClip(const ZoneClip& zone) {
    QByteArray bytes(ZoneClipSize, '\0');
    char* p = bytes.data();
    qToLittleEndian<qint32>(ZoneClipVersion, p);
    qToLittleEndian<qint32>(zone.linkId, p + 4);
    qToLittleEndian<qint32>(0, p + 8);
    qToLittleEndian<qint16>(zone.left, p + 12);
    qToLittleEndian<qint16>(zone.top, p + 14);
    qToLittleEndian<qint16>(zone.width, p + 16);
    qToLittleEndian<qint16>(zone.height, p + 18);
    return bytes;
}

std::optional<ZoneClip> DecodeZoneClip(const QByteArray& bytes) {
    // The exact size has to be settled first: the last read below takes bytes 18 and 19, and
    // nothing after this checks bounds.
    if (bytes.size() != ZoneClipSize) {
        return std::nullopt;
    }
    const char* p = bytes.constData();
    if (qFromLittleEndian<qint32>(p) != ZoneClipVersion) {
        return std::nullopt;
    }
    ZoneClip zone;
    zone.linkId = qFromLittleEndian<qint32>(p + 4);
    zone.left = qFromLittleEndian<qint16>(p + 12);
    zone.top = qFromLittleEndian<qint16>(p + 14);
    zone.width = qFromLittleEndian<qint16>(p + 16);
    zone.height = qFromLittleEndian<qint16>(p + 18);
    // Sizes are stored signed, so 0x8000 reads as -32768 and is refused. A negative left or top is
    // kept.
    if (zone.width < 0 || zone.height < 0) {
        return std::nullopt;
    }
    return zone;
}

QByteArray EncodePictureClip(const engine::SerializedObject& picture) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    engine::writeSerializedObject(buffer, picture);
    return bytes;
}

std::optional<engine::SerializedObject> DecodePictureClip(const QByteArray& bytes) {
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    if (!buffer.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    engine::SerializedObject picture;
    // The reader stops after one object, so atEnd is what catches trailing bytes.
    if (!engine::readSerializedObject(buffer, picture) || !buffer.atEnd() ||
        picture.kind != engine::kindNumber(engine::TOggettiHel::immagine)) {
        return std::nullopt;
    }
    return picture;
}

}  // namespace render
