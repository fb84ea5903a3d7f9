#pragma once
// Glyph images of toolbar buttons. A button's bitmap holds one to four slices side by
// side (up, disabled, pressed, down); each state's image is made on first use and kept in
// an image list shared by every button whose glyphs have the same size.

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <array>
#include <memory>
#include <stdexcept>
#include <vector>

namespace widgets::docks {

enum class TButtonState { Up = 0, Disabled = 1, Pressed = 2, Exclusive = 3 };

// An image list of one image size; freed slots are reused before the list grows.
class TGlyphList {
public:
    explicit TGlyphList(QSize size) : size_(size) {}
    QSize size() const { return size_; }
    // Adds an image (its top-left part of the list's size); raises "Invalid image size"
    // for an image smaller than the list's size.
    int Add(const QImage& image);
    void Delete(int index);
    const QImage& Image(int index) const { return images_.at(static_cast<size_t>(index)); }
    int Count() const;  // used slots

private:
    QSize size_;
    std::vector<QImage> images_;
    std::vector<bool> used_;
};

// The lists of all sizes; a list goes when its last image is released.
class TGlyphCache {
public:
    static std::shared_ptr<TGlyphList> GetList(QSize size);
    static void ReturnList(const std::shared_ptr<TGlyphList>& list);
    static int ListCount();
};

// A button's glyph: the bitmap, its slices and the state images made from them.
class TButtonGlyph {
public:
    TButtonGlyph();
    ~TButtonGlyph();
    TButtonGlyph(const TButtonGlyph&) = delete;
    TButtonGlyph& operator=(const TButtonGlyph&) = delete;

    // Setting a bitmap whose width is a multiple of its height sets NumGlyphs to
    // width / height when that is below 5, else to 1.
    void SetGlyph(const QImage& bitmap);
    const QImage& Glyph() const { return bitmap_; }
    int NumGlyphs() const { return numGlyphs_; }
    void SetNumGlyphs(int value);   // cut to 4; 0 or less ignored
    QColor TransparentColor() const { return transparent_; }
    // Size of one slice (0 x 0 without a bitmap).
    QSize GlyphSize() const;

    // The state's image, made when first asked for; a null image when the glyph cannot
    // be made (no bitmap, or a slice smaller than the list's images).
    QImage StateImage(TButtonState state);
    // Drops the made images (after a change of system colours they are made again).
    void Invalidate();

private:
    int CreateImage(TButtonState state);

    QImage bitmap_;
    QColor transparent_;
    int numGlyphs_ = 1;
    std::array<int, 4> indexes_{-1, -1, -1, -1};
    std::shared_ptr<TGlyphList> list_;
};

// The disabled look of a one-slice glyph: its shape embossed in button highlight
// (shifted by one pixel down and right) and button shadow, elsewhere see-through.
QImage MakeDisabledGlyph(const QImage& slice, QColor transparent);
// The disabled look from a drawn disabled slice: white becomes button highlight and grey
// (0x808080) button shadow; the transparent colour becomes see-through.
QImage RecolourDisabledSlice(const QImage& slice, QColor transparent);

}  // namespace widgets::docks
