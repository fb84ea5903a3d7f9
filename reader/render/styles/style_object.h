#pragma once
// The base values of a paragraph-style object (kind 17) of a book: what a paragraph and
// its font runs inherit unless they override it.

#include "reader/engine/format/record.h"

#include <QByteArray>
#include <QtGlobal>

namespace render {

struct StyleObject {
    int index = 0;  // within kind 17: what the markup's S names
    QByteArray name;
    QByteArray fontName;  // stored (Windows-1252) bytes
    int fontSize = 10;    // points
    quint32 textColour = 0;
    quint32 linkColour = 0xFF0000;
    int linkSize = -1;  // points, -1: the size of the surrounding text
    int leftMargin = 0;
    int spaceAbove = 0;
    int spaceBelow = 0;
    int rightMargin = 0;
    int lineHeight = 0;
    int firstLineIndent = 0;
    quint8 fontStyle = 0;  // 1 bold, 2 italic, 4 underline, 8 strike-out
    quint8 linkStyle = 4;
    quint8 unit = 0;
    quint8 alignment = 0;
    quint8 numbering = 0;
    quint8 paragraphOption = 0;
    quint8 vertPosition = 0;

    // From the record of object `index`.
    static StyleObject fromRecord(int index, const engine::TAEHobjectRecord& record);
    // Writes the values into a style record (the name and font name at most as long as
    // the record holds them).
    void toRecord(engine::TAEHobjectRecord& record) const;

    bool operator==(const StyleObject&) const = default;
};

// The values a style falls back to when it has no object behind it.
const StyleObject& DefaultStyleObject();

}  // namespace render
