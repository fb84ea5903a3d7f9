#pragma once
// ColorDialog: the colour dialog of the settings window. Colours are stored colours,
// 0x00BBGGRR. Each instance keeps its own 16 custom colours for its whole life, first
// filled with the desktop's colours of display elements 0 to 15.

#include <QtGlobal>
#include <array>

namespace addin {

class ColorDialog {
public:
    // Flag bits of a run.
    static constexpr qint32 kInitialColour = 0x1;
    static constexpr qint32 kFullOpen = 0x2;
    static constexpr qint32 kPreventFullOpen = 0x4;
    static constexpr qint32 kSolidColours = 0x80;
    static constexpr qint32 kAnyColour = 0x100;

    qint32 APIReturn() const { return apiReturn_; }
    qint32 ExtendedError() const { return extendedError_; }
    // Shows the dialog preset to `colour`. True when a colour was chosen, which is then in
    // `colour`; otherwise false and `colour` is -1. The owner is not used by the dialog.
    bool VBChooseColor(qint32& colour, bool anyColour, bool fullOpen, bool preventFullOpen, qint32 owner = 0);
    // Custom colour 0 to 15; -1 for any other index.
    qint32 CustomColor(int index);
    // Other indexes are ignored.
    void setCustomColor(int index, qint32 colour);

    // The flags of the last run.
    qint32 lastFlags() const { return lastFlags_; }

private:
    void fillCustomColours();

    std::array<qint32, 16> custom_{};
    bool filled_ = false;
    qint32 apiReturn_ = 0;
    qint32 extendedError_ = 0;
    qint32 lastFlags_ = 0;
};

}  // namespace addin
