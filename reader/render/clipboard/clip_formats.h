#pragma once
// The private clipboard formats of copied page content and their byte forms.
//
// "Vexo30 zone" holds one zone of an image map (20 bytes, little-endian): int32 format
// version 2, int32 link object id (0: no link), int32 0, int16 left, top, width, height
// in pixels relative to the image. "Vexo30 picture" holds one picture object in its
// serialised object form. "Vexo30 objects" holds the objects of a text selection as a
// formatted-text object stream. Rich text goes under "Rich Text Format".

#include "reader/engine/format/serialized_object.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace render {

inline constexpr char ObjectsFormat[] = "Vexo30 objects";
inline constexpr char PictureFormat[] = "Vexo30 picture";
inline constexpr char ZoneFormat[] = "Vexo30 zone";
inline constexpr char RichTextFormat[] = "Rich Text Format";
// The name other Linux programs read rich text under; copied rich text goes under both.
inline constexpr char RichTextMimeType[] = "text/rtf";

inline constexpr qint32 ZoneClipVersion = 2;
inline constexpr int ZoneClipSize = 20;

struct ZoneClip {
    qint32 linkId = 0;  // the zone's link object, 0 when it has none
    qint16 left = 0;
    qint16 top = 0;
    qint16 width = 0;
    qint16 height = 0;
    bool operator==(const ZoneClip&) const = default;
};

QByteArray EncodeZoneClip(const ZoneClip& zone);
// Refuses (nullopt) anything but 20 bytes of version 2 with a width and height of 0 or
// more.
std::optional<ZoneClip> DecodeZoneClip(const QByteArray& bytes);

QByteArray EncodePictureClip(const engine::SerializedObject& picture);
// Refuses bytes that are not exactly one serialised image object (kind 5): torn or
// overlong lengths, trailing bytes, another kind.
std::optional<engine::SerializedObject> DecodePictureClip(const QByteArray& bytes);

}  // namespace render
