/*
 * Replaces the texts of a window and its named descendants with those of a localisation block.
 * build() lists each component and property for which readText finds a value, and
 * setLocalizationString looks each entry up in the block and writes back the texts that differ.
 * The list is built on first use; the event filter on the owner marks it stale when a child is
 * added and prunes it when one is removed. readText and writeText must agree on which Qt text a
 * property means for each class.
 */
#include "reader/app/localiser.h"

#include "reader/widgets/props_store.h"

#include <QAbstractButton>
#include <QAction>
#include <QChildEvent>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QWidget>
#include <optional>

namespace readerapp {

namespace {

constexpr QChar kSection(0xA7);  // "§"

const QStringList kWindowProperties{QStringLiteral("caption"), QStringLiteral("text"), QStringLiteral("hint")};
const QStringList kComponentProperties{QStringLiteral("caption"), QStringLiteral("text"), QStringLiteral("hint"),
                                       QStringLiteral("filter"), QStringLiteral("title")};

// A page of a tab widget takes its caption from its tab.
std::pair<QTabWidget*, int> tabOf(QObject* object) {
    // QTabWidget keeps its pages in an inner stack widget, so the tab widget is the page's
    // grandparent. An index of -1 means the object is not a page.
    auto* page = qobject_cast<QWidget*>(object);
    QWidget* stack = page ? page->parentWidget() : nullptr;
    auto* tabs = stack ? qobject_cast<QTabWidget*>(stack->parentWidget()) : nullptr;
    return {tabs, tabs ? tabs->indexOf(page) : -1};
}

// The Qt text a block property stands for on this object, when it has one.
std::optional<QString> readText(QObject* object, const QString& property, bool isOwner) {
    // An empty optional means the object lacks the property, which keeps it out of the list. An
    // empty string is still a value that can be replaced.
    if (property == u"hint") {
        if (auto* action = qobject_cast<QAction*>(object)) return action->toolTip();
        if (auto* widget = qobject_cast<QWidget*>(object)) return widget->toolTip();
        return std::nullopt;
    }
    if (property == u"filter") {
        const QVariant filter = object->property("filter");
        if (filter.isValid()) return filter.toString();
        return std::nullopt;
    }
    const bool caption = property == u"caption" || property == u"title";
    if (isOwner) {
        if (property == u"caption") return static_cast<QWidget*>(object)->windowTitle();
        return std::nullopt;
    }
    if (auto* action = qobject_cast<QAction*>(object)) {
        if (property == u"title") return std::nullopt;
        return action->text();
    }
    if (auto* menu = qobject_cast<QMenu*>(object)) {
        if (caption) return menu->title();
        return std::nullopt;
    }
    if (auto* group = qobject_cast<QGroupBox*>(object)) {
        if (caption) return group->title();
        return std::nullopt;
    }
    if (auto* bar = qobject_cast<QToolBar*>(object)) {
        if (caption) return bar->windowTitle();
        return std::nullopt;
    }
    // A title belongs to menus, groups and toolbars only.
    if (property == u"title") return std::nullopt;
    // This test precedes those for buttons and labels, so a label used directly as a tab page is
    // captioned by its tab and not by its own text.
    if (const auto [tabs, index] = tabOf(object); tabs && index >= 0) {
        if (property == u"caption") return tabs->tabText(index);
        return std::nullopt;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(object)) return button->text();
    if (auto* label = qobject_cast<QLabel*>(object)) return label->text();
    if (property == u"text") {
        if (auto* edit = qobject_cast<QLineEdit*>(object)) return edit->text();
        if (auto* combo = qobject_cast<QComboBox*>(object); combo && combo->isEditable()) return combo->currentText();
    }
    return std::nullopt;
}

// Follows the class order of readText and relies on it: the caller writes only after readText has
// returned a value, so unsupported pairs do not get here.
void writeText(QObject* object, const QString& property, bool isOwner, const QString& value) {
    if (property == u"hint") {
        if (auto* action = qobject_cast<QAction*>(object)) {
            action->setToolTip(value);
            action->setStatusTip(value);
        } else if (auto* widget = qobject_cast<QWidget*>(object)) {
            widget->setToolTip(value);
            widget->setStatusTip(value);
        }
        return;
    }
    if (property == u"filter") {
        object->setProperty("filter", value);
        return;
    }
    if (isOwner) {
        static_cast<QWidget*>(object)->setWindowTitle(value);
        return;
    }
    if (auto* action = qobject_cast<QAction*>(object)) {
        action->setText(value);  // the short-cut is a property of its own and stays
    } else if (auto* menu = qobject_cast<QMenu*>(object)) {
        menu->setTitle(value);
    } else if (auto* group = qobject_cast<QGroupBox*>(object)) {
        group->setTitle(value);
    } else if (auto* bar = qobject_cast<QToolBar*>(object)) {
        bar->setWindowTitle(value);
    } else if (const auto [tabs, index] = tabOf(object); tabs && index >= 0) {
        tabs->setTabText(index, value);
    } else if (auto* button = qobject_cast<QAbstractButton*>(object)) {
        button->setText(value);
    } else if (auto* label = qobject_cast<QLabel*>(object)) {
        label->setText(value);
    } else if (auto* edit = qobject_cast<QLineEdit*>(object)) {
        edit->setText(value);
    } else if (auto* combo = qobject_cast<QComboBox*>(object)) {
        combo->setEditText(value);
    }
}

QStringList splitLines(const QString& block) {
    QStringList lines = block.split(u'\n');
    for (QString& line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
    }
    return lines;
}

}  // namespace

TZdLanguager::TZdLanguager(QWidget* owner) : QObject(owner), owner_(owner) {
    setObjectName(QStringLiteral("ZdLanguagerR"));
    owner_->installEventFilter(this);
}

bool TZdLanguager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == owner_) {
        if (event->type() == QEvent::ChildAdded) {
            // Only the flag changes here, because the new child may still be under construction
            // and have no name yet. The next use of the list rebuilds it.
            built_ = false;
        } else if (event->type() == QEvent::ChildRemoved) {
            // The child may already be in its destructor, so its pointer is compared and not
            // dereferenced. Entries whose component has gone are dropped as well.
            QObject* gone = static_cast<QChildEvent*>(event)->child();
            entries_.removeIf([gone](const Entry& entry) { return entry.component == gone || !entry.component; });
        }
    }
    return false;
}

void TZdLanguager::build() {
    entries_.clear();
    QList<QObject*> components{owner_};
    for (QObject* child : owner_->findChildren<QObject*>()) {
        // Block keys are formed from object names, so a component without one cannot be addressed
        // and is left out.
        if (child->objectName().isEmpty() || qobject_cast<TZdLanguager*>(child)) continue;
        components.append(child);
    }
    for (QObject* component : components) {
        const bool isOwner = component == owner_;
        const bool narrow = isOwner || qobject_cast<QAction*>(component) || qobject_cast<QMenu*>(component);
        for (const QString& property : narrow ? kWindowProperties : kComponentProperties) {
            // A button named okBtn is listed as "okbtn.caption", "okbtn.text" and "okbtn.hint"; it
            // has no title, and a filter only if that property was set on it.
            if (!readText(component, property, isOwner)) continue;
            const QString name = component->objectName().toLower();
            entries_.append({name + u'.' + property, component, component->objectName(), property});
        }
    }
    built_ = true;
}

QStringList TZdLanguager::PropertiesList() {
    if (!built_) build();
    QStringList list;
    for (const Entry& entry : entries_) list.append(entry.text);
    return list;
}

QString TZdLanguager::DecodeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // "It''s§!on" decodes to "It's", CR LF and "on". A single quote without a second one is
        // kept.
        if (c == u'\'' && i + 1 < value.size() && value.at(i + 1) == u'\'') {
            out += u'\'';
            ++i;
        } else if (c == kSection) {
            // A section sign at the very end has nothing to escape and drops out.
            if (i + 1 >= value.size()) break;
            const QChar next = value.at(++i);
            if (next == u'!')
                out += QStringLiteral("\r\n");
            else
                out += next;
        } else {
            out += c;
        }
    }
    return out;
}

QString TZdLanguager::Lookup(const QStringList& lines, const QString& section, const QString& key, const QString& def) {
    const QString wanted = (u'*' + section + u'*' + key).toLower();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        // Each line is tested, not just every second one; a value line begins with a blank and so
        // cannot equal a key, which begins with "*". The first match wins if a key occurs twice.
        if (lines.at(i).compare(wanted, Qt::CaseInsensitive) != 0) continue;
        if (i + 1 >= lines.size()) return def;
        // Takes off the one blank that leads the value line; further blanks belong to the text.
        return DecodeValue(lines.at(i + 1).mid(1));
    }
    return def;
}

void TZdLanguager::setLocalizationString(const QString& block) {
    if (!built_) build();
    const QStringList lines = splitLines(block);
    widgets::TPropsStore store;
    // With this section, Lookup forms keys such as "*_*okbtn_caption".
    store.setSection(QStringLiteral("_"));
    store.OnReadString = [&lines](const QString& section, const QString& key, const QString& def) {
        return Lookup(lines, section, key, def);
    };
    try {
        for (const Entry& entry : entries_) {
            QObject* component = entry.component;
            // The QPointer is null if the component was deleted after the list was built.
            if (!component) continue;
            const bool isOwner = component == owner_;
            // The text is read afresh for each entry and passed as the default for a missing key.
            // A button's caption and text are the same Qt text, so without a text key the caption
            // just set is the default and stays.
            const std::optional<QString> current = readText(component, entry.property, isOwner);
            if (!current) continue;
            const QString key = entry.component_name + u'_' + entry.property;
            const QString value = store.ReadValue(store.Section(), key, *current);
            if (value != *current) writeText(component, entry.property, isOwner, value);
        }
    } catch (...) {
        // A storage failure ends the block; what was set stays set.
    }
}

// The name is lowered to match the resource files: "MainForm" reads
// ":/tarnview/windows/mainform.txt".
QString WindowBlock(const QString& windowName) {
    QFile file(QStringLiteral(":/tarnview/windows/") + windowName.toLower() + QStringLiteral(".txt"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace readerapp
