/*
 * Runs the colour dialog and keeps an instance's custom colours from one run to the next. Colours
 * are held in stored form, turned into RGBA for the request and turned back from the reply. The
 * methods that use the custom colours fill them first, so callers need no set-up call.
 */
#include "addin/core/dialogs/color_dialog.h"

#include "platform/dialogs/dialogs.h"
#include "platform/sysinfo/colors.h"

namespace addin {
namespace {

quint32 toRgba(qint32 stored) {
    return platform::sysinfo::colorFromStored(quint32(stored)).rgba();
}

qint32 fromRgba(quint32 rgba) {
    return qint32(platform::sysinfo::storedFromColor(QColor::fromRgba(rgba)));
}

}  // namespace

void ColorDialog::fillCustomColours() {
    // A second fill would overwrite colours set by the caller or the user.
    if (filled_) return;
    for (int i = 0; i < 16; ++i) {
        custom_[size_t(i)] = qint32(platform::sysinfo::storedFromColor(platform::sysinfo::systemColor(i)));
    }
    filled_ = true;
}

qint32 ColorDialog::CustomColor(int index) {
    if (index < 0 || index > 15) return -1;
    fillCustomColours();
    return custom_[size_t(index)];
}

void ColorDialog::setCustomColor(int index, qint32 colour) {
    if (index < 0 || index > 15) return;
    // Filled before the write; otherwise the first later use would replace this colour.
    fillCustomColours();
    custom_[size_t(index)] = colour;
}

bool ColorDialog::VBChooseColor(qint32& colour, bool anyColour, bool fullOpen, bool preventFullOpen, qint32) {
    fillCustomColours();
    // Any colour with fullOpen gives 0x1 + 0x100 + 0x2 = 0x103.
    qint32 flags = kInitialColour | (anyColour ? kAnyColour : kSolidColours);
    if (fullOpen) flags |= kFullOpen;
    if (preventFullOpen) flags |= kPreventFullOpen;
    lastFlags_ = flags;

    platform::dialogs::Request request;
    request.kind = platform::dialogs::Kind::Colour;
    request.colour = toRgba(colour);
    for (qint32 custom : custom_) request.customColours.append(toRgba(custom));
    const platform::dialogs::Reply reply = platform::dialogs::ask(request);
    // The user's own custom colours stay for the next run, chosen or not.
    for (qsizetype i = 0; i < reply.customColours.size() && i < 16; ++i) {
        // A reply with fewer than 16 colours leaves the remaining slots as they were.
        custom_[size_t(i)] = fromRgba(reply.customColours[i]);
    }
    apiReturn_ = reply.button == platform::dialogs::Button::Ok ? 1 : 0;
    if (apiReturn_ == 1) {
        colour = fromRgba(reply.colour);
        return true;
    }
    colour = -1;
    return false;
}

}  // namespace addin
