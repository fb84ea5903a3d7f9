#pragma once
// Popup menus and toolbars are data: the rows of the Menus table named by MenuName in
// the order of Volgorde. BuildPopupMenu fills a popup model (and paints the side bar
// into the owner's picture box "picSideBar"), BuildToolbar fills a toolbar docked in a
// host widget, and UpdateActionAvailability greys or removes the document actions of the
// main menu that the current contact and company cannot support.

#include <QString>

class QToolBar;
class QWidget;

namespace addin::records {
class Company;
class Duruduz;
}  // namespace addin::records

namespace addin {

class PopupMenu;
using records::Company;
using records::Duruduz;

void BuildPopupMenu(PopupMenu& popup, QWidget* owner, const QString& menuName, bool showSideBar,
                    bool blankSideBarCaption);
// The side-bar choices of the windows that build menus by name.
void BuildPopupMenu(PopupMenu& popup, QWidget* owner, const QString& menuName);

// Fills the toolbar and docks it in `host` as "Toolbar1" (host may be null: not docked).
void BuildToolbar(const QString& toolbarName, QToolBar* toolbar, QWidget* host);

void UpdateActionAvailability(const Duruduz& contact, const Company& company, PopupMenu& popup,
                              bool greyInsteadOfRemove);

// Registers the builders with SetupForm: a window's popup slots are PopupMenus, its
// toolbar the QToolBar named "Toolbar1" (made when missing), docked in its widget
// "picToolbar" when it has one.
void registerMenuBuilders();

}  // namespace addin
