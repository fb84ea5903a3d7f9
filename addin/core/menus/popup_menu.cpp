/*
 * Keeps a menu as a flat list of items and builds a QMenu tree from it each time it is shown or
 * measured. Items are addressed by an index from 1 and name their parent by index; 0 means no item
 * or, as a parent, the top level. Indexes change when an item is removed, so a key is the lasting
 * way to refer to one. A choice goes out as itemClicked and clicked, whether it came from the
 * shown menu or from a runner set in its place.
 */
#include "addin/core/menus/popup_menu.h"

#include "addin/core/menus/image_list.h"

#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPaintEvent>

#include <memory>

namespace addin {
namespace {

// A menu whose side-bar items have the owner's side bar along their left edge.
class SideBarMenu : public QMenu {
public:
    // The left margin moves the items aside by the bar's width and so leaves the strip that
    // paintEvent fills.
    SideBarMenu(QWidget* parent, QPointer<QLabel> bar) : QMenu(parent), bar_(std::move(bar)) {
        if (bar_) setContentsMargins(bar_->width(), 0, 0, 0);
    }
    std::vector<QAction*> sideBarActions;

protected:
    void paintEvent(QPaintEvent* event) override {
        QMenu::paintEvent(event);
        if (!bar_ || sideBarActions.empty()) return;
        const QPixmap picture = bar_->pixmap();
        if (picture.isNull()) return;
        QPainter painter(this);
        // The bar is painted bottom-up: its lower end lines up with the last side-bar item.
        int bottom = 0;
        // QRect::bottom() is the last row inside the rectangle, hence the + 1.
        for (QAction* action : sideBarActions) bottom = std::max(bottom, actionGeometry(action).bottom() + 1);
        for (QAction* action : sideBarActions) {
            const QRect row = actionGeometry(action);
            // With a picture 100 high and the last item ending at 60, a row from 40 to 60 takes
            // its part from 100 - (60 - 40) = 80, the lowest 20 pixels.
            const int sourceY = picture.height() - (bottom - row.top());
            painter.drawPixmap(QRect(0, row.top(), picture.width(), row.height()), picture,
                               QRect(0, sourceY, picture.width(), row.height()));
        }
    }

private:
    QPointer<QLabel> bar_;
};

// One runner serves all popups; while it is empty, menus are really shown.
PopupMenu::Runner& popupRunner() {
    static PopupMenu::Runner runner;
    return runner;
}

}  // namespace

PopupMenu::PopupMenu(QObject* parent) : QObject(parent) {}

// Hands back the earlier runner, so a caller can restore it afterwards.
PopupMenu::Runner PopupMenu::setRunner(Runner runner) {
    Runner previous = std::move(popupRunner());
    popupRunner() = std::move(runner);
    return previous;
}

// Returns the chosen index, or 0 if nothing was chosen. With a runner the signals are emitted
// here; with a shown menu they come from the QAction handlers made in fill, before exec returns.
int PopupMenu::showAt(int x, int y, int defaultIndex) {
    int chosen = 0;
    if (const Runner& runner = popupRunner()) {
        chosen = runner(*this, QPoint(x, y), defaultIndex);
        // A runner stands for the user: what the shown menu would not offer is not chosen.
        if (!item(chosen) || !enabled(chosen)) return 0;
        for (int i = 1; i <= count(); ++i) {
            if (items_[size_t(i - 1)].parent == chosen) return 0;  // opens a sub-menu only
        }
        emit itemClicked(chosen);
        emit clicked(key(chosen));
        return chosen;
    }
    std::unique_ptr<QMenu> menu(createMenu(owner_));
    QList<QMenu*> menus = menu->findChildren<QMenu*>();
    menus << menu.get();
    for (QMenu* m : menus) {
        for (QAction* action : m->actions()) {
            // A default action belongs to one QMenu, so it is set on the menu or sub-menu that
            // holds the item.
            if (defaultIndex != 0 && action->property("ItemIndex").toInt() == defaultIndex) m->setDefaultAction(action);
        }
    }
    const QPoint place = owner_ ? owner_->mapToGlobal(QPoint(x, y)) : QPoint(x, y);
    QAction* picked = menu->exec(place);
    if (picked) chosen = picked->property("ItemIndex").toInt();
    return chosen;
}

const PopupMenu::Item* PopupMenu::item(int index) const {
    return index >= 1 && index <= count() ? &items_[size_t(index - 1)] : nullptr;
}

PopupMenu::Item* PopupMenu::item(int index) {
    return index >= 1 && index <= count() ? &items_[size_t(index - 1)] : nullptr;
}

int PopupMenu::add(const QString& caption, int parent, int picture, const QString& key, bool enabled) {
    Item added;
    added.caption = caption;
    // An unknown parent makes a top-level item: with three items present, parent 5 is stored as 0.
    added.parent = item(parent) ? parent : 0;
    added.picture = picture;
    added.key = key;
    added.enabled = enabled;
    items_.push_back(std::move(added));
    return count();
}

// The first match wins when a key occurs twice; 0 means not found.
int PopupMenu::find(const QString& key) const {
    for (int i = 1; i <= count(); ++i) {
        if (items_[size_t(i - 1)].key == key) return i;
    }
    return 0;
}

void PopupMenu::remove(int index) {
    if (!item(index)) return;
    // The item's sub-items go with it, deepest last first so indexes stay right.
    for (int i = count(); i > index; --i) {
        if (items_[size_t(i - 1)].parent == index) remove(i);
    }
    items_.erase(items_.begin() + (index - 1));
    for (Item& other : items_) {
        // Closes the gap in the parent links. With parents 0, 1, 1, 0, 4, remove(1) takes out
        // items 3, 2 and 1, and the last item's link falls from 4 to 3, 2 and 1, where its parent
        // now stands.
        if (other.parent > index) --other.parent;
    }
}

void PopupMenu::clear() {
    items_.clear();
}

bool PopupMenu::enabled(int index) const {
    const Item* i = item(index);
    return i && i->enabled;
}

void PopupMenu::setEnabled(int index, bool on) {
    if (Item* i = item(index)) i->enabled = on;
}

QString PopupMenu::text(int index) const {
    const Item* i = item(index);
    return i ? i->text : QString();
}

void PopupMenu::setText(int index, const QString& text) {
    if (Item* i = item(index)) i->text = text;
}

void PopupMenu::setCaption(int index, const QString& caption) {
    if (Item* i = item(index)) i->caption = caption;
}

bool PopupMenu::sideBar(int index) const {
    const Item* i = item(index);
    return i && i->sideBar;
}

void PopupMenu::setSideBar(int index, bool on) {
    if (Item* i = item(index)) i->sideBar = on;
}

QString PopupMenu::caption(int index) const {
    const Item* i = item(index);
    return i ? i->caption : QString();
}

QString PopupMenu::key(int index) const {
    const Item* i = item(index);
    return i ? i->key : QString();
}

int PopupMenu::picture(int index) const {
    const Item* i = item(index);
    return i ? i->picture : -1;
}

int PopupMenu::parent(int index) const {
    const Item* i = item(index);
    return i ? i->parent : 0;
}

int PopupMenu::level(int index) const {
    int depth = 0;
    // Counts the steps up to an item without a parent. The bound by count() ends the walk even if
    // the links formed a ring.
    for (const Item* i = item(index); i && i->parent != 0 && depth < count(); i = item(i->parent)) ++depth;
    return depth;
}

int PopupMenu::height(int index) const {
    if (!item(index)) return 0;
    // Measured on a menu built like the one shown, in the sub-menu that holds the item.
    std::unique_ptr<QMenu> menu(const_cast<PopupMenu*>(this)->createMenu());
    QList<QMenu*> menus = menu->findChildren<QMenu*>();
    menus << menu.get();
    for (QMenu* m : menus) {
        for (QAction* action : m->actions()) {
            if (action->property("ItemIndex").toInt() == index) {
                // Polishing applies the style and font, which decide the row height, before the
                // row is measured.
                m->ensurePolished();
                (void)m->sizeHint();
                return m->actionGeometry(action).height();
            }
        }
    }
    return 0;
}

// Adds the items directly under the given parent and calls itself for those with sub-items.
// Sub-menus made by addMenu are plain QMenus, so the cast gives null there and side-bar flags
// count only at the top level.
void PopupMenu::fill(QMenu* menu, int parent) {
    auto* sideBarMenu = dynamic_cast<SideBarMenu*>(menu);
    for (int index = 1; index <= count(); ++index) {
        const Item& i = items_[size_t(index - 1)];
        if (i.parent != parent) continue;
        // Qt shows what follows a tab in the shortcut column, so a fax number lines up at the
        // right of its caption.
        const QString label = i.text.isEmpty() ? i.caption : i.caption + '\t' + i.text;
        bool hasChildren = false;
        for (const Item& other : items_) hasChildren = hasChildren || other.parent == index;
        QAction* action = nullptr;
        if (hasChildren) {
            QMenu* sub = menu->addMenu(label);
            fill(sub, index);
            action = sub->menuAction();
        } else {
            action = menu->addAction(label);
            // The handler gets copies of key and index, since a reference into items_ would not
            // survive a change of the list.
            const QString key = i.key;
            connect(action, &QAction::triggered, this, [this, key, index] {
                emit itemClicked(index);
                emit clicked(key);
            });
        }
        // The way back from a QAction to its item; showAt and height both read it.
        action->setProperty("ItemIndex", index);
        action->setEnabled(i.enabled);
        if (images_ && i.picture >= 0) {
            const QPixmap picture = images_->image(i.picture);
            if (!picture.isNull()) action->setIcon(QIcon(picture));
        }
        if (sideBarMenu && i.sideBar) sideBarMenu->sideBarActions.push_back(action);
    }
}

// The caller must delete the result: showAt and height hold it in a unique_ptr.
QMenu* PopupMenu::createMenu(QWidget* parent) {
    QPointer<QLabel> bar = owner_ ? owner_->findChild<QLabel*>("picSideBar") : nullptr;
    bool anySideBar = false;
    for (const Item& i : items_) anySideBar = anySideBar || (i.sideBar && i.parent == 0);
    // The bar is passed on only if a top-level item wants it and the label already has a picture;
    // otherwise the menu has no margin at the left.
    QMenu* menu = new SideBarMenu(parent, anySideBar && bar && !bar->pixmap().isNull() ? bar : nullptr);
    fill(menu, 0);
    return menu;
}

}  // namespace addin
