/*
 * Cuts a strip into square pictures and holds two shared lists, each loaded at its first call,
 * since a QPixmap needs a running QGuiApplication.
 */
#include "addin/core/menus/image_list.h"

namespace addin {

ImageList::ImageList(const QPixmap& strip) {
    const int size = strip.height();
    // Size 0 would never advance. A 40 x 16 strip yields two pictures and drops the last 8
    // columns.
    for (int x = 0; size > 0 && x + size <= strip.width(); x += size) {
        images_.push_back(strip.copy(x, 0, size, size));
    }
}

QPixmap ImageList::image(int index) const {
    return index >= 0 && index < count() ? images_[size_t(index)] : QPixmap();
}

const ImageList& menuImageList() {
    static const ImageList list(QPixmap(":/duruduz/pictures/menu_images.png"));
    return list;
}

const ImageList& toolbarStrip() {
    static const ImageList list(QPixmap(":/duruduz/pictures/toolbar109.png"));
    return list;
}

}  // namespace addin
