/*
 * Dresses the add-in's windows from a table keyed by their tag, switches fields between two colour
 * pairs, fades windows out, asks for folders and works out where a list drops down. SetupForm is
 * the centre: it looks up the window's row, hands the menu names to the registered builder, sets
 * captions by control name and then walks the child objects for colours and label tags. Colours
 * and the animation switch are read from modRegistry() at each call, so a changed setting takes
 * effect from the next call on. A builder registered after SetupForm has run changes nothing in
 * the windows already dressed.
 */
#include "addin/core/ui/window_routines.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/colors.h"
#include "addin/core/ui/messages.h"
#include "addin/core/ui/strings.h"
#include "platform/dialogs/dialogs.h"
#include "platform/wordproc/application.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPropertyAnimation>
#include <QTextEdit>
#include <QWidget>

namespace addin {
namespace {

// A static inside a function is built on first use, so registering a builder does not depend on
// the order in which source files initialise their globals.
MenuBuilder& menuBuilder() {
    static MenuBuilder builder;
    return builder;
}

void setColours(QWidget* control, qint32 fore, qint32 back) {
    QPalette palette = control->palette();
    // The disabled group is left out, so a disabled control keeps the greyed look of its own
    // palette.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        palette.setColor(group, QPalette::Text, colorFromStored(fore));
        palette.setColor(group, QPalette::Base, colorFromStored(back));
    }
    control->setPalette(palette);
}

// Qt has no common caption property, so the first class that fits decides which setter is used. An
// object of another class is left as it is.
void setCaption(QObject* object, const QString& caption) {
    if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(caption);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(caption);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(caption);
    } else if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(caption);
    } else if (auto* line = qobject_cast<QLineEdit*>(object)) {
        line->setText(caption);
    } else if (auto* text = qobject_cast<QTextEdit*>(object)) {
        text->setPlainText(caption);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
        plain->setPlainText(caption);
    }
}

// The member of a control array (or a single control when index is negative).
QObject* control(QWidget* window, const QString& name, int index = -1) {
    const QList<QObject*> found = window->findChildren<QObject*>(name);
    for (QObject* object : found) {
        // A missing Index property reads as 0, so a control without one also answers to index 0.
        if (index < 0 || object->property("Index").toInt() == index) {
            return object;
        }
    }
    return nullptr;
}

// A control the window does not have is skipped without an error.
void setControlCaption(QWidget* window, const QString& name, const QString& caption, int index = -1) {
    if (QObject* object = control(window, name, index)) {
        setCaption(object, caption);
    }
}

struct Dressing {
    const char* tag;
    int captionId;  // 0: caption unchanged
    const char* toolbar;
    // The position of a name is also the index of the slot in PopupSlots that receives the menu.
    // Places not filled in are null and are skipped.
    std::array<const char*, 10> popups;
};

// Tags are compared with case, and SetupForm stops at the first match, so a second row with the
// same tag would never be used.
const Dressing kDressings[] = {
    {"HOOFDMENU", 0, nullptr, {"MainMenu"}},
    {"HISTORYTOTAL", 227, "HistoryTotalToolBar", {"HistoryTotalMenu"}},
    {"MAILPREFS", 264, nullptr, {}},
    {"EMAILDATA", 252, "EmailToolBar", {}},
    {"START",
     0,
     "DataToolBar",
     {"ContactsMenu", "CompaniesMenu", "CompanyContactsMenu", "MailingMenu", "MailingContactsMenu", "TemplateMenu",
      "ContactsMailingMenu", "ListsMenu", "OptionsMenu", "HelpMenu"}},
    {"EDITCOMPANY", 108, "EditCompanyToolBar", {}},
    {"EDITCONTACT", 214, "EditContactToolBar", {}},
    {"EDITMAILING", 122, "EditMailingToolBar", {}},
    {"EDITTEMPLATE", 127, "EditTemplateToolBar", {}},
    {"EDITREGISTRY", 165, nullptr, {}},
    {"SUPERUSER", 322, nullptr, {}},
    {"CHOOSETEMPLATEINWORD", 177, nullptr, {}},
    {"HISTORY", 227, "HistoryToolBar", {}},
    {"LOGGING", 0, "LoggingToolBar", {}},
    {"DATAMAINTENANCE", 408, "DataMaintenanceToolBar", {"CompleteBackupMenu"}},
    {"CLEANUP", 297, "CleanupToolBar", {}},
    {"UNDELETE", 422, "UndeleteToolBar", {}},
};

// Sets captions on controls that are found by object name rather than by an LBL tag of their own.
void furtherCaptions(QWidget* window, const QString& tag) {
    if (tag == "EDITMAILING") {
        setControlCaption(window, "txt_Subject", LoadResString(248));
        setControlCaption(window, "txt_Body", LoadResString(249));
    } else if (tag == "SUPERUSER") {
        setControlCaption(window, "mnuToggleSuperuser", LoadResString(440));
    } else if (tag == "DATAMAINTENANCE") {
        // Boxes 1 to 9 take strings 369 to 377.
        for (int index = 1; index <= 9; ++index) {
            setControlCaption(window, "Check1", LoadResString(369 + index - 1), index);
        }
        setControlCaption(window, "Check1", LoadResString(406), 10);
        setControlCaption(window, "frm_Location", "[ " + LoadResString(391) + " ]");
    } else if (tag == "CLEANUP") {
        for (int index = 0; index <= 5; ++index) {
            setControlCaption(window, "Check1", LoadResString(411 + index), index);
        }
        setControlCaption(window, "Check1", LoadResString(415), 6);
        // Boxes 0 to 5 use 411 to 416 and box 6 takes no new number, so the offset drops to 410
        // and boxes 7 to 9 go on with 417 to 419.
        for (int index = 7; index <= 9; ++index) {
            setControlCaption(window, "Check1", LoadResString(410 + index), index);
        }
    }
}

}  // namespace

void FieldGotFocus(QWidget* control) {
    if (!control) {
        return;
    }
    setColours(control, modRegistry().EditForeColor, modRegistry().EditBackColor);
    if (auto* line = qobject_cast<QLineEdit*>(control)) {
        // With everything selected, the first key typed replaces the old text.
        line->setSelection(0, int(line->text().size()));
    } else if (auto* text = qobject_cast<QTextEdit*>(control)) {
        text->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
        plain->selectAll();
    }
}

// A null pointer gives false, because qobject_cast passes null through. The item view test also
// covers trees and tables.
bool IsFieldControl(const QWidget* w) {
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
           qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
           qobject_cast<const QComboBox*>(w);
}

// SetupForm calls this too, to give fields their resting colours before they have ever had the
// focus.
void FieldLostFocus(QWidget* control) {
    if (control) {
        setColours(control, modRegistry().NormalForeColor, modRegistry().NormalBackColor);
    }
}

// Replaces the builder as a whole; an empty MenuBuilder switches menu building off again.
void setMenuBuilder(MenuBuilder builder) {
    menuBuilder() = std::move(builder);
}

void SetupForm(QWidget* window, const PopupSlots& popups) {
    if (!window) {
        return;
    }
    window->setWindowIcon(QIcon(":/duruduz/pictures/icon101.png"));
    const QString tag = window->property("Tag").toString();
    for (const Dressing& dressing : kDressings) {
        if (tag != dressing.tag) {
            continue;
        }
        if (dressing.captionId > 0) {
            window->setWindowTitle(LoadResString(dressing.captionId));
        }
        for (size_t i = 0; i < dressing.popups.size(); ++i) {
            // Calling an empty std::function throws, so the builder is tested along with the menu
            // name and the slot.
            if (dressing.popups[i] && popups[i] && menuBuilder().buildPopupMenu) {
                menuBuilder().buildPopupMenu(popups[i], window, dressing.popups[i]);
            }
        }
        if (dressing.toolbar && menuBuilder().buildToolbar) {
            menuBuilder().buildToolbar(dressing.toolbar, window);
        }
        furtherCaptions(window, tag);
        break;
    }
    // Also runs when no row matched the tag. The search covers all levels and plain objects as
    // well as widgets, so a tagged QAction gets its caption too. It comes after the captions set
    // by name, so an LBL tag on the same control wins.
    for (QObject* object : window->findChildren<QObject*>()) {
        auto* widget = qobject_cast<QWidget*>(object);
        if (widget && IsFieldControl(widget)) {
            FieldLostFocus(widget);
        }
        const QString controlTag = object->property("Tag").toString();
        if (controlTag.startsWith("LBL")) {
            // LBL_308 gives 308. If the last three characters are no number, toInt() returns 0 and
            // the designed caption stays.
            const int id = controlTag.right(3).toInt();
            if (id > 0) {
                setCaption(object, LoadResString(id));
            }
        }
    }
}

void AnimateClose(QWidget* window) {
    if (!window || modRegistry().AnimationOn != "Yes") {
        return;
    }
    QPropertyAnimation fade(window, "windowOpacity");
    fade.setDuration(360);
    fade.setStartValue(1.0);
    fade.setEndValue(0.0);
    QEventLoop loop;
    // Connected before the start, so that the end of the fade cannot be missed and leave the loop
    // running.
    QObject::connect(&fade, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
    fade.start();
    // The nested loop keeps the animation and painting going, while mouse and keyboard events wait
    // until the window is hidden.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    window->hide();
    // Restored only after hiding: earlier, the window would flash up again; without it, the next
    // show would be fully transparent.
    window->setWindowOpacity(1.0);
}

QString BrowseForFolder(bool noOwner, const QString& caption, const QString& prompt, QWidget* window) {
    // A given caption wins over the window's title. Without a window an empty caption stays empty.
    const QString title = caption.isEmpty() && window ? window->windowTitle() : caption;
    const std::optional<QString> chosen = platform::dialogs::promptFolder(title, prompt);
    if (!chosen) {
        return {};
    }
    // The case of the drive letter does not matter. To the caller a refusal looks like a cancelled
    // prompt, as both give an empty string.
    if (chosen->compare("A:\\", Qt::CaseInsensitive) == 0) {
        ShowTimedMessage(1000, 403, 0, 0, 0, {});
        return {};
    }
    return *chosen;
}

QPoint ButtonDropPoint(const QString& tag) {
    platform::wordproc::Application* app = publieken().WordApp.data();
    platform::wordproc::CommandBar* bar = app ? app->menuBar() : nullptr;
    platform::wordproc::CommandBarButton* button = bar ? bar->findControl(tag) : nullptr;
    const QRect place = button ? bar->screenRect(*button) : QRect();
    // QRect::bottom() is the last row inside the rectangle, so 1 is added: a button at top 10 with
    // height 20 has bottom 29, and the list starts at 30.
    return place.isEmpty() ? QPoint() : QPoint(place.left(), place.bottom() + 1);
}

}  // namespace addin
