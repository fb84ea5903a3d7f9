#pragma once
// The model of an owner-drawn popup menu that the add-in fills from its Menus table, and
// the QMenu that shows it. Items are numbered from 1 in the order they were added; an item
// under another one (its parent index) shows in that item's sub-menu. An item may carry
// a picture from the image list, a key the windows dispatch clicks on, an accompanying
// text shown at the right, and a side-bar switch: the side bar (the owner's picture box
// "picSideBar", as cLogo painted it) runs along the left edge beside such items.

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
#include <QWidget>

namespace addin {

class ImageList;

class PopupMenu : public QObject {
    Q_OBJECT
public:
    explicit PopupMenu(QObject* parent = nullptr);

    // Adds an item and answers its index. Parent 0: a top-level item; a parent that is no
    // item also makes a top-level item. Picture -1: none.
    int add(const QString& caption, int parent = 0, int picture = -1, const QString& key = {}, bool enabled = true);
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
    void setCaption(int index, const QString& caption);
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

    // Shows the menu at (x, y), in pixels of the owner window (of the screen without one),
    // with the item `defaultIndex` marked as the default, and returns once the user chose
    // an item or dismissed the menu. A chosen item raises itemClicked and clicked before
    // the call returns; a disabled item is never chosen. Answers the chosen index, or 0.
    int showAt(int x, int y, int defaultIndex = 0);

    // What shows the menu: answers the index chosen (0: dismissed). The default runs the
    // QMenu; tests install one that records the point and picks an item.
    using Runner = std::function<int(PopupMenu& menu, QPoint point, int defaultIndex)>;
    // Installs a runner for every popup menu; answers the previous one. Empty restores
    // the QMenu.
    static Runner setRunner(Runner runner);

signals:
    void clicked(const QString& key);
    // The chosen item's index (the menu objects' Click event).
    void itemClicked(int index);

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
