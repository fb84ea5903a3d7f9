/*
 * Turns rows of the Menus table into popup items and toolbar buttons, and fits the popup to the
 * current contact and company. Both builders read through the one recordset kept in publieken(),
 * so a loop over it must end before another query is opened there. A row's Tag normally becomes
 * the key of its item, and UpdateActionAvailability later finds the items by that key.
 * registerMenuBuilders passes the builders on as callbacks.
 */
#include "addin/core/menus/menus.h"

#include "addin/core/menus/image_list.h"
#include "addin/core/menus/logo.h"
#include "addin/core/menus/popup_menu.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"
#include "platform/ado/ado.h"
#include "platform/dialogs/dialogs.h"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QToolBar>
#include <QToolButton>
#include <QPointer>
#include <QTimer>

namespace addin {
namespace {

// Stored colours keep red in the low byte: 33023 is 0x0080FF, so red 255, green 128 and blue 0.
constexpr qint32 kSideBarStart = 33023;   // orange
constexpr qint32 kSideBarEnd = 16711935;  // magenta
constexpr int kSideBarIcon = 18;

// Runs the query into the shared recordset, which is made at first use. The reference stays
// usable, but the next call replaces the rows behind it.
platform::ado::Recordset& openShared(const QString& sql) {
    Publieken& pub = publieken();
    if (!pub.SharedRecordset) pub.SharedRecordset = std::make_shared<platform::ado::Recordset>();
    *pub.SharedRecordset = pub.AdoConnection->execute(sql);
    return *pub.SharedRecordset;
}

// Returns the new item's index, which the caller may keep as the parent for the rows that follow.
int addFullItem(PopupMenu& popup, const QString& caption, int parent, int picture, const QString& key, bool sideBar) {
    const int index = popup.add(caption, parent, picture, key);
    if (sideBar) popup.setSideBar(index, true);
    return index;
}

// Greying keeps an item's index, while removing shifts the items after it. Callers therefore pass
// keys, and the index is looked up afresh each time.
void makeUnavailable(PopupMenu& popup, const QString& key, bool grey) {
    const int index = popup.find(key);
    if (index == 0) return;  // removed before, or never there
    if (grey) {
        popup.setEnabled(index, false);
    } else {
        popup.remove(index);
    }
}

// Shows an address or number beside the caption. A menu without the key is left as it is, so
// callers need not check first.
void enableWithText(PopupMenu& popup, const QString& key, const QString& text) {
    const int index = popup.find(key);
    if (index == 0) return;
    popup.setEnabled(index, true);
    popup.setText(index, text);
}

}  // namespace

// Appends the menu's rows to the popup, which is not emptied here, and then paints the side bar if
// it is wanted and the owner has a label for it.
void BuildPopupMenu(PopupMenu& popup, QWidget* owner, const QString& menuName, bool showSideBar,
                    bool blankSideBarCaption) {
    popup.ownerDrawn = true;
    popup.setOwner(owner);
    popup.setImages(&menuImageList());
    popup.drawStyle = 1;

    platform::ado::Recordset& rows =
        openShared("Select * from Menus where MenuName = '" + menuName + "' order by Volgorde");
    // Only a menu without rows is reported. If its rows are all reserved for superusers, another
    // user gets no items and no message.
    if (rows.eof()) {
        rows.close();
        platform::dialogs::information(messageTitle(),
                                       "Menu: " + menuName + " not present, please warn system mananger!");
        return;
    }
    const bool templateFields = menuName.left(14) == QLatin1String("TemplateFields");
    const bool superuser = publieken().IsSuperuser;
    // Index of the item that type 1 rows go under. While it is 0, such a row becomes a top-level
    // item itself.
    int currentParent = 0;
    for (; !rows.eof(); rows.moveNext()) {
        // A skipped row does not change currentParent, so rows meant to go under it need the
        // superuser mark too.
        if (rows["Superuser_only"].toBool() && !superuser) continue;
        const int resource = rows["intResource"].toInt();
        const QString literal = rows["strResource"].toString();
        const int picture = rows["PictureIndex"].toInt();
        const QString key = rows["Tag"].toString();
        const bool sideBar = rows["SideBar"].toBool();
        // Types 0 and 2 start a top-level item and make it the current parent; type 1 goes under
        // that parent. In an empty popup, rows of types 0, 1, 1, 0 become items 1 to 4 with
        // parents 0, 1, 1, 0.
        switch (rows["MenuType"].toInt()) {
            case 0:
                if (resource == 0) {
                    currentParent = addFullItem(popup, literal, 0, picture, key, sideBar);
                } else if (templateFields) {
                    // Here the loaded text is also the key, so a click reports the text itself and
                    // the row's Tag is not used.
                    const QString text = LoadResString(resource);
                    currentParent = addFullItem(popup, text, 0, picture, text, sideBar);
                } else {
                    currentParent = addFullItem(popup, LoadResString(resource), 0, picture, key, sideBar);
                }
                break;
            case 1: {
                // The literal comes first, with a space between: "1." and a resource text "Name"
                // give "1. Name". Type 2 below trims the literal and joins without a space.
                const QString caption = resource > 0 ? literal + ' ' + LoadResString(resource) : literal;
                addFullItem(popup, caption, currentParent, picture, key, sideBar);
                break;
            }
            case 2: {
                const QString caption = literal.trimmed() + (resource > 0 ? LoadResString(resource) : QString());
                // Picture -1 stands for no picture, and the empty key means a click carries no
                // Tag.
                currentParent = addFullItem(popup, caption, 0, -1, QString(), sideBar);
                break;
            }
            default:
                break;
        }
    }
    rows.close();

    // The side bar is as high as the top-level items together (none: 0).
    int total = 0;
    // The first item cannot have a parent, because add accepts only a parent that already exists;
    // its level is therefore the top one.
    if (popup.count() > 0) {
        const int topLevel = popup.level(1);
        for (int i = 1; i <= popup.count(); ++i) {
            // Sub-items open in a menu of their own and do not count: two top-level items of 22
            // pixels with three sub-items give 44.
            if (popup.level(i) == topLevel) total += popup.height(i);
        }
    }
    if (!showSideBar || !owner) return;
    auto* bar = owner->findChild<QLabel*>("picSideBar");
    if (!bar) return;
    // The height must be set before drawing, since cLogo takes the picture's size from the label.
    bar->setFixedHeight(total);
    cLogo logo;
    logo.setDrawingObject(bar);
    // With the label set, each changed colour already repaints, still without caption and icon.
    // The Draw at the end brings those in.
    logo.setStartColor(kSideBarStart);
    logo.setEndColor(kSideBarEnd);
    logo.setCaption(blankSideBarCaption ? QStringLiteral("       ") : QStringLiteral("  Carrow & Tessel  "));
    logo.setHImageList(&menuImageList());
    logo.setIconIndex(kSideBarIcon);
    logo.Draw();
}

// The main menu and the menus whose name starts with "TemplateFields" get a side bar; for
// TemplateFields_3_Menu its caption is blank.
void BuildPopupMenu(PopupMenu& popup, QWidget* owner, const QString& menuName) {
    const bool templateFields = menuName.startsWith(QLatin1String("TemplateFields"));
    const bool showSideBar = menuName == QLatin1String("MainMenu") || templateFields;
    BuildPopupMenu(popup, owner, menuName, showSideBar, menuName == QLatin1String("TemplateFields_3_Menu"));
}

// Adds the rows as actions, MenuType being the button style: 1 is a separator, 2 a button of a
// group, 5 a drop-down button, and other values a plain button.
void BuildToolbar(const QString& toolbarName, QToolBar* toolbar, QWidget* host) {
    if (!toolbar) return;
    toolbar->setIconSize(QSize(kPictureSize, kPictureSize));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    const ImageList& strip = toolbarStrip();

    platform::ado::Recordset& rows =
        openShared("Select * from Menus where MenuName = '" + toolbarName + "' order by volgorde");
    QActionGroup* group = nullptr;
    for (; !rows.eof(); rows.moveNext()) {
        const int style = rows["MenuType"].toInt();
        if (style == 1) {
            toolbar->addSeparator();
            continue;
        }
        const int resource = rows["intResource"].toInt();
        const QString caption = resource != 0 ? LoadResString(resource) : rows["strResource"].toString();
        // ButtonTip counts only for a row without a resource; otherwise the caption doubles as the
        // tip.
        const QString tip = resource != 0 ? caption : rows["ButtonTip"].toString();
        const QString key = rows["Tag"].toString();
        QAction* action = toolbar->addAction(caption);
        action->setToolTip(tip);
        // The key is stored twice: as data for a handler that receives the action, and as the
        // object name for a lookup by name.
        action->setData(key);
        action->setObjectName(key);
        const QPixmap picture = strip.image(rows["PictureIndex"].toInt());
        // An index outside the strip gives a null picture, and the button then shows its text
        // alone.
        if (!picture.isNull()) action->setIcon(QIcon(picture));
        if (style == 2) {
            // All style 2 buttons of the toolbar share one group, even across separators. A
            // QActionGroup is exclusive by default, so pressing one releases the others.
            if (!group) group = new QActionGroup(toolbar);
            action->setCheckable(true);
            group->addAction(action);
        } else if (style == 5) {
            // A drop-down button: its arrow does what the button does, and the window's
            // handler drops its own list down under the button. The menu that Qt opens for
            // the arrow is closed unseen before that.
            auto* arrow = new QMenu(toolbar);
            action->setMenu(arrow);
            // aboutToShow comes before the menu is visible, so closing has to wait for the next
            // turn of the event loop, and the trigger for the turn after that. The timers end with
            // the arrow menu, and the QPointer covers an action deleted in the meantime.
            QObject::connect(arrow, &QMenu::aboutToShow, action, [arrow, action = QPointer<QAction>(action)] {
                QTimer::singleShot(0, arrow, [arrow, action] {
                    arrow->close();
                    QTimer::singleShot(0, arrow, [action] {
                        if (action) action->trigger();
                    });
                });
            });
            if (auto* button = qobject_cast<QToolButton*>(toolbar->widgetForAction(action))) {
                // Splits the button in two: its face triggers the action directly and only the
                // arrow opens the menu.
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
        }
    }
    rows.close();

    // registerMenuBuilders looks the toolbar up by this name, so a later build for the window
    // reuses it.
    toolbar->setObjectName("Toolbar1");
    if (host && toolbar->parentWidget() != host) {
        auto* layout = host->layout();
        if (!layout) {
            layout = new QHBoxLayout(host);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        layout->addWidget(toolbar);
    }

    // The data toolbar starts with a button pressed: the first for an ordinary data set, the
    // second when CurrentUserId is -1. Separators count as positions, since actions() includes
    // them.
    if (toolbarName == QLatin1String("DataToolBar")) {
        const QList<QAction*> buttons = toolbar->actions();
        const int pressed = publieken().CurrentUserId != -1 ? 0 : 1;
        if (pressed < buttons.size()) {
            buttons[pressed]->setCheckable(true);
            buttons[pressed]->setChecked(true);
        }
    }
}

// Handles three cases in turn: neither contact nor company (Id 0 means none), a contact, and a
// company alone. Items that stay usable get the address or number they would use as their text.
void UpdateActionAvailability(const Duruduz& contact, const Company& company, PopupMenu& popup,
                              bool greyInsteadOfRemove) {
    const qint32 contactId = contact.Contact_Id();
    const qint32 companyId = company.lng_Company_Id();
    auto unavailable = [&](const char* key) { makeUnavailable(popup, QString::fromLatin1(key), greyInsteadOfRemove); };
    if (contactId == 0 && companyId == 0) {
        for (const char* key : {"Maak document", "Maak mailing", "Geschiedenis", "Fax", "Email", "EmailAttm"}) {
            unavailable(key);
        }
        return;
    }
    if (!company.blnDocumentHistory()) unavailable("Geschiedenis");
    if (contactId != 0) {
        if (contact.blnValid_Email()) {
            enableWithText(popup, "Email", contact.strEmail());
            enableWithText(popup, "EmailAttm", contact.strEmail());
        } else {
            unavailable("Email");
            unavailable("EmailAttm");
        }
        // Only the exact value "No" rules fax out; an empty setting counts as installed. The
        // contact's own number goes before the company's.
        if (modRegistry().FaxInstalled != QLatin1String("No")) {
            if (contact.blnValid_Fax()) {
                enableWithText(popup, "Fax", contact.strFax());
            } else if (company.blnValid_Fax()) {
                enableWithText(popup, "Fax", company.strFaxNummer());
            } else {
                unavailable("Fax");
            }
        } else {
            unavailable("Fax");
        }
        // This check runs only when items are removed; in a greyed menu the two document actions
        // stay as they were. The query has its own recordset and leaves the shared one alone.
        if (!greyInsteadOfRemove) {
            platform::ado::Recordset companies = publieken().AdoConnection->execute(
                "Select * from Companies where User_Id = " + QString::number(publieken().CurrentUserId) +
                " and not Deleted ");
            const bool none = companies.eof();
            companies.close();
            if (none) {
                unavailable("Maak document");
                unavailable("Maak mailing");
            }
        }
        return;
    }
    // Without a contact no e-mail address is looked for, so both mail actions go.
    unavailable("Email");
    unavailable("EmailAttm");
    if (company.blnValid_Fax()) {
        enableWithText(popup, "Fax", company.strFaxNummer());
    } else {
        unavailable("Fax");
    }
}

void registerMenuBuilders() {
    MenuBuilder builder;
    builder.buildPopupMenu = [](QObject* popup, QWidget* window, const QString& name) {
        // The slot arrives as a plain QObject; one that is not a PopupMenu is ignored.
        if (auto* model = qobject_cast<PopupMenu*>(popup)) BuildPopupMenu(*model, window, name);
    };
    builder.buildToolbar = [](const QString& name, QWidget* window) {
        auto* toolbar = window->findChild<QToolBar*>("Toolbar1");
        if (!toolbar) toolbar = new QToolBar(window);
        BuildToolbar(name, toolbar, window->findChild<QWidget*>("picToolbar"));
    };
    setMenuBuilder(std::move(builder));
}

}  // namespace addin
