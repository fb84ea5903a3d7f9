#pragma once
// The model of an owner-drawn popup menu that the add-in fills from its Menus table, and
// the QMenu that shows it. Items are numbered from 1 in the order they were added; an item
// under another one (its parent index) shows in that item's sub-menu. An item may carry
// a picture from the image list, a key the windows dispatch clicks on, an accompanying
// text shown at the right, and a side-bar switch: the side bar (the owner's picture box
// "picSideBar", as cLogo painted it) runs along the left edge beside such items.

#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAction;
class QMenu;
class QPoint;
#include <QWidget>

namespace addin {

class ImageList;

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QObject* parent = nullptr);

    // Adds an item and answers its index. Parent 0: a top-level item; a parent that is no
    // item also makes a top-level item. Picture -1: none.
    int add(const QString& caption, int parent = 0, int picture = -1, const QString& key = {},
            bool enabled = true);
    // The index of the first item with the key, or 0.
    int find(const QString& key) const;
    // Removes the item and the items under it; indexes after it move up.
    void remove(int index);
    void clear();
    int count() const { return int(items_.size()); }

    // Per item (index 1 to count); an index outside is ignored or answers the empty value.
    bool enabled(int index) const;
    void setEnabled(int index, bool enabled);
    QString text(int index) const;  // the accompanying text
    void setText(int index, const QString& text);
    bool sideBar(int index) const;
    void setSideBar(int index, bool on);
    QString caption(int index) const;
    QString key(int index) const;
    int picture(int index) const;
    int parent(int index) const;
    int level(int index) const;   // 0 for top-level items, 1 under them, ...
    int height(int index) const;  // in pixels, as the shown menu lays the item out

    QWidget* owner() const { return owner_; }
    void setOwner(QWidget* owner) { owner_ = owner; }
    const ImageList* images() const { return images_; }
    void setImages(const ImageList* images) { images_ = images; }
    // The control's set-up switches: owner drawing on, and its drawing style.
    bool ownerDrawn = false;
    int drawStyle = 0;

    // A menu showing the items (built anew on each call; the caller owns it). Choosing an
    // item emits clicked with its key.
    QMenu* createMenu(QWidget* parent = nullptr);

    // Shows the menu at the screen position (pixels) and returns when an item was chosen
    // or the menu dismissed; a chosen item's clicked() is raised before it returns.
    // defaultItem (an index, 0 for none) is shown as the default. Answers the chosen key.
    QString showAt(int x, int y, int defaultItem = 0);
    // How a shown menu is run: by default QMenu::exec. Tests install a runner that picks
    // an action (or none); answers the previous runner. An empty runner restores exec.
    using Runner = std::function<QAction*(QMenu& menu, const QPoint& at)>;
    static Runner setRunner(Runner runner);

signals:
    void clicked(const QString& key);

private:
    struct Item {
        QString caption;
        int parent = 0;  // 0 or the index of the parent item
        int picture = -1;
        QString key;
        bool enabled = true;
        QString text;
        bool sideBar = false;
    };
    const Item* item(int index) const;
    Item* item(int index);
    void fill(QMenu* menu, int parent);

    std::vector<Item> items_;
    QPointer<QWidget> owner_;
    const ImageList* images_ = nullptr;
};

}  // namespace addin
