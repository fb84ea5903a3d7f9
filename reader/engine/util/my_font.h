#pragma once
// A font description that styles and printing pass around, and that copies itself into
// a Qt font and its colour.

#include <QColor>
#include <QFont>
#include <QString>
#include <QtGlobal>

namespace engine {

class TMyFont {
public:
    TMyFont() = default;  // size 10, no style, colour 0, vertical position 0, no name

    QString name;
    quint8 style = 0;         // bits: 1 bold, 2 italic, 4 underline, 8 strike-out
    quint32 colour = 0;       // 0x00BBGGRR
    int size = 10;            // points
    quint8 vertPosition = 0;  // 0 normal, 1 lowered, 2 raised

    // To a platform font: name, size, style and colour.
    void AssignTo(QFont& font, QColor& fontColour) const;
    // To another description: all five fields.
    void AssignTo(TMyFont& target) const;

    bool operator==(const TMyFont&) const = default;
};

}  // namespace engine
