#pragma once
// The add-in's pictures: the menu window's image list (the pictures the popup rows name,
// and the side bar's icon 18) and the toolbar strip (bitmap 109: 21 pictures of 16 x 16).
// Both are cut from strips drawn for the add-in (resources/pictures). Add-in core keeps
// the menu image list until the menu window takes it over.

#include <QPixmap>
#include <vector>

namespace addin {

class ImageList {
public:
    ImageList() = default;
    // Cuts a strip into square pictures of its height.
    explicit ImageList(const QPixmap& strip);
    int count() const { return int(images_.size()); }
    // A null picture for an index outside the list.
    QPixmap image(int index) const;

private:
    std::vector<QPixmap> images_;
};

// The menu window's image list.
const ImageList& menuImageList();
// Bitmap 109, the toolbar strip.
const ImageList& toolbarStrip();
inline constexpr int kToolbarStripId = 109;
inline constexpr int kPictureSize = 16;

}  // namespace addin
