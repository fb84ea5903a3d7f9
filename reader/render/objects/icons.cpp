/*
 * Chooses an icon name and width from an object's kind and sub-kind, decodes the matching GIF
 * resource and paints it in a small panel. ApplyObject stores the choice, and that choice then
 * steers size, registration with the page, link handling and painting. Decoded images are shared
 * by all callers through a cache keyed by name.
 */
#include "reader/render/objects/icons.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/picture/picture.h"

#include <QFile>
#include <QHash>
#include <QPainter>

namespace resources::icons {
int anchor();
}

namespace render {

QImage IconImage(const QString& name) {
    static QHash<QString, QImage> decoded;
    if (const auto it = decoded.constFind(name); it != decoded.constEnd()) {
        return *it;
    }
    resources::icons::anchor();
    QImage image;
    QFile file(QStringLiteral(":/reader/icons/") + name + QStringLiteral(".gif"));
    if (file.open(QIODevice::ReadOnly)) {
        engine::TAEHpicture picture;
        if (picture.LoadFromData(file.readAll(), name + QStringLiteral(".gif"))) {
            image = picture.Image();
        }
    }
    // Failures are cached too: a name that cannot be opened or decoded stores a null image, so
    // later calls return that without trying the file again.
    decoded.insert(name, image);
    return image;
}

// Kinds are tested one after another and unmatched pairs fall to the last line. Kind 11 with
// sub-kind 27 gives "par" at width 90, while kind 21 with sub-kind 10 gives an empty name at width
// 18.
IconChoice ChooseIcon(int kind, int subkind) {
    if (kind == 23) {
        return {QStringLiteral("iniziof"), 18};
    }
    if (kind == 20 && subkind == 5) {
        return {QStringLiteral("hidden"), 18};
    }
    if (kind == 21) {
        if (subkind == 11) {
            return {QStringLiteral("dinlist"), 18};
        }
        if (subkind == 12) {
            return {QStringLiteral("dinhtml"), 18};
        }
    }
    if (kind == 11) {
        switch (subkind) {
            case 10: return {QStringLiteral("notepad"), 18};
            case 11: return {QStringLiteral("html"), 18};
            case 12: return {QStringLiteral("binary"), 18};
            // The two trailing values are startupLink and anchor; these two entries are the ones
            // that set them.
            case 13: return {QStringLiteral("lancia"), 18, true, false};
            case 14: return {QStringLiteral("ancora"), 18, false, true};
            case 15: return {QStringLiteral("triang"), 18};
            case 21: return {QStringLiteral("imagelk"), 36};
            case 22: return {QStringLiteral("fogliolk"), 36};
            case 23: return {QStringLiteral("foglio"), 36};
            case 24: return {QStringLiteral("fond"), 36};
            case 25: return {QStringLiteral("xcoord"), 36};
            case 26: return {QStringLiteral("ycoord"), 36};
            case 27: return {QStringLiteral("par"), 90};
            case 28: return {QStringLiteral("fond"), 90};
            default: break;
        }
    }
    return {QString(), 18};
}

TMyyBelPanel::TMyyBelPanel(QWidget* parent) : TMyyVisual(parent) {
    resize(18, 18);
}

void TMyyBelPanel::RefreshObject() {
    ApplyObject();
}

void TMyyBelPanel::ApplyObject() {
    if (!object_) {
        return;
    }
    choice_ = ChooseIcon(object_->Kind(), object_->Subtype());
    resize(choice_.width, 18);
    setToolTip(StoredText(object_->GetTitle()));
    // Start-up links and anchors register with their page whether or not they paint.
    if (!registered_) {
        if (ObjectPage* page = Page()) {
            if (choice_.startupLink) {
                page->RegisterStartupLink(this);
                registered_ = true;
            } else if (choice_.anchor) {
                page->RegisterAnchor(this);
                registered_ = true;
            }
        }
    }
    update();
}

// Refuses the active state for "triang", and for anchors while the frame set shows them, before
// asking the base class. The cast is needed because Host() is not a const method.
bool TMyyBelPanel::ActiveState(bool wanted) const {
    if (choice_.name == QStringLiteral("triang")) {
        return false;
    }
    if (choice_.anchor) {
        auto* host = const_cast<TMyyBelPanel*>(this)->Host();
        if (host && host->ShowsAnchors()) {
            return false;
        }
    }
    return TMyyVisual::ActiveState(wanted);
}

// Replaces the base handling: a click does something only for an anchor in read-only mode with a
// frame set, which then gets the panel's own object to follow.
void TMyyBelPanel::LinkClicked() {
    ObjectFrameSet* host = Host();
    if (choice_.anchor && ReadOnly() && host) {
        host->FollowLink(this, object_);
    }
}

bool TMyyBelPanel::Paints() {
    if (!ReadOnly()) {
        return true;
    }
    if (choice_.name == QStringLiteral("triang")) {
        return true;
    }
    ObjectFrameSet* host = Host();
    return choice_.anchor && host && host->ShowsAnchors();
}

void TMyyBelPanel::paintEvent(QPaintEvent*) {
    if (!Paints()) {
        return;
    }
    QPainter painter(this);
    if (choice_.name.isEmpty()) {
        painter.setPen(Qt::black);
        painter.setBrush(palette().color(QPalette::Window));
        // An outline drawn with a one-pixel pen covers one pixel more than the rectangle's size,
        // so the rectangle is reduced by one to keep the right and bottom edges inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }
    painter.drawImage(0, 0, IconImage(choice_.name));
    // Only the 90-pixel choices pass this test. The first 18 pixels keep the picture and the other
    // 72 are painted white for the label, whose text is the tooltip set in ApplyObject.
    if (width() > 36) {
        // Wide icons name what they stand for beside the picture.
        painter.fillRect(QRect(18, 0, width() - 18, height()), Qt::white);
        painter.setPen(Qt::blue);
        painter.drawLine(18, 0, width() - 1, 0);
        QFont font = painter.font();
        font.setPointSize(8);
        painter.setFont(font);
        painter.setPen(Qt::black);
        // The text area begins at y = 1, below the blue line drawn along the top edge.
        painter.drawText(QRect(18, 1, width() - 18, height() - 1), Qt::AlignLeft | Qt::AlignVCenter,
                         QStringLiteral(": ") + toolTip());
    }
}

}  // namespace render
