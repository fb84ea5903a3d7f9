#pragma once
// Routines every add-in window uses: focus colours, dressing by tag, the closing
// animation and folder browsing.
//
// Windows and controls carry their design-time tag in the dynamic property "Tag";
// members of a control array share one object name and carry their index in "Index".

#include <QPoint>
#include <QString>
#include <array>
#include <functional>

class QObject;
class QWidget;

namespace addin {

// The screen point under the word processor's menu-bar button with this tag, where a
// list opened by it drops down; a null point when the word processor does not show it.
QPoint ButtonDropPoint(const QString& tag);

// Text and background of a text box or list box: the edit pair while it has the focus,
// the normal pair otherwise. FieldGotFocus also selects the whole text where there is
// one.
void FieldGotFocus(QWidget* control);
void FieldLostFocus(QWidget* control);
// Whether the control takes the field colours (text boxes, lists, combo boxes).
bool IsFieldControl(const QWidget* control);

// Popup menus and toolbars are built from the Menus table by the menu builder, which
// registers itself here; without one, SetupForm leaves them empty.
struct MenuBuilder {
    std::function<void(QObject* popup, QWidget* window, const QString& menuName)> buildPopupMenu;
    std::function<void(const QString& toolbarName, QWidget* window)> buildToolbar;
};
void setMenuBuilder(MenuBuilder builder);

using PopupSlots = std::array<QObject*, 10>;
// Dresses the window by its tag: icon, caption, popup menus, toolbar, the captions of
// controls tagged "LBL..." and the normal colours of every text and list box.
void SetupForm(QWidget* window, const PopupSlots& popups = {});

// Fades the window out in 360 ms and hides it when the Animation setting is "Yes".
void AnimateClose(QWidget* window);

// Lets the user choose a folder; "" when nothing was chosen or the choice is refused.
QString BrowseForFolder(bool noOwner, const QString& caption, const QString& prompt, QWidget* window);

}  // namespace addin
