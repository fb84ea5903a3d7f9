#pragma once
// Publishing a program's top-level windows, so that other programs can find them by
// caption, see how they are shown and ask them to restore, raise or change their show
// state (windows.h).
//
// Once a window is published, an event filter keeps its entry current: caption, show
// state, visibility, icon and activation follow the widget by themselves, and the entry
// goes when the widget is destroyed. The first published window also starts the
// program's request server (a DDE server on requestService(pid), topic "windows"),
// which answers on the program's event loop: a program whose loop is blocked does not
// answer, and other programs see it as hung. Call these on the thread of the widgets.

#include "platform/desktop/window_entry.h"

#include <QString>

class QWidget;

namespace platform::desktop {

struct WindowAttributes {
    QString className;  // empty: the widget's class name
};

// Publishes a top-level widget (again: answers its handle). Its owner is the published
// window of its parent widget, if any; a Qt::Tool window is a tool window.
quint32 publishWindow(QWidget* window, const WindowAttributes& attributes = {});
void unpublishWindow(QWidget* window);
// The handle of a published widget, or 0.
quint32 publishedHandle(const QWidget* window);

}  // namespace platform::desktop
