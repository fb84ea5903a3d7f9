/*
 * Saves a window's rectangle and state as text values in a section and applies them again later,
 * through one storage interface with a registry and an INI file behind it. A caller opens a
 * storage, picks a section name, passes both to WritePlacement or ReadPlacement with the facts of
 * the current screen, and then calls Close. Rectangles are kept per screen size with a plain copy
 * as fallback, and are checked and fitted into the work area before use.
 */
#include "reader/widgets/placement_io.h"

#include "platform/registry/registry.h"
#include "platform/sysinfo/sysinfo.h"
#include "reader/widgets/ini_file.h"
#include "reader/widgets/props_store.h"
#include "reader/widgets/string_tokens.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <stdexcept>

namespace widgets {

namespace {

// Passes each call straight to the registry key and keeps the inherited Close, which does nothing.
class RegistryStorage : public PlacementStorage {
public:
    explicit RegistryStorage(const QString& path) : key_(platform::registry::Root::CurrentUser, path) {}
    QString ReadString(const QString& section, const QString& name, const QString& def) override {
        return key_.readString(section, name, def);
    }
    void WriteString(const QString& section, const QString& name, const QString& value) override {
        key_.writeString(section, name, value);
    }
    void EraseSection(const QString& section) override { key_.eraseSection(section); }

private:
    platform::registry::IniKey key_;
};

// Edits stay in the memory of file_ until Close flushes them, so a save of several values writes
// the file once.
class IniStorage : public PlacementStorage {
public:
    explicit IniStorage(const QString& fileName) : file_(fileName) {}
    QString ReadString(const QString& section, const QString& name, const QString& def) override {
        return file_.ReadString(section, name, def);
    }
    void WriteString(const QString& section, const QString& name, const QString& value) override {
        // TIniFile strips one pair of matching quotes on reading: "a" in quotes would come back as
        // a bare a. The extra pair is what gets stripped instead. A lone quote character also
        // counts as quoted here, being both first and last.
        const bool quoted =
            !value.isEmpty() && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
        file_.WriteString(section, name, quoted ? u'"' + value + u'"' : value);
    }
    void EraseSection(const QString& section) override { file_.EraseSection(section); }
    void Close() override {
        // The destructor of TIniFile flushes too but drops the result, so a failed write is
        // reported to the user from here or not at all.
        if (!file_.Flush()) {
            throw std::runtime_error(QStringLiteral("Cannot write the file %1.")
                                         .arg(QDir::toNativeSeparators(file_.FileName()))
                                         .toStdString());
        }
    }

private:
    TIniFile file_;
};

const QString kSeparators = QStringLiteral(" ,");

// For a 1920 by 1080 screen this gives "(1920x1080)". The text is part of the stored value names,
// so changing its form would orphan values already saved.
QString screenSuffix(const ScreenFacts& screen) {
    return QStringLiteral("(%1x%2)").arg(screen.size.width()).arg(screen.size.height());
}

QString fourNumbers(int a, int b, int c, int d) {
    return QStringLiteral("%1,%2,%3,%4").arg(a).arg(b).arg(c).arg(d);
}

// No screen reaches this far; a coordinate beyond it is as bad as a word that is no
// number (and keeps the rectangle arithmetic far from overflowing).
constexpr int kMaxCoordinate = 1 << 20;

// The n-th number of a "%d,%d,%d,%d" value; fallback when missing or bad.
int numberAt(const QString& text, int n, int fallback) {
    bool ok = false;
    const int value = PickToken(n, text, kSeparators).toInt(&ok);
    return ok && value >= -kMaxCoordinate && value <= kMaxCoordinate ? value : fallback;
}

// Prefers the value saved on a screen of this size, such as "NormPos(1920x1080)", and falls back
// to plain "NormPos", which holds the latest save on whatever screen. An empty value counts as
// missing.
QString readScreenValue(PlacementStorage& storage, const QString& section, const QString& name,
                        const ScreenFacts& screen) {
    QString value = storage.ReadString(section, name + screenSuffix(screen), QString());
    if (value.isEmpty()) value = storage.ReadString(section, name, QString());
    return value;
}

// A form is fixed when its minimum and maximum sizes are equal in both directions; one that is
// fixed in height alone still counts as sizeable.
bool isSizeable(const QWidget* form) {
    return form->minimumSize() != form->maximumSize();
}

// Places rect inside area: moved first, shrunk only when larger (if the window can be
// resized at all).
QRect keepInside(QRect rect, const QRect& area, bool sizeable) {
    // An empty area means no screen was found, so there is nothing to fit into.
    if (area.isEmpty()) return rect;
    if (sizeable) rect.setSize(rect.size().boundedTo(area.size()));
    // For an area from 0 to 1920 and a width of 400, a left of 1800 becomes 1520. The outer qMax
    // decides when a fixed window is wider than the area: at width 2000 the inner result is -80,
    // and the left edge is put at 0 so that the top left corner stays in view.
    const int x = qMax(area.left(), qMin(rect.left(), area.left() + area.width() - rect.width()));
    const int y = qMax(area.top(), qMin(rect.top(), area.top() + area.height() - rect.height()));
    rect.moveTopLeft(QPoint(x, y));
    return rect;
}

}  // namespace

std::unique_ptr<PlacementStorage> OpenRegistryPlacementStorage(const QString& keyPath) {
    return std::make_unique<RegistryStorage>(keyPath);
}

std::unique_ptr<PlacementStorage> OpenIniPlacementStorage(const QString& fileName) {
    return std::make_unique<IniStorage>(fileName);
}

// Without a widget, or a screen for it, the primary screen is used. With no screen at all the work
// area stays empty, which makes ReadPlacement skip the fitting.
ScreenFacts CurrentScreenFacts(const QWidget* widget) {
    ScreenFacts facts;
    const QScreen* screen = widget ? widget->screen() : nullptr;
    if (!screen) screen = QGuiApplication::primaryScreen();
    if (screen) {
        facts.size = screen->geometry().size();
        facts.workArea = screen->availableGeometry();
    }
    facts.pixelsPerInch = platform::sysinfo::screenPixelsPerInch();
    return facts;
}

// If ClassName gives "TMainForm" for the window, a control named "grid" gets "TMainFormgrid" and a
// non-visual component "store" gets "TMainForm.store". Two windows of one class share a section.
QString PlacementSectionName(const QObject* component) {
    if (!component) return {};
    if (component->isWidgetType()) {
        const auto* widget = static_cast<const QWidget*>(component);
        if (widget->isWindow()) return ClassName(widget);
        const QWidget* form = widget->window();
        const QString head =
            form ? ClassName(form) : (widget->parentWidget() ? widget->parentWidget()->objectName() : QString());
        return head + widget->objectName();
    }
    // Climbs to the nearest window among the parents, since a component may sit several levels
    // below it.
    for (const QObject* p = component->parent(); p; p = p->parent()) {
        if (p->isWidgetType() && static_cast<const QWidget*>(p)->isWindow()) {
            return ClassName(p) + u'.' + component->objectName();
        }
    }
    return component->objectName();
}

void WritePlacement(const QWidget* form, PlacementStorage& storage, const QString& section, const ScreenFacts& screen) {
    const Qt::WindowStates state = form->windowState();
    const bool minimised = state.testFlag(Qt::WindowMinimized);
    const bool maximised = state.testFlag(Qt::WindowMaximized);
    const int flags = minimised && maximised ? 2 : 0;  // restore to maximised
    // Minimised is tested first, so a window that is both is stored as 2, with the maximised part
    // kept in the flags.
    const int showCmd = minimised ? 2 : maximised ? 3 : 1;
    // A maximised or minimised window must store the rectangle it returns to, not the one it fills
    // now. The current geometry stands in when there is no valid normal one.
    QRect normal = form->normalGeometry();
    if (!normal.isValid()) normal = form->geometry();
    const QString suffix = screenSuffix(screen);
    storage.WriteString(section, QStringLiteral("Flags"), QString::number(flags));
    storage.WriteString(section, QStringLiteral("ShowCmd"), QString::number(showCmd));
    storage.WriteString(section, QStringLiteral("PixelsPerInch"), QString::number(screen.pixelsPerInch));
    const QString minMax = fourNumbers(-1, -1, -1, -1);
    const QString norm =
        fourNumbers(normal.left(), normal.top(), normal.left() + normal.width(), normal.top() + normal.height());
    storage.WriteString(section, QStringLiteral("MinMaxPos") + suffix, minMax);
    storage.WriteString(section, QStringLiteral("MinMaxPos"), minMax);
    storage.WriteString(section, QStringLiteral("NormPos") + suffix, norm);
    storage.WriteString(section, QStringLiteral("NormPos"), norm);
}

void ReadPlacement(QWidget* form, PlacementStorage& storage, const QString& section, bool position, bool state,
                   const ScreenFacts& screen) {
    if (!position && !state) return;
    if (position) {
        // Minimised and maximised positions ("MinMaxPos") have no meaning here.
        const QString norm = readScreenValue(storage, section, QStringLiteral("NormPos"), screen);
        bool ok = false;
        int pixelsPerInch = storage.ReadString(section, QStringLiteral("PixelsPerInch"), QString()).toInt(&ok);
        // A section without a readable density is taken as saved at the current one, so its
        // rectangle is still used.
        if (!ok) pixelsPerInch = screen.pixelsPerInch;
        if (!norm.isEmpty() && pixelsPerInch == screen.pixelsPerInch) {
            const QRect current = form->geometry();
            // Each number falls back on its own: in "100,x,900,700" the top alone comes from the
            // current geometry.
            const int left = numberAt(norm, 1, current.left());
            const int top = numberAt(norm, 2, current.top());
            const int right = numberAt(norm, 3, current.left() + current.width());
            const int bottom = numberAt(norm, 4, current.top() + current.height());
            const bool sizeable = isSizeable(form);
            // Starts from the current size, which stays when the form is fixed or the stored edges
            // are out of order; the stored position is used either way.
            QRect rect(QPoint(left, top), form->size());
            if (sizeable && right > left && bottom > top) rect.setSize(QSize(right - left, bottom - top));
            form->setGeometry(keepInside(rect, screen.workArea, sizeable));
        }
    }
    if (state) {
        bool ok = false;
        // A missing value reads as 0, which like every number but 3 leads to the normal state.
        const int showCmd = storage.ReadString(section, QStringLiteral("ShowCmd"), QStringLiteral("0")).toInt(&ok);
        // Clears just these two bits, so other state such as full screen is kept. This follows the
        // geometry step so that a window maximised here has the restored rectangle to return to.
        Qt::WindowStates states = form->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        // A window saved minimised comes back normal, so that it is seen.
        if (ok && showCmd == 3) states |= Qt::WindowMaximized;
        form->setWindowState(states);
    }
    form->update();
}

}  // namespace widgets
