/*
 * Keeps button pictures in lists shared by all glyphs of the same size, and builds each button
 * state's picture from a source bitmap holding up to four slices side by side. StateImage creates
 * a picture on first use and remembers its index in the shared list. Changing the bitmap or the
 * slice count calls Invalidate, which frees those slots and lets the cache drop a list that has
 * become empty. The helpers at the end derive the disabled look from the system colours.
 */
#include "reader/widgets/docks/glyphs.h"

#include "platform/sysinfo/colors.h"

#include <QPainter>
#include <algorithm>

namespace widgets::docks {

using platform::sysinfo::DisplayElement;
using platform::sysinfo::systemColor;

namespace {

std::vector<std::shared_ptr<TGlyphList>>& cacheLists() {
    static std::vector<std::shared_ptr<TGlyphList>> lists;
    return lists;
}

// Whether a pixel is background: see-through in a picture with alpha, or of the
// transparent colour (an invalid colour keys nothing).
bool isBackground(QRgb pixel, QColor transparent) {
    return qAlpha(pixel) == 0 || (transparent.isValid() && (pixel & 0xFFFFFFu) == (transparent.rgb() & 0xFFFFFFu));
}

// The slice as an image with alpha: background pixels become see-through.
QImage maskedSlice(const QImage& slice, QColor transparent) {
    // The conversion guarantees one 32-bit QRgb per pixel, which the scan line cast below relies
    // on.
    QImage out = slice.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x)
            if (isBackground(line[x], transparent))
                line[x] = 0;
    }
    return out;
}

}  // namespace

// Stores the top-left part of the image at the list's size and returns its index. An image too
// small in either direction throws, which CreateImage catches. Freed slots are filled first.
int TGlyphList::Add(const QImage& image) {
    if (image.width() < size_.width() || image.height() < size_.height())
        throw std::runtime_error("Invalid image size");
    const QImage stored = image.copy(0, 0, size_.width(), size_.height());
    for (size_t i = 0; i < used_.size(); ++i) {
        if (!used_[i]) {
            used_[i] = true;
            images_[i] = stored;
            return static_cast<int>(i);
        }
    }
    images_.push_back(stored);
    used_.push_back(true);
    return static_cast<int>(images_.size() - 1);
}

// Only marks the slot as free. Removing it would shift the later indexes, which other glyphs still
// hold. An index out of range is ignored.
void TGlyphList::Delete(int index) {
    if (index < 0 || static_cast<size_t>(index) >= used_.size())
        return;
    used_[static_cast<size_t>(index)] = false;
    images_[static_cast<size_t>(index)] = QImage();
}

int TGlyphList::Count() const {
    return static_cast<int>(std::count(used_.begin(), used_.end(), true));
}

std::shared_ptr<TGlyphList> TGlyphCache::GetList(QSize size) {
    for (const auto& list : cacheLists())
        if (list->size() == size)
            return list;
    cacheLists().push_back(std::make_shared<TGlyphList>(size));
    return cacheLists().back();
}

// Drops the list from the cache only when no slot is in use. A glyph that still holds the shared
// pointer keeps the list itself alive.
void TGlyphCache::ReturnList(const std::shared_ptr<TGlyphList>& list) {
    if (!list || list->Count() > 0)
        return;
    auto& lists = cacheLists();
    lists.erase(std::remove(lists.begin(), lists.end(), list), lists.end());
}

int TGlyphCache::ListCount() {
    return static_cast<int>(cacheLists().size());
}

TButtonGlyph::TButtonGlyph() : transparent_(QColor(0x80, 0x80, 0x00)) {}

TButtonGlyph::~TButtonGlyph() {
    Invalidate();
}

// The slots have to be freed before the list is returned, because ReturnList keeps a list that
// still counts pictures. Each index goes back to -1, so StateImage builds the picture anew.
void TButtonGlyph::Invalidate() {
    if (list_) {
        for (int& index : indexes_) {
            if (index >= 0)
                list_->Delete(index);
            index = -1;
        }
        auto list = std::move(list_);
        list_.reset();
        TGlyphCache::ReturnList(list);
    }
}

void TButtonGlyph::SetGlyph(const QImage& bitmap) {
    Invalidate();
    bitmap_ = bitmap;
    if (!bitmap_.isNull()) {
        // A bitmap's own transparent colour is its bottom-left pixel; a picture with
        // alpha that is see-through there keys by its alpha alone.
        transparent_ = bitmap_.pixelColor(0, bitmap_.height() - 1);
        if (bitmap_.hasAlphaChannel() && transparent_.alpha() == 0)
            transparent_ = QColor();
        const int w = bitmap_.width();
        const int h = bitmap_.height();
        // Square slices are assumed: 64 x 16 gives 4 and 80 x 16 would give 5, which is too many
        // and counts as one picture. When the width is not a multiple of the height, the previous
        // count stays.
        if (h > 0 && w % h == 0)
            numGlyphs_ = w / h < 5 ? w / h : 1;
    }
}

void TButtonGlyph::SetNumGlyphs(int value) {
    if (value <= 0)
        return;
    // Counts above 4 are cut to 4, while zero and negative ones are ignored earlier; GlyphSize
    // divides by this number.
    value = std::min(value, 4);
    if (value == numGlyphs_)
        return;
    Invalidate();
    numGlyphs_ = value;
}

QSize TButtonGlyph::GlyphSize() const {
    if (bitmap_.isNull())
        return {0, 0};
    // Whole division leaves spare columns unused: 50 pixels with 4 slices gives 12 each, and the
    // last 2 are dropped.
    return {bitmap_.width() / numGlyphs_, bitmap_.height()};
}

// A failed creation leaves the index at -1, so the caller gets a null image and the next call
// tries again.
QImage TButtonGlyph::StateImage(TButtonState state) {
    const int s = static_cast<int>(state);
    if (indexes_[static_cast<size_t>(s)] < 0)
        indexes_[static_cast<size_t>(s)] = CreateImage(state);
    const int index = indexes_[static_cast<size_t>(s)];
    return index < 0 ? QImage() : list_->Image(index);
}

int TButtonGlyph::CreateImage(TButtonState state) {
    const QSize size = GlyphSize();
    if (size.isEmpty())
        return -1;
    // The list is fetched for the present slice size and kept; both setters invalidate before
    // changing what that size depends on.
    if (!list_)
        list_ = TGlyphCache::GetList(size);
    int slice = static_cast<int>(state);
    if (state == TButtonState::Pressed && numGlyphs_ < 3)
        slice = 0;
    // A state without a slice of its own uses the first one.
    if (slice >= numGlyphs_)
        slice = 0;
    // The slice as far as the bitmap reaches; a short bitmap gives a short slice.
    const QRect sliceRect = QRect(slice * size.width(), 0, size.width(), size.height())
                                .intersected(bitmap_.rect());
    const QImage part = bitmap_.copy(sliceRect);
    QImage image;
    // A disabled slice supplied by the bitmap is only recoloured; otherwise the disabled look is
    // made from the first slice.
    if (state == TButtonState::Disabled)
        image = numGlyphs_ > 1 && slice == 1 ? RecolourDisabledSlice(part, transparent_)
                                             : MakeDisabledGlyph(part, transparent_);
    else
        image = maskedSlice(part, transparent_);
    try {
        return list_->Add(image);
    } catch (const std::runtime_error&) {
        return -1;  // the button is drawn without this glyph
    }
}

// Draws the shape in the shadow colour with a highlight copy one pixel right and down, which looks
// engraved. A single shape pixel at (2, 2) gives shadow there and highlight at (3, 3); where the
// two overlap, shadow wins.
QImage MakeDisabledGlyph(const QImage& slice, QColor transparent) {
    const QRgb highlight = systemColor(DisplayElement::ButtonHighlight).rgba();
    const QRgb shadow = systemColor(DisplayElement::ButtonShadow).rgba();
    const QImage source = slice.convertToFormat(QImage::Format_ARGB32);
    QImage out(slice.size(), QImage::Format_ARGB32);
    out.fill(Qt::transparent);
    auto isShape = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < source.width() && y < source.height() &&
               !isBackground(source.pixel(x, y), transparent);
    };
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x) {
            if (isShape(x, y))
                out.setPixel(x, y, shadow);
            else if (isShape(x - 1, y - 1))
                out.setPixel(x, y, highlight);
        }
    return out;
}

QImage RecolourDisabledSlice(const QImage& slice, QColor transparent) {
    // Masking comes first, so a white or grey that is the transparent colour is already cleared
    // and does not turn into highlight or shadow.
    QImage out = maskedSlice(slice, transparent);
    const QRgb highlight = systemColor(DisplayElement::ButtonHighlight).rgba();
    const QRgb shadow = systemColor(DisplayElement::ButtonShadow).rgba();
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Only exact, opaque white and mid-grey are replaced by the system colours; other
            // shades stay as drawn.
            if (line[x] == 0xFFFFFFFFu)
                line[x] = highlight;
            else if (line[x] == 0xFF808080u)
                line[x] = shadow;
        }
    }
    return out;
}

}  // namespace widgets::docks
