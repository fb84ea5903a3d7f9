/*
 * Stores a widget's alignment as an int in a dynamic property and reads it back. A null widget, an
 * unset property or a number outside the enum's range reads as alNone.
 */
#include "reader/render/splitter/align.h"

#include <QVariant>

namespace render::splitter {
namespace {
constexpr const char* AlignProperty = "tarnAlign";
}

TAlign AlignOf(const QWidget* control) {
    if (!control) {
        return TAlign::alNone;
    }
    const QVariant value = control->property(AlignProperty);
    const int n = value.isValid() ? value.toInt() : 0;
    return n >= 0 && n <= static_cast<int>(TAlign::alClient) ? static_cast<TAlign>(n) : TAlign::alNone;
}

void SetAlign(QWidget* control, TAlign align) {
    if (control) {
        control->setProperty(AlignProperty, static_cast<int>(align));
    }
}

}  // namespace render::splitter
