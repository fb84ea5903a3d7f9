/*
 * Converts a paragraph style between its record, with fields at fixed offsets, and the StyleObject
 * struct. fromRecord and toRecord mirror each other, so a field added to one needs the same offset
 * and width in the other. A shared default object is provided as well.
 */
#include "reader/render/styles/style_object.h"

#include "reader/engine/format/layout.h"

namespace render {

namespace st = engine::layout::style;

// The index comes from the caller because the record does not hold it; toRecord does not write it
// either.
StyleObject StyleObject::fromRecord(int index, const engine::TAEHobjectRecord& record) {
    StyleObject s;
    s.index = index;
    s.name = record.shortString(st::Title, st::TitleCapacity);
    s.fontName = record.shortString(st::FontName, st::FontNameCapacity);
    s.fontSize = record.int16At(st::FontSize);
    // The record accessor is signed; the cast keeps all 32 bits.
    s.textColour = static_cast<quint32>(record.int32At(st::TextColour));
    s.linkColour = static_cast<quint32>(record.int32At(st::LinkColour));
    s.linkSize = record.int16At(st::LinkSize);
    s.leftMargin = record.int16At(st::LeftMargin);
    s.spaceAbove = record.int16At(st::SpaceAbove);
    s.spaceBelow = record.int16At(st::SpaceBelow);
    s.rightMargin = record.int16At(st::RightMargin);
    s.lineHeight = record.int16At(st::LineHeight);
    s.firstLineIndent = record.int16At(st::FirstLineIndent);
    s.fontStyle = record.byteAt(st::FontStyle);
    s.linkStyle = record.byteAt(st::LinkStyle);
    s.unit = record.byteAt(st::Unit);
    s.alignment = record.byteAt(st::Alignment);
    s.numbering = record.byteAt(st::Numbering);
    s.paragraphOption = record.byteAt(st::ParagraphOption);
    s.vertPosition = record.byteAt(st::VerticalPosition);
    return s;
}

// Sizes and lengths are int in the struct but 16 bits in the record. Values from -32768 to 32767
// survive, including a linkSize of -1, while 40000 would be read back as -25536.
void StyleObject::toRecord(engine::TAEHobjectRecord& record) const {
    record.setShortString(st::Title, st::TitleCapacity, name);
    record.setShortString(st::FontName, st::FontNameCapacity, fontName);
    record.setInt16(st::FontSize, static_cast<qint16>(fontSize));
    record.setInt32(st::TextColour, static_cast<qint32>(textColour));
    record.setInt32(st::LinkColour, static_cast<qint32>(linkColour));
    record.setInt16(st::LinkSize, static_cast<qint16>(linkSize));
    record.setInt16(st::LeftMargin, static_cast<qint16>(leftMargin));
    record.setInt16(st::SpaceAbove, static_cast<qint16>(spaceAbove));
    record.setInt16(st::SpaceBelow, static_cast<qint16>(spaceBelow));
    record.setInt16(st::RightMargin, static_cast<qint16>(rightMargin));
    record.setInt16(st::LineHeight, static_cast<qint16>(lineHeight));
    record.setInt16(st::FirstLineIndent, static_cast<qint16>(firstLineIndent));
    record.setByte(st::FontStyle, fontStyle);
    record.setByte(st::LinkStyle, linkStyle);
    record.setByte(st::Unit, unit);
    record.setByte(st::Alignment, alignment);
    record.setByte(st::Numbering, numbering);
    record.setByte(st::ParagraphOption, paragraphOption);
    record.setByte(st::VerticalPosition, vertPosition);
}

// Built on the first call and kept until the program ends, so the reference may be held.
const StyleObject& DefaultStyleObject() {
    static const StyleObject style;
    return style;
}

}  // namespace render
