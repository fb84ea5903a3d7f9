#pragma once
// The style of a font run (TAEHFontStyle) and of a paragraph (TAEHParaStyle). Both hold,
// per property, an override over a paragraph-style object: reading a property gives the
// override when its flag is set, else the object's value; setting a value equal to the
// object's clears the flag instead of storing it (names compare exactly, letter case
// included). So a style holds no override equal to its base, and the markup writer
// writes exactly the overrides.

#include "reader/engine/util/my_font.h"
#include "reader/render/measure/text_measurer.h"
#include "reader/render/styles/style_object.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>

namespace render {

class TAEHParaStyle;

// Stored font name bytes inside a style. Styles are copied for every paragraph read, and
// the byte array's own copy assignment is a call into the library even when neither side
// holds a name: this one copies and swaps, all inline.
struct StyleNameBytes {
    QByteArray bytes;

    StyleNameBytes() = default;
    StyleNameBytes(const StyleNameBytes&) = default;
    StyleNameBytes(StyleNameBytes&&) noexcept = default;
    StyleNameBytes& operator=(const StyleNameBytes& other) {
        QByteArray copy(other.bytes);
        bytes.swap(copy);
        return *this;
    }
    StyleNameBytes& operator=(StyleNameBytes&&) noexcept = default;
    StyleNameBytes& operator=(const QByteArray& other) { return *this = StyleNameBytes{other}; }

private:
    explicit StyleNameBytes(const QByteArray& b) : bytes(b) {}
};

// Only these four bits of a style byte are compared, copied or written.
inline constexpr quint8 StyleBitsMask = 15;

// The style byte of base with its low four bits replaced by low's.
inline quint8 mergeStyleBits(quint8 low, quint8 base) {
    return static_cast<quint8>((base & ~StyleBitsMask) | (low & StyleBitsMask));
}

class TAEHFontStyle {
public:
    // Override flags, in the order of the markup letters c, F, s, y, p.
    enum Flag : quint8 { ColourFlag = 1, NameFlag = 2, SizeFlag = 4, StyleFlag = 8, VertPositionFlag = 16 };

    TAEHFontStyle() = default;  // all flags clear
    explicit TAEHFontStyle(const StyleObject* base) : base_(base) {}

    const StyleObject& Base() const { return base_ ? *base_ : DefaultStyleObject(); }
    const StyleObject* BasePointer() const { return base_; }
    // Flags are not recomputed.
    void SetBase(const StyleObject* base) { base_ = base; }

    quint32 GetColor() const { return has(ColourFlag) ? colour_ : Base().textColour; }
    QByteArray GetFontName() const { return has(NameFlag) ? name_.bytes : Base().fontName; }
    int GetSize() const { return has(SizeFlag) ? size_ : Base().fontSize; }
    // The base's byte with the low four bits replaced by the override's.
    quint8 GetStyle() const { return has(StyleFlag) ? mergeStyleBits(style_, Base().fontStyle) : Base().fontStyle; }
    quint8 GetVertPosition() const { return has(VertPositionFlag) ? vertPosition_ : Base().vertPosition; }

    // A value equal to the base's clears the override (and is kept all the same).
    void SetColor(quint32 colour) {
        setFlag(ColourFlag, colour != Base().textColour);
        colour_ = colour;
    }
    void SetFontName(const QByteArray& name);
    void SetSize(int size) {
        setFlag(SizeFlag, size != Base().fontSize);
        size_ = size;
    }
    void SetStyle(quint8 style) {
        setFlag(StyleFlag, (style & StyleBitsMask) != (Base().fontStyle & StyleBitsMask));
        style_ = static_cast<quint8>(style & StyleBitsMask);
    }
    void SetVertPosition(quint8 position) {
        setFlag(VertPositionFlag, position != Base().vertPosition);
        vertPosition_ = position;
    }

    quint8 flags() const { return flags_; }
    bool has(Flag flag) const { return (flags_ & flag) != 0; }
    void ClearOverrides() { flags_ = 0; }

    // Base and the five properties.
    void Assign(const TAEHFontStyle& source);
    // The paragraph style's base and its five font properties.
    void Assign(const TAEHParaStyle& source);
    // Colour, name, style, size and vertical position.
    void Assign(const engine::TMyFont& font);
    void AssignTo(engine::TMyFont& font) const;

    // What measuring needs of the font.
    FontSpec fontSpec() const;

    // Same effective values and flags over the same base.
    bool operator==(const TAEHFontStyle& other) const;

private:
    void setFlag(Flag flag, bool on) { flags_ = on ? (flags_ | flag) : (flags_ & ~flag); }

    const StyleObject* base_ = nullptr;
    quint8 flags_ = 0;
    quint32 colour_ = 0;
    StyleNameBytes name_;
    int size_ = 0;
    quint8 style_ = 0;
    quint8 vertPosition_ = 0;
};

// The letters of a paragraph opener, in the order the markup writes them (the first S,
// the style index, is not an override and has no letter here).
enum class ParaLetter : int {
    Colour,        // c
    FontName,      // F
    Size,          // s
    Style,         // y
    VertPosition,  // p
    Option,        // P
    Alignment,     // A
    Numbering,     // N
    Unit,          // M
    LineHeight,    // L
    FirstIndent,   // I
    LeftMargin,    // l
    RightMargin,   // r
    SpaceAbove,    // t
    SpaceBelow,    // b
    LinkColour,    // C
    LinkSize,      // S
    LinkStyle,     // Y
};
inline constexpr int ParaLetterCount = 18;

class TAEHParaStyle {
public:
    TAEHParaStyle() = default;  // flags clear
    explicit TAEHParaStyle(const StyleObject* base) : base_(base), font_(base) {}

    const StyleObject& Base() const { return base_ ? *base_ : DefaultStyleObject(); }
    const StyleObject* BasePointer() const { return base_; }
    // Also the owned font style's base; flags are not recomputed.
    void SetBaseStyle(const StyleObject* base);
    void ClearOverrides() { flags_ = 0; }

    bool has(ParaLetter letter) const { return (flags_ >> static_cast<int>(letter)) & 1u; }
    quint32 flags() const { return flags_; }

    // Any letter but F, as an integer (colours as their 32-bit value).
    qint64 value(ParaLetter letter) const;
    void setValue(ParaLetter letter, qint64 value);
    qint64 baseValue(ParaLetter letter) const;

    quint32 GetColor() const { return static_cast<quint32>(value(ParaLetter::Colour)); }
    QByteArray GetFontName() const { return has(ParaLetter::FontName) ? fontName_.bytes : Base().fontName; }
    int GetSize() const { return static_cast<int>(value(ParaLetter::Size)); }
    quint8 GetStyle() const { return static_cast<quint8>(value(ParaLetter::Style)); }
    quint8 GetVertPosition() const { return static_cast<quint8>(value(ParaLetter::VertPosition)); }
    quint8 GetParaOption() const { return static_cast<quint8>(value(ParaLetter::Option)); }
    quint8 GetAlignment() const { return static_cast<quint8>(value(ParaLetter::Alignment)); }
    quint8 GetNumbering() const { return static_cast<quint8>(value(ParaLetter::Numbering)); }
    quint8 GetUnit() const { return static_cast<quint8>(value(ParaLetter::Unit)); }
    int GetLineHeight() const { return static_cast<int>(value(ParaLetter::LineHeight)); }
    int GetFirstIndent() const { return static_cast<int>(value(ParaLetter::FirstIndent)); }
    int GetLeftMargin() const { return static_cast<int>(value(ParaLetter::LeftMargin)); }
    int GetRightMargin() const { return static_cast<int>(value(ParaLetter::RightMargin)); }
    int GetSpaceAbove() const { return static_cast<int>(value(ParaLetter::SpaceAbove)); }
    int GetSpaceBelow() const { return static_cast<int>(value(ParaLetter::SpaceBelow)); }
    quint32 GetLinkColor() const { return static_cast<quint32>(value(ParaLetter::LinkColour)); }
    int GetLinkSize() const { return static_cast<int>(value(ParaLetter::LinkSize)); }
    quint8 GetLinkStyle() const { return static_cast<quint8>(value(ParaLetter::LinkStyle)); }

    void SetColor(quint32 v) { setValue(ParaLetter::Colour, v); }
    void SetFontName(const QByteArray& name);
    void SetSize(int v) { setValue(ParaLetter::Size, v); }
    void SetStyle(quint8 v) { setValue(ParaLetter::Style, v); }
    void SetVertPosition(quint8 v) { setValue(ParaLetter::VertPosition, v); }
    void SetParaOption(quint8 v) { setValue(ParaLetter::Option, v); }
    void SetAlignment(quint8 v) { setValue(ParaLetter::Alignment, v); }
    void SetNumbering(quint8 v) { setValue(ParaLetter::Numbering, v); }
    void SetUnit(quint8 v) { setValue(ParaLetter::Unit, v); }
    void SetLineHeight(int v) { setValue(ParaLetter::LineHeight, v); }
    void SetFirstIndent(int v) { setValue(ParaLetter::FirstIndent, v); }
    void SetLeftMargin(int v) { setValue(ParaLetter::LeftMargin, v); }
    void SetRightMargin(int v) { setValue(ParaLetter::RightMargin, v); }
    void SetSpaceAbove(int v) { setValue(ParaLetter::SpaceAbove, v); }
    void SetSpaceBelow(int v) { setValue(ParaLetter::SpaceBelow, v); }
    void SetLinkColor(quint32 v) { setValue(ParaLetter::LinkColour, v); }
    void SetLinkSize(int v) { setValue(ParaLetter::LinkSize, v); }
    void SetLinkStyle(quint8 v) { setValue(ParaLetter::LinkStyle, v); }

    // The six lengths (L, I, l, r, t, b) shown in the paragraph's unit, and set from it
    // (converted to the nearest pixel).
    static bool isLength(ParaLetter letter);
    double lengthInUnit(ParaLetter letter) const;
    void setLengthInUnit(ParaLetter letter, double value);

    // The paragraph's working run font (owned).
    TAEHFontStyle& FontStyle() { return font_; }
    const TAEHFontStyle& FontStyle() const { return font_; }

    // Base, every property, then the font style from the source.
    void Assign(const TAEHParaStyle& source);
    // Base and the five font properties; the font style from the source too.
    void Assign(const TAEHFontStyle& source);
    // The font properties, and the font style from the font.
    void Assign(const engine::TMyFont& font);
    void AssignTo(engine::TMyFont& font) const;

    // The paragraph font (c, F, s, y, p of the paragraph) as measuring needs it.
    FontSpec fontSpec() const;

    // Same base, flags and effective values (the working font is not compared).
    bool operator==(const TAEHParaStyle& other) const;

private:
    const StyleObject* base_ = nullptr;
    quint32 flags_ = 0;
    // The overrides, each in 32 bits (colours as their bits, integers as 32-bit values):
    // small enough to be cleared without a string instruction for every paragraph made.
    std::array<quint32, ParaLetterCount> values_{};
    StyleNameBytes fontName_;
    TAEHFontStyle font_;
};

// Stored font names decode from Windows-1252 for measuring and drawing.
FontSpec MakeFontSpec(const QByteArray& name, int size, quint8 style);

}  // namespace render
