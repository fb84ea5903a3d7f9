#pragma once
// The chapter views of an open book: `TAEHListView`, the live objects of one kind with
// title, size and file name, and `TAEHorderedTree`, the book's chapter tree (chapters, the
// book root and pages or kind-12 objects in the author's order), kept in the book's tree
// object. The print and search windows choose pages and chapters from them.

#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/format/object_id.h"

#include <QList>
#include <QString>
#include <QTreeWidget>

#include <functional>

namespace engine {
class TAEHset;
class TAEHoggetto;
}  // namespace engine

namespace render {

class TAEHListView : public QTreeWidget {
    Q_OBJECT
public:
    explicit TAEHListView(QWidget* parent = nullptr);

    int Objects = 0;  // the kind listed
    engine::TAEHset* LinkedAEHset = nullptr;
    bool RightMouseSelect = false;
    std::function<void(TAEHListView&, engine::TAEHoggetto&, bool& include)> OnFilter;
    std::function<void(TAEHListView&)> OnReload;

    // Rebuilds the rows from the linked set, sorted by size; raises OnReload at the end.
    void FillItems();
    // 0 title, 1 size, 2 file name, 3 page number; a negative column sorts the other way.
    void SortByColumn(int column);
    engine::ObjectId SelectedObjectId() const;  // -1 when no row is selected
    engine::TAEHoggetto* SelectedObject() const;
    static engine::ObjectId RowObjectId(const QTreeWidgetItem* row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

class TAEHorderedTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TAEHorderedTree(QWidget* parent = nullptr);

    int Objects = 0;  // 0: the page tree; 12: the tree of kind-12 objects
    bool Editable = false;
    engine::TAEHset* LinkedAEHset = nullptr;
    bool LeftMouseSelect = false;
    std::function<void(TAEHorderedTree&, QTreeWidgetItem& node, bool& allow)> OnDel;
    std::function<void(TAEHorderedTree&)> OnAfterDel;
    std::function<void(TAEHorderedTree&, QTreeWidgetItem& node)> OnRenameItem;

    // The tree object of the linked set for the kind shown (made when the book has none).
    engine::TAEHoggetto* AttachTreeObject();
    // Builds the nodes from the stored stream, or the default tree (saved at once) when
    // the book stores none. A damaged stream shows one message box for the whole load.
    void LoadTree();
    void SaveTree();
    // The objects of all nodes in tree order.
    QList<engine::TAEHoggetto*> CollectObjects() const;

    QTreeWidgetItem* AddChapter(const QString& title, bool insert);
    QTreeWidgetItem* AddObjectNode(engine::ObjectId id, bool insert);
    void MoveNodeUp();
    void MoveNodeDown();
    // Editable trees only, never the root; a kind-12 tree asks OnDel first.
    bool DeleteNode(QTreeWidgetItem* node);
    QString SelectedChapterTitle() const;
    engine::TAEHoggetto* SelectedObject() const;

    // Whether `moved` may be dropped on `target`, and the drop itself (inside the tree).
    bool CanDropNode(const QTreeWidgetItem* moved, const QTreeWidgetItem* target) const;
    bool DropNode(QTreeWidgetItem* moved, QTreeWidgetItem* target);
    // A drop of an object chosen in a list view on `target`.
    bool DropObject(engine::ObjectId id, QTreeWidgetItem* target);

    static engine::ChapterNode::Type NodeType(const QTreeWidgetItem* node);
    engine::TAEHoggetto* NodeObject(const QTreeWidgetItem* node) const;
    // The nodes as the stream stores them, in pre-order.
    std::vector<engine::ChapterNode> Nodes() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QTreeWidgetItem* MakeNode(const engine::ChapterNode& node);
    // Where a new node goes for the selection: its parent and the row before which it is
    // inserted (-1 appends).
    QTreeWidgetItem* PlaceNode(QTreeWidgetItem* node, bool insert);
    void NodeRenamed(QTreeWidgetItem* node);
    bool AcceptsDrag(QDropEvent* event, QTreeWidgetItem** target) const;
    bool loading_ = false;
};

}  // namespace render
