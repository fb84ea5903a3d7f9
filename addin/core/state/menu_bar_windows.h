#pragma once
// The windows behind the add-in's menu-bar buttons, reached without the add-in object
// knowing their classes: the owner of each window sets its opener once at the library's
// start-up, and the buttons' click handlers call through here.
//
//   addin::menuBarWindows().setShowMenu([] { ... show the menu window modally ... });
//   addin::menuBarWindows().setShowTemplateFields([](qint16 x, qint16 y, qint16 which) { ... });
//
// A click that comes before an opener is set does nothing.

#include <QtGlobal>
#include <functional>
#include <utility>

namespace addin {

class MenuBarWindows {
public:
    // Shows the menu window modally; returns when it has closed.
    using ShowMenu = std::function<void()>;
    // Shows the template field editor modally with its top left corner at (x, y) twips
    // and the list of one button: 1 contact fields, 2 company fields, 3 template commands.
    using ShowTemplateFields = std::function<void(qint16 x, qint16 y, qint16 which)>;

    void setShowMenu(ShowMenu opener) { showMenu_ = std::move(opener); }
    void setShowTemplateFields(ShowTemplateFields opener) { showTemplateFields_ = std::move(opener); }

    void showMenu() const {
        if (showMenu_) showMenu_();
    }
    void showTemplateFields(qint16 x, qint16 y, qint16 which) const {
        if (showTemplateFields_ && which >= 1 && which <= 3) showTemplateFields_(x, y, which);
    }

private:
    ShowMenu showMenu_;
    ShowTemplateFields showTemplateFields_;
};

// The one set of openers of the loaded library.
inline MenuBarWindows& menuBarWindows() {
    static MenuBarWindows windows;
    return windows;
}

}  // namespace addin
