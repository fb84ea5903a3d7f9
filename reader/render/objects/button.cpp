/*
 * Shows a page object as a Qt push button with a caption or as a picture painted by the widget
 * itself, and acts on its clicks. ApplyObject chooses between the two from the stored record, and
 * hiding the child button is what tells paintEvent to draw the picture. LinkClicked follows the
 * link and, for subtype 3, goes on to ResetForm. That takes the objects of the surrounding form
 * from FormObjectsOf and has their controls apply their stored state again.
 */
#include "reader/render/objects/button.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/render/objects/picture_paint.h"
#include "reader/render/richtext/aeh_box.h"

#include <QPainter>
#include <QPushButton>

#include <algorithm>
#include <numeric>

namespace render {

namespace L = engine::layout;

TMyyButton::TMyyButton(QWidget* parent) : TMyyVisual(parent), push_(new QPushButton(this)) {
    // Outside read-only and locked mode a click on the child button is ignored here.
    connect(push_, &QPushButton::clicked, this, [this] {
        if (ReadOnly() || Locked()) {
            LinkClicked();
        }
    });
}

void TMyyButton::RefreshObject() {
    ApplyObject();
}

void TMyyButton::ApplyObject() {
    if (!object_) {
        return;
    }
    const engine::TAEHobjectRecord& record = object_->Record();
    const qint32 pictureIndex = record.int32At(L::button::Picture);
    // A negative index, or an object that belongs to no set, leaves image null and so selects the
    // caption form.
    engine::TAEHoggetto* image =
        object_->Set() && pictureIndex >= 0 ? object_->Set()->GetObject(5, pictureIndex) : nullptr;
    picture_ = image ? image->GetPicture() : nullptr;
    const QString caption = StoredText(record.shortString(L::button::Title, L::button::TitleCapacity));
    const bool hasLink = Resolve(record.int32At(L::button::Link)) != nullptr;
    if (!image) {
        const RenderEnvironment sizes = FieldSizes();
        push_->setText(caption);
        push_->setToolTip(toolTip());
        push_->show();
        // Two characters of margin are added, with 70 pixels as the least width. At 7 pixels per
        // character, 5 letters need 49 and get 70, while 12 letters get 98.
        resize(qMax(70, static_cast<int>(caption.size() + 2) * sizes.charWidth), sizes.editHeight);
    } else {
        push_->hide();
        // Sizes the widget again for the width already known, now that picture_ holds the new
        // picture.
        SetAvailableWidth(availableWidth_);
    }
    setCursor(hasLink ? LinkCursor() : QCursor());
    push_->setCursor(cursor());
}

void TMyyButton::SetAvailableWidth(int width) {
    TMyyVisual::SetAvailableWidth(width);
    // Only the picture form depends on the available width; a caption button keeps the size
    // ApplyObject gave it.
    if (!object_ || !picture_) {
        return;
    }
    engine::TAEHobjectRecord& record = object_->Record();
    resize(TakeNaturalSize(record, picture_.get(), L::button::Width, L::button::Height, L::button::NaturalWidth,
                           L::button::NaturalHeight));
}

void TMyyButton::paintEvent(QPaintEvent*) {
    if (push_->isHidden() && picture_) {
        QPainter painter(this);
        PaintStretched(painter, rect(), picture_.get(), FirstFrame(picture_.get()), object_ ? object_->Set() : nullptr);
    }
}

void TMyyButton::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    push_->setGeometry(rect());
}

void TMyyButton::LinkClicked() {
    if (!object_) {
        return;
    }
    if (engine::TAEHoggetto* link = Resolve(object_->Record().int32At(L::button::Link))) {
        FollowLink(link);
    }
    // This does not depend on the link: a subtype 3 button whose link does not resolve still
    // resets its form.
    if (object_->Subtype() == 3) {
        ResetForm();
    }
}

std::vector<engine::TAEHoggetto*> FormObjectsOf(engine::TAEHtesto& text, const engine::TAEHoggetto* button) {
    const auto& embedded = text.EmbeddedObjects();
    const QList<qint64>& marks = text.EmbeddedMarkPositions();
    std::vector<size_t> order(embedded.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts indices, since objects and marks are two lists matched by position. An object without
    // a mark counts as position 0, and the stable sort keeps the stored order among equal
    // positions.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return marks.value(static_cast<qsizetype>(a)) < marks.value(static_cast<qsizetype>(b));
    });
    std::vector<engine::TAEHoggetto*> inOrder;
    for (size_t i : order) {
        inOrder.push_back(embedded[i].get());
    }
    const auto at = std::find(inOrder.begin(), inOrder.end(), button);
    if (at == inOrder.end()) {
        return {};
    }
    auto isFormStart = [](const engine::TAEHoggetto* object) { return object->Kind() == 23; };
    auto first = at;
    // Looks at the object before first, so the form start itself stays out of the result. With
    // start, A, button, B, start, C the range is A, button, B.
    while (first != inOrder.begin() && !isFormStart(*(first - 1))) {
        --first;
    }
    const auto last = std::find_if(at, inOrder.end(), isFormStart);
    return {first, last};
}

void TMyyButton::ResetForm() {
    engine::TAEHtesto* text = HoldingText();
    if (!text || !parentWidget()) {
        return;
    }
    const std::vector<engine::TAEHoggetto*> form = FormObjectsOf(*text, object_);
    // The form's fields may sit in table cells (boxes inside the text's box), and the
    // button itself may: its controls are looked for in the outermost box of the page.
    QWidget* box = parentWidget();
    while (qobject_cast<TAEHbox*>(box->parentWidget())) {
        box = box->parentWidget();
    }
    // findChildren also descends into nested boxes. The button is part of its own form's list and
    // has to be left out, and controls of other forms keep their current input.
    for (TMyyVisual* control : box->findChildren<TMyyVisual*>()) {
        if (control != this && std::find(form.begin(), form.end(), control->Object()) != form.end()) {
            control->ApplyObject();
        }
    }
}

}  // namespace render
