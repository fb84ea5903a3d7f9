/*
 * Takes a snapshot of the visible widgets as tab-separated text. describeWidgets walks the
 * top-level widgets and their descendants and hands each one to a set of helpers, which return at
 * once when the widget is not of their kind. They all append to one Lines object, which keeps
 * every record on a single line, and they turn local rectangles into screen coordinates first.
 * Since it reads live widgets, it has to run on the GUI thread.
 */
#include "platform/desktop/widget_probe.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QVariantList>
#include <QWidget>

namespace platform::desktop {
namespace {

// Tabs separate the fields and line feeds end the records, so one left in a caption would shift
// the columns or split the line. Each character is replaced by one blank, so "\r\n" gives two.
QString flat(QString text) {
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

// A menu text without its mnemonic marks ("&File" is "File", "&&" is "&").
QString withoutMnemonics(const QString& text) {
    QString out;
    for (int i = 0; i < text.size(); ++i) {
        // The character after the mark is copied without being looked at, which is how "R&&D"
        // becomes "R&D" and "Save &As" becomes "Save As". A mark at the very end has nothing to
        // skip to and is kept.
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// The first source that applies wins, starting with the accessible name. A button without text,
// such as one with just an icon, falls through to its tool tip, whereas an empty label or line
// edit gives an empty text. Long editors are cut to their first 200 characters.
QString textOf(const QWidget* w) {
    if (!w->accessibleName().isEmpty()) return w->accessibleName();
    if (w->isWindow()) return w->windowTitle();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty()) {
        return withoutMnemonics(b->text());
    }
    if (const auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w)) return c->currentText();
    if (const auto* g = qobject_cast<const QGroupBox*>(w)) return withoutMnemonics(g->title());
    if (const auto* t = qobject_cast<const QTextEdit*>(w)) return t->toPlainText().left(200);
    if (const auto* p = qobject_cast<const QPlainTextEdit*>(w)) return p->toPlainText().left(200);
    return w->toolTip();
}

QString describe(const QObject* o) {
    return o ? QString::fromLatin1(o->metaObject()->className()) + QLatin1Char(':') + o->objectName()
             : QStringLiteral("-");
}

class Lines {
public:
    // Appends one record of ten fields. The owner is used only to find the caption of the window
    // around it; it is null for the state line, whose last field stays empty.
    void add(const char* kind, const QString& className, const QString& name, const QString& text, QRect rect,
             bool enabled, const QWidget* owner) {
        const QString window = owner ? owner->window()->windowTitle() : QString();
        out_ += QString::fromLatin1(kind) + QLatin1Char('\t') + flat(className) + QLatin1Char('\t') + flat(name) +
                QLatin1Char('\t') + flat(text) + QLatin1Char('\t') + QString::number(rect.x()) + QLatin1Char('\t') +
                QString::number(rect.y()) + QLatin1Char('\t') + QString::number(rect.width()) + QLatin1Char('\t') +
                QString::number(rect.height()) + QLatin1Char('\t') + QLatin1Char(enabled ? '1' : '0') +
                QLatin1Char('\t') + flat(window) + QLatin1Char('\n');
    }
    // Moves the text out, so it is called once, after the last add.
    QString take() { return std::move(out_); }

private:
    QString out_;
};

// Only the corner is mapped; the size is carried over unchanged.
QRect globalRect(const QWidget* w, QRect local) {
    return QRect(w->mapToGlobal(local.topLeft()), local.size());
}

// At most one of the two casts succeeds, and it decides whose actionGeometry is asked. Separators,
// hidden actions and actions without an area are left out, as there is nothing to click.
void addActions(Lines& lines, const QWidget* w) {
    const auto* menu = qobject_cast<const QMenu*>(w);
    const auto* bar = qobject_cast<const QMenuBar*>(w);
    if (!menu && !bar) return;
    for (QAction* action : w->actions()) {
        if (!action->isVisible() || action->isSeparator()) continue;
        const QRect local = menu ? menu->actionGeometry(action) : bar->actionGeometry(action);
        if (local.isEmpty()) continue;
        lines.add("action", QStringLiteral("QAction"), action->objectName(), withoutMnemonics(action->text()),
                  globalRect(w, local), action->isEnabled(), w);
    }
}

// The rectangles from tabRect are in the tab bar's own coordinates, so the bar itself is the
// widget to map from.
void addTabs(Lines& lines, const QWidget* w) {
    const auto* tabs = qobject_cast<const QTabBar*>(w);
    if (!tabs) return;
    for (int i = 0; i < tabs->count(); ++i) {
        lines.add("tab", QStringLiteral("QTabBar"), tabs->objectName(), withoutMnemonics(tabs->tabText(i)),
                  globalRect(w, tabs->tabRect(i)), tabs->isTabEnabled(i), w);
    }
}

// The rows of an item view that are in sight, by the text of their first column.
void addItems(Lines& lines, const QWidget* w) {
    const auto* view = qobject_cast<const QAbstractItemView*>(w);
    if (!view || !view->model()) return;
    const QAbstractItemModel* model = view->model();
    const QRect viewport = view->viewport()->rect();
    // The limit counts rows that were listed, not rows looked at, so a long list scrolled far down
    // still reaches the rows in sight.
    constexpr int kMostRows = 500;
    int shown = 0;
    // Rows at the top level, and one level below (trees show contacts under companies).
    auto addRow = [&](const QModelIndex& index) {
        // visualRect answers in viewport coordinates, so the mapping goes through the viewport and
        // not the view, whose frame and headers would shift it. Rows under a collapsed parent have
        // an empty rectangle and drop out. A row at y 190, 20 high, in a viewport 200 high is
        // listed with height 10.
        const QRect rect = view->visualRect(index);
        if (rect.isEmpty() || !viewport.intersects(rect)) return;
        lines.add("item", QString::fromLatin1(view->metaObject()->className()), view->objectName(),
                  index.data(Qt::DisplayRole).toString(), globalRect(view->viewport(), rect.intersected(viewport)),
                  (model->flags(index) & Qt::ItemIsEnabled) != 0, w);
        ++shown;
    };
    for (int row = 0; row < model->rowCount() && shown < kMostRows; ++row) {
        const QModelIndex index = model->index(row, 0);
        addRow(index);
        for (int child = 0; child < model->rowCount(index) && shown < kMostRows; ++child) {
            addRow(model->index(child, 0, index));
        }
    }
}

// Lines of text a widget paints itself (a book page) and the links on them, as it lists
// them through its invokable "probeTextLines" (maps of "kind", "line" or "link", "text"
// and "rect" in its own coordinates); only what is in sight.
void addTextLines(Lines& lines, const QWidget* w) {
    if (w->metaObject()->indexOfMethod("probeTextLines()") < 0) return;
    QVariantList described;
    // A direct call fills the result before invokeMethod returns. The call fails, and the widget
    // is passed over, when the method does not return a QVariantList.
    if (!QMetaObject::invokeMethod(const_cast<QWidget*>(w), "probeTextLines", Qt::DirectConnection,
                                   Q_RETURN_ARG(QVariantList, described))) {
        return;
    }
    // For a page of 400 by 600 in a window of 250 by 200, a line at x 10 that is 300 wide is cut
    // to 240, and one at y 500 becomes empty and is skipped.
    const QRect visible = w->visibleRegion().boundingRect();
    for (const QVariant& entry : described) {
        const QVariantMap line = entry.toMap();
        const QRect rect = line.value(QStringLiteral("rect")).toRect().intersected(visible);
        if (rect.isEmpty()) continue;
        // A missing or unknown kind counts as "line", so a widget cannot bring new kinds into the
        // output.
        const QString kind = line.value(QStringLiteral("kind"), QStringLiteral("line")).toString();
        lines.add(kind == QLatin1String("link") ? "link" : "line", QString::fromLatin1(w->metaObject()->className()),
                  w->objectName(), line.value(QStringLiteral("text")).toString(), globalRect(w, rect), w->isEnabled(),
                  w);
    }
}

}  // namespace

bool widgetProbeEnabled() {
    // Only the exact value "1" switches the probe on, and a change to the environment after the
    // first call has no effect.
    static const bool enabled = qgetenv("TARN_DESKTOP_PROBE") == "1";
    return enabled;
}

QString describeWidgets() {
    Lines lines;
    lines.add("state", QString(), QString(),
              QStringLiteral("modal=") + describe(QApplication::activeModalWidget()) + QStringLiteral(" popup=") +
                  describe(QApplication::activePopupWidget()) + QStringLiteral(" active=") +
                  describe(QApplication::activeWindow()) + QStringLiteral(" focus=") +
                  describe(QApplication::focusWidget()),
              QRect(), true, nullptr);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->isVisible()) continue;
        lines.add("window", QString::fromLatin1(top->metaObject()->className()), top->objectName(), top->windowTitle(),
                  top->frameGeometry(), top->isEnabled(), top);
        // An open menu is a top-level widget itself, so its items are collected here; a menu bar
        // is a child and gets its turn in the loop below.
        addActions(lines, top);
        const QList<QWidget*> children = top->findChildren<QWidget*>();
        for (QWidget* w : children) {
            // findChildren goes through all levels and also returns dialogs that have a parent.
            // Those are top-level widgets with a turn of their own in the outer loop and would
            // otherwise be listed twice.
            if (!w->isVisible() || w->isWindow()) continue;
            lines.add("widget", QString::fromLatin1(w->metaObject()->className()), w->objectName(), textOf(w),
                      globalRect(w, w->rect()), w->isEnabled(), w);
            addActions(lines, w);
            addTabs(lines, w);
            addItems(lines, w);
            addTextLines(lines, w);
        }
    }
    QString text = lines.take();
    // Well inside what one answer frame carries, even in three bytes a character.
    constexpr qsizetype kMostCharacters = 300000;
    if (text.size() > kMostCharacters) {
        // Cuts after the last line break at or before the limit, so no record is left half
        // written: with breaks at 299950 and 300020, 299951 characters stay. The state line comes
        // first and so is the last to be lost.
        text.truncate(text.lastIndexOf(QLatin1Char('\n'), kMostCharacters) + 1);
    }
    return text;
}

}  // namespace platform::desktop
