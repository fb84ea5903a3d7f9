#pragma once
// A description of this program's visible widgets for end-to-end tests that drive the
// programs with real input events on a display: where each button, menu item, tab, list
// row and text field is on the screen, found by its object name or text instead of by
// fixed pixels. Other programs read it through the window request server (item
// "widgets"), which answers it only when the program was started with
// TARN_DESKTOP_PROBE=1 in its environment.

#include <QString>

namespace platform::desktop {

inline constexpr const char* kWidgetsItem = "widgets";

// Whether this program answers the "widgets" request (read once).
bool widgetProbeEnabled();

// One line per visible widget, menu or menu-bar item, tab, item-view row and text line in
// sight, and a first line for the application's state; fields separated by tabs (tabs and
// line breaks in texts become blanks):
//   kind  class  objectName  text  x  y  width  height  enabled  window
// kind is "state", "window" (a top-level window), "widget", "action" (a menu or menu-bar
// item), "tab", "item", "line" or "link" (a line of text that a widget paints itself, or
// a link on it, which the widget lists through an invokable method "probeTextLines"
// answering a QVariantList of maps with "kind", "text" and "rect" in the widget's
// coordinates); x and y are global screen coordinates;
// enabled is 1 or 0; window is the caption of the top-level window the entry belongs to.
// The state line's text names the active modal and pop-up widgets
// ("modal=Class:name popup=Class:name").
QString describeWidgets();

}  // namespace platform::desktop
