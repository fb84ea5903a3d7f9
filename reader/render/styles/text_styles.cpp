/*
 * Keeps the attributes of text runs and paragraphs as differences from a base StyleObject. Each
 * setter compares the new value with the base and sets or clears a flag bit; paragraph reads
 * return the stored value when the flag is set and the base's value otherwise. Flags are worked
 * out when a value is set, not when the base changes, so the Assign methods that take over a base
 * do that before calling setters. A paragraph also carries a font style, font_, which shares its
 * base.
 */
#include "reader/render/styles/text_styles.h"

#include "platform/text/cp1252.h"
#include "reader/engine/util/lengths.h"

#include <cmath>

namespace render {

// Stored names are Windows-1252 bytes and are decoded here. Only the style bits in the mask pass:
// 0x11 becomes 1.
FontSpec MakeFontSpec(const QByteArray& name, int size, quint8 style) {
    return FontSpec{platform::text::decodeCp1252(name), size, static_cast<quint8>(style & StyleBitsMask)};
}

// ---- TAEHFontStyle ----

void TAEHFontStyle::SetFontName(const QByteArray& name) {
    // The comparison is byte by byte, so "arial" overrides a base of "Arial".
    const bool own = name != Base().fontName;
    setFlag(NameFlag, own);
    name_ = own ? name : QByteArray();
}

// The base must be taken first, because the setters compare with it. The getters hand over
// effective values, so the flags are worked out afresh even where those of the source were set
// under an earlier base.
void TAEHFontStyle::Assign(const TAEHFontStyle& source) {
    base_ = source.base_;
    SetColor(source.GetColor());
    SetFontName(source.GetFontName());
    SetSize(source.GetSize());
    SetStyle(source.GetStyle());
    SetVertPosition(source.GetVertPosition());
}

void TAEHFontStyle::Assign(const TAEHParaStyle& source) {
    // As the five setters would, without copying and comparing the name when the
    // paragraph takes its base's (every paragraph opener comes here): a name is kept only
    // as an override, so that copies of a font without one share no name and pay no
    // reference counting.
    base_ = source.BasePointer();
    const StyleObject& base = Base();
    colour_ = source.GetColor();
    size_ = source.GetSize();
    style_ = static_cast<quint8>(source.GetStyle() & StyleBitsMask);
    vertPosition_ = source.GetVertPosition();
    // The paragraph's flag may date from before a change of its base, so the name is compared with
    // the present base again before NameFlag is set.
    const bool ownName = source.has(ParaLetter::FontName);
    name_ = ownName ? source.GetFontName() : QByteArray();
    flags_ = 0;
    setFlag(ColourFlag, colour_ != base.textColour);
    setFlag(NameFlag, ownName && name_.bytes != base.fontName);
    setFlag(SizeFlag, size_ != base.fontSize);
    // Both sides hold only the style bits; a base of 0x11 and a style of 1 count as equal.
    setFlag(StyleFlag, style_ != (base.fontStyle & StyleBitsMask));
    setFlag(VertPositionFlag, vertPosition_ != base.vertPosition);
}

// The font brings no base, so this style keeps its own and the flags are set against that.
void TAEHFontStyle::Assign(const engine::TMyFont& font) {
    SetColor(font.colour);
    SetFontName(platform::text::encodeCp1252(font.name));
    SetStyle(font.style);
    SetSize(font.size);
    SetVertPosition(font.vertPosition);
}

void TAEHFontStyle::AssignTo(engine::TMyFont& font) const {
    font.name = platform::text::decodeCp1252(GetFontName());
    font.size = GetSize();
    font.style = static_cast<quint8>(GetStyle() & StyleBitsMask);
    font.colour = GetColor();
    font.vertPosition = GetVertPosition();
}

FontSpec TAEHFontStyle::fontSpec() const {
    return MakeFontSpec(GetFontName(), GetSize(), GetStyle());
}

// Bases are compared by address, so two equal StyleObjects at different places make the styles
// unequal. Flags count too: an override that happens to equal the base differs from an inherited
// value.
bool TAEHFontStyle::operator==(const TAEHFontStyle& other) const {
    return base_ == other.base_ && flags_ == other.flags_ && GetColor() == other.GetColor() &&
           GetFontName() == other.GetFontName() && GetSize() == other.GetSize() && GetStyle() == other.GetStyle() &&
           GetVertPosition() == other.GetVertPosition();
}

// ---- TAEHParaStyle ----

namespace {

enum class ValueKind { Int, Byte, Colour, StyleBits };

// Decides how setValue narrows and compares a number and how value widens it again. A new letter
// that is not listed is treated as a signed 32-bit number.
ValueKind kindOf(ParaLetter letter) {
    switch (letter) {
        case ParaLetter::Colour:
        case ParaLetter::LinkColour:
            return ValueKind::Colour;
        case ParaLetter::Style:
        case ParaLetter::LinkStyle:
            return ValueKind::StyleBits;
        case ParaLetter::VertPosition:
        case ParaLetter::Option:
        case ParaLetter::Alignment:
        case ParaLetter::Numbering:
        case ParaLetter::Unit:
            return ValueKind::Byte;
        default:
            return ValueKind::Int;
    }
}

}  // namespace

// Keeps the pointer, not a copy, so the object must outlive this style or be replaced here. Flags
// stay as they were: overridden values remain, and the others follow the new base at once.
void TAEHParaStyle::SetBaseStyle(const StyleObject* base) {
    base_ = base;
    font_.SetBase(base);
}

qint64 TAEHParaStyle::baseValue(ParaLetter letter) const {
    const StyleObject& b = Base();
    switch (letter) {
        case ParaLetter::Colour:
            return b.textColour;
        case ParaLetter::FontName:
            // The name is not a number; SetFontName and GetFontName handle it.
            return 0;
        case ParaLetter::Size:
            return b.fontSize;
        case ParaLetter::Style:
            return b.fontStyle;
        case ParaLetter::VertPosition:
            return b.vertPosition;
        case ParaLetter::Option:
            return b.paragraphOption;
        case ParaLetter::Alignment:
            return b.alignment;
        case ParaLetter::Numbering:
            return b.numbering;
        case ParaLetter::Unit:
            return b.unit;
        case ParaLetter::LineHeight:
            return b.lineHeight;
        case ParaLetter::FirstIndent:
            return b.firstLineIndent;
        case ParaLetter::LeftMargin:
            return b.leftMargin;
        case ParaLetter::RightMargin:
            return b.rightMargin;
        case ParaLetter::SpaceAbove:
            return b.spaceAbove;
        case ParaLetter::SpaceBelow:
            return b.spaceBelow;
        case ParaLetter::LinkColour:
            return b.linkColour;
        case ParaLetter::LinkSize:
            return b.linkSize;
        case ParaLetter::LinkStyle:
            return b.linkStyle;
    }
    return 0;
}

qint64 TAEHParaStyle::value(ParaLetter letter) const {
    const qint64 base = baseValue(letter);
    if (!has(letter)) {
        return base;
    }
    const quint32 stored = values_[static_cast<size_t>(letter)];
    switch (kindOf(letter)) {
        case ValueKind::StyleBits:
            // Takes the style bits from the stored value and the rest from the base: a stored 2
            // over a base of 0x11 reads as 0x12.
            return mergeStyleBits(static_cast<quint8>(stored), static_cast<quint8>(base));
        case ValueKind::Int:
            // Brings back the sign lost in unsigned storage: -5 is kept as 0xFFFFFFFB and would
            // otherwise read as 4294967291.
            return static_cast<qint32>(stored);
        default:
            return stored;  // colours and bytes
    }
}

// Narrows the value to its kind first and compares afterwards, so bits that cannot be stored never
// cause an override. An Option of 0x101 becomes 1 and is flagged only if the base is not 1.
void TAEHParaStyle::setValue(ParaLetter letter, qint64 v) {
    if (letter == ParaLetter::FontName) {
        return;
    }
    const qint64 base = baseValue(letter);
    bool differs = false;
    switch (kindOf(letter)) {
        case ValueKind::Colour:
            v = static_cast<quint32>(v);
            differs = v != base;
            break;
        case ValueKind::StyleBits:
            v &= StyleBitsMask;
            differs = v != (base & StyleBitsMask);
            break;
        case ValueKind::Byte:
            v = static_cast<quint8>(v);
            differs = v != base;
            break;
        case ValueKind::Int:
            v = static_cast<qint32>(v);
            differs = v != base;
            break;
    }
    // The letter's number is both the bit in flags_ and the index into values_, so letters must
    // stay below 32.
    const quint32 bit = 1u << static_cast<int>(letter);
    flags_ = differs ? (flags_ | bit) : (flags_ & ~bit);
    values_[static_cast<size_t>(letter)] = static_cast<quint32>(v);  // every kind fits 32 bits
}

void TAEHParaStyle::SetFontName(const QByteArray& name) {
    const quint32 bit = 1u << static_cast<int>(ParaLetter::FontName);
    flags_ = name != Base().fontName ? (flags_ | bit) : (flags_ & ~bit);
    // The name is kept even when it equals the base's; the flag alone marks an override.
    fontName_ = name;
}

bool TAEHParaStyle::isLength(ParaLetter letter) {
    switch (letter) {
        case ParaLetter::LineHeight:
        case ParaLetter::FirstIndent:
        case ParaLetter::LeftMargin:
        case ParaLetter::RightMargin:
        case ParaLetter::SpaceAbove:
        case ParaLetter::SpaceBelow:
            return true;
        default:
            return false;
    }
}

// Lengths are held in pixels whatever the unit is, so changing the unit changes the numbers shown
// but not the layout.
double TAEHParaStyle::lengthInUnit(ParaLetter letter) const {
    return engine::ConvertLength(static_cast<double>(value(letter)), engine::UnitPx, GetUnit());
}

void TAEHParaStyle::setLengthInUnit(ParaLetter letter, double v) {
    // Rounds to whole pixels, with halves going away from zero: 37.8 becomes 38 and -0.5 becomes
    // -1.
    setValue(letter, std::lround(engine::ConvertLength(v, GetUnit(), engine::UnitPx)));
}

// Setting the base first makes the flags come out against the source's base. The unit and the
// lengths can be copied in any order, since value and setValue work in pixels.
void TAEHParaStyle::Assign(const TAEHParaStyle& source) {
    SetBaseStyle(source.base_);
    SetFontName(source.GetFontName());
    for (int i = 0; i < ParaLetterCount; ++i) {
        const auto letter = static_cast<ParaLetter>(i);
        if (letter != ParaLetter::FontName) {
            setValue(letter, source.value(letter));
        }
    }
    font_.Assign(source.font_);
}

// Only the character attributes are taken. Margins, spacing, link values and the like keep their
// overrides, and those without one now read from the new base.
void TAEHParaStyle::Assign(const TAEHFontStyle& source) {
    SetBaseStyle(source.BasePointer());
    SetColor(source.GetColor());
    SetFontName(source.GetFontName());
    SetSize(source.GetSize());
    SetStyle(source.GetStyle());
    SetVertPosition(source.GetVertPosition());
    font_.Assign(source);
}

void TAEHParaStyle::Assign(const engine::TMyFont& font) {
    SetColor(font.colour);
    SetFontName(platform::text::encodeCp1252(font.name));
    SetStyle(font.style);
    SetSize(font.size);
    SetVertPosition(font.vertPosition);
    // font_ keeps its own values and flags, so it needs the font as well.
    font_.Assign(font);
}

void TAEHParaStyle::AssignTo(engine::TMyFont& font) const {
    font.name = platform::text::decodeCp1252(GetFontName());
    font.size = GetSize();
    // Higher bits inherited from the base stay out of the font.
    font.style = static_cast<quint8>(GetStyle() & StyleBitsMask);
    font.colour = GetColor();
    font.vertPosition = GetVertPosition();
}

FontSpec TAEHParaStyle::fontSpec() const {
    return MakeFontSpec(GetFontName(), GetSize(), GetStyle());
}

// The nested font_ takes no part in the comparison.
bool TAEHParaStyle::operator==(const TAEHParaStyle& other) const {
    if (base_ != other.base_ || flags_ != other.flags_ || GetFontName() != other.GetFontName()) {
        return false;
    }
    for (int i = 0; i < ParaLetterCount; ++i) {
        // Compares through value() and not the raw slots, because a slot whose flag is clear may
        // hold a number left from an earlier base.
        if (value(static_cast<ParaLetter>(i)) != other.value(static_cast<ParaLetter>(i))) {
            return false;
        }
    }
    return true;
}

}  // namespace render
