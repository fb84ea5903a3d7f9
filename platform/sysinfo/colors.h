#pragma once
// Stored colours as the original platform kept them: 0x00BBGGRR (red in the low byte), or
// 0x80000000 + the number of a display element ("button face" 15, "button shadow" 16, ...)
// for whatever colour the desktop gives that element. Every conversion of a stored colour
// to a QColor goes through here.

#include <QColor>
#include <QtGlobal>

namespace platform::sysinfo {

// Display elements, numbered as stored colours and settings number them.
enum class DisplayElement : int {
    ScrollBar = 0,
    Desktop = 1,
    ActiveCaption = 2,
    InactiveCaption = 3,
    Menu = 4,
    Window = 5,
    WindowFrame = 6,
    MenuText = 7,
    WindowText = 8,
    CaptionText = 9,
    ActiveBorder = 10,
    InactiveBorder = 11,
    AppWorkspace = 12,
    Highlight = 13,
    HighlightText = 14,
    ButtonFace = 15,
    ButtonShadow = 16,
    GrayText = 17,
    ButtonText = 18,
    InactiveCaptionText = 19,
    ButtonHighlight = 20,
    DarkShadow3D = 21,
    Light3D = 22,
    InfoText = 23,
    InfoBackground = 24,
    HotLight = 26,
    GradientActiveCaption = 27,
    GradientInactiveCaption = 28,
    MenuHighlight = 29,
    MenuBar = 30,
};

constexpr quint32 kSystemColorFlag = 0x80000000u;
constexpr int kDisplayElementCount = 31;

// The colour the application's palette gives a display element (the default palette when no
// application runs). An unknown element number (25, below 0, above 30) is black.
QColor systemColor(int element);
inline QColor systemColor(DisplayElement element) {
    return systemColor(static_cast<int>(element));
}

// True for 0x80000000 + element.
constexpr bool isSystemColor(quint32 stored) {
    return (stored & 0xFF000000u) == kSystemColorFlag;
}

// A stored colour as a QColor: 0x00BBGGRR directly (the high byte ignored), a system colour
// through systemColor.
QColor colorFromStored(quint32 stored);
// A QColor as 0x00BBGGRR (alpha dropped).
quint32 storedFromColor(const QColor& color);

}  // namespace platform::sysinfo
