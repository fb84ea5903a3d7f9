/*
 * Builds the form that the dock tests share and puts the global settings they depend on into a
 * known state. The constructor sets metrics, the activity query and the docks; a test then adds
 * toolbars and calls show() before sending events to the form's window. Docks and toolbars are
 * children of the form, which deletes them.
 */
#pragma once
// A form with the reader's four docks and two toolbars of flat buttons, as the main
// window has them, on fixed frame metrics and an application that counts as active.

#include "reader/widgets/docks/activity.h"
#include "reader/widgets/docks/dock.h"
#include "reader/widgets/docks/toolbar_button.h"

#include <gtest/gtest.h>

#include <QTest>
#include <QWidget>
#include <memory>

namespace widgets::docks::testing {

// Returned by reference so a test can change it; the query reads it on each call and needs no new
// registration.
inline bool& applicationActive() {
    static bool active = true;
    return active;
}

struct DockForm {
    QWidget form;
    TDockArea* top;
    TDockArea* bottom;
    TDockArea* left;
    TDockArea* right;

    DockForm() {
        // The metrics outlive a test, so they start again from their defaults here, or a change
        // made by an earlier test would carry over.
        SystemMetrics::Current() = SystemMetrics{};
        SystemMetrics::Current().frameWidth = 3;
        SystemMetrics::Current().smallCaptionHeight = 15;
        applicationActive() = true;
        SetApplicationActiveQuery([] { return applicationActive(); });
        form.setWindowTitle("Docks");
        top = makeDock("TopDock", TDockPosition::dpTop);
        top->SetBoundLines(blTop);
        bottom = makeDock("BottomDock", TDockPosition::dpBottom);
        left = makeDock("LeftDock", TDockPosition::dpLeft);
        right = makeDock("RightDock", TDockPosition::dpRight);
        form.setGeometry(100, 80, 600, 400);
    }
    ~DockForm() { SetApplicationActiveQuery(nullptr); }

    TDockArea* makeDock(const char* name, TDockPosition position) {
        auto* dock = new TDockArea(&form, position);
        dock->setObjectName(name);
        return dock;
    }

    void show() {
        form.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&form));
    }

    // A toolbar of `buttons` 23 x 22 buttons with a separator after every `group` of them.
    template <typename Bar = TDockToolbar>
    Bar* makeToolbar(const char* name, int buttons, int group = 0) {
        auto* bar = new Bar(&form);
        bar->setObjectName(name);
        bar->SetCaption(name);
        for (int i = 0; i < buttons; ++i) {
            auto* button = new TDockToolbarButton(bar);
            button->setObjectName(QString("%1Button%2").arg(name).arg(i));
            // No separator follows the last button: 6 buttons in groups of 3 get one, after the
            // third. Testing group first avoids a modulo by zero.
            if (group > 0 && (i + 1) % group == 0 && i + 1 < buttons)
                new TDockToolbarSep(bar);
        }
        return bar;
    }
    template <typename Bar = TDockToolbar>
    Bar* dockedToolbar(const char* name, int buttons, TDockArea* dock, int row = 0, int pos = 0) {
        Bar* bar = makeToolbar<Bar>(name, buttons);
        // Row and position are set first, so that docking already finds them.
        bar->SetDockRow(row);
        bar->SetDockPos(pos);
        bar->SetDockedTo(dock);
        bar->show();
        return bar;
    }
};

}  // namespace widgets::docks::testing
