/*
 * Shows the objects of an open book in two widgets: a flat, sortable list of one kind and an
 * ordered tree whose shape is kept in the book. Items hold object ids, not pointers, and the
 * object is looked up again through LinkedAEHset, which must be set before a fill or load.
 * LoadTree turns the stored stream into nodes and nodes into items, and SaveTree goes the other
 * way. Adding, moving, dropping and deleting change just the items, so the caller has to run
 * SaveTree to keep them. A drag from the list ends in the tree as a new object node.
 */
#include "reader/render/chapters/chapter_views.h"

#include "platform/text/cp1252.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/folders.h"
#include "reader/engine/util/messages.h"

#include <QDropEvent>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>

#include <algorithm>
#include <utility>
#include <vector>

namespace render {

namespace {

// Both roles live in column 0. Tree items carry TypeRole, plus IdRole on object nodes; list rows
// carry IdRole alone.
constexpr int TypeRole = Qt::UserRole;
constexpr int IdRole = Qt::UserRole + 1;

// A node's depth: 0 for a top-level node.
int depthOf(const QTreeWidgetItem* item) {
    int depth = 0;
    // Counts the parents above the node, so a page in a chapter under the root has two and gets
    // depth 2.
    for (const QTreeWidgetItem* up = item->parent(); up; up = up->parent()) {
        ++depth;
    }
    return depth;
}

// How many levels a node's subtree reaches below the node (0 for a node without
// children), walked without recursion.
int heightOf(const QTreeWidgetItem* item) {
    int height = 0;
    // Each entry pairs a node with its level below the start. The order of visits does not matter,
    // since only the greatest level is kept: a chapter holding a chapter holding a page gives 2.
    std::vector<std::pair<const QTreeWidgetItem*, int>> open{{item, 0}};
    while (!open.empty()) {
        const auto [node, level] = open.back();
        open.pop_back();
        height = std::max(height, level);
        for (int i = 0; i < node->childCount(); ++i) {
            open.emplace_back(node->child(i), level + 1);
        }
    }
    return height;
}

// The icon of a file type, looked up once per run.
QIcon iconOf(const QString& name) {
    // Keyed by the whole name, not the suffix, so the fixed names such as "i.txt" share one entry
    // while real file names passed in from the list add one each.
    static QHash<QString, QIcon> icons;
    auto it = icons.find(name);
    if (it == icons.end()) {
        it = icons.insert(name, engine::SystemIcon(engine::SystemIconIndex(name)));
    }
    return *it;
}

// Image 3 of the shell's image list, the closed folder (not whichever file type happened
// to be looked up third).
QIcon imageThree() {
    // Built on the first call and kept from then on. The generic icon is also the fallback when
    // the theme has no folder icon.
    static const QIcon icon = [] {
        const QIcon generic = engine::SystemIcon(0);  // also makes the icon theme ready
        return QIcon::fromTheme(QStringLiteral("folder"), generic);
    }();
    return icon;
}

// Titles and file names are held as code page 1252 bytes; text read back from tree items goes
// through encodeCp1252 for the reverse trip.
QString shown(const QByteArray& stored) {
    return platform::text::decodeCp1252(stored);
}

// The number of a sub-item as the sort reads it: "0" + text as decimal, 0 when not one.
qint64 sortNumber(const QString& text) {
    bool ok = false;
    // The leading zero lets an empty cell parse: "" becomes "0" and "57" becomes "057", read as
    // decimal 57. "-5" becomes "0-5", fails to parse and counts as 0.
    const qint64 value = (QStringLiteral("0") + text).toLongLong(&ok);
    return ok ? value : 0;
}

}  // namespace

// ---------------------------------------------------------------- list view

TAEHListView::TAEHListView(QWidget* parent) : QTreeWidget(parent) {
    setHeaderLabels({QStringLiteral("Title"), QStringLiteral("Size"), QStringLiteral("File name"),
                     QStringLiteral("# page"), QString()});
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    header()->setSectionsClickable(true);
    // A click passes the column as it is, so it sorts upward each time; the reversed order is
    // reached only by calling SortByColumn with a negative number. The untitled column 4 does not
    // react to clicks.
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column <= 3) {
            SortByColumn(column);
        }
    });
}

void TAEHListView::FillItems() {
    // The old rows are destroyed here, so item pointers taken before a refill must not be used
    // after it. Without a linked set the list stays empty, yet OnReload still runs.
    clear();
    if (LinkedAEHset) {
        const int count = LinkedAEHset->GetObjectCount(Objects);
        // The index is the object's position in the set and also counts the skipped objects, so
        // the page numbers written below can have gaps.
        for (int i = 0; i < count; ++i) {
            engine::TAEHoggetto* object = LinkedAEHset->GetObject(Objects, i);
            if (!engine::IsLiveObject(object)) {
                continue;
            }
            const QByteArray title = object->GetTitle();
            bool include = true;
            if (Objects == 1 && title.startsWith("vexo:")) {
                include = false;  // links inside the book are not listed
            }
            if (Objects == 13 && object->Record().byteAt(engine::layout::dataObject::ListFlag) != 11) {
                include = false;
            }
            // The filter runs after the built-in rules and has the last word: it gets their result
            // in include and may bring back an object they left out.
            if (OnFilter) {
                OnFilter(*this, *object, include);
            }
            if (!include) {
                continue;
            }
            const QString fileName = shown(object->FileName());
            auto* row = new QTreeWidgetItem(this);
            row->setText(0, shown(title));
            row->setText(1, QString::number(object->ObjectSize()));
            row->setText(2, fileName);
            if (Objects == 0) {
                row->setText(3, QString::number(i));
                // The position again as six upper-case hex digits: 26 gives "00001A".
                row->setText(4, QStringLiteral("%1").arg(i, 6, 16, QLatin1Char('0')).toUpper());
            }
            row->setData(0, IdRole, object->GetId());
            switch (Objects) {
                case 0:
                    row->setIcon(0, iconOf(QStringLiteral("i.txt")));
                    break;
                case 1:
                    // The order of the tests decides. "Faq.htm" gets the folder because of its F,
                    // while "Menu.html" gets the page icon because its suffix is tested before the
                    // M. The letters are case-sensitive, the suffix is not, and a title matching
                    // none of them has no icon.
                    if (title.startsWith('F')) {
                        row->setIcon(0, imageThree());
                    } else if (title.startsWith('H') || QFileInfo(shown(title)).suffix().startsWith(
                                                              QStringLiteral("htm"), Qt::CaseInsensitive)) {
                        row->setIcon(0, iconOf(QStringLiteral("i.htm")));
                    } else if (title.startsWith('M')) {
                        row->setIcon(0, iconOf(QStringLiteral("i.msg")));
                    }
                    break;
                case 3:
                case 5:
                    // The real file name goes in here, so the icon follows the object's own file
                    // type.
                    row->setIcon(0, iconOf(fileName));
                    break;
                case 4:
                    break;
                case 12:
                    row->setIcon(0, iconOf(QStringLiteral("i.ini")));
                    break;
                case 13:
                    row->setIcon(0, iconOf(QStringLiteral("i.dsn")));
                    break;
                default:
                    row->setIcon(0, imageThree());
                    break;
            }
        }
        // A refill drops an order chosen earlier and starts again by size, smallest first.
        SortByColumn(1);
    }
    if (OnReload) {
        OnReload(*this);
    }
}

void TAEHListView::SortByColumn(int column) {
    const bool reverse = column < 0;
    const int by = std::abs(column);
    QList<QTreeWidgetItem*> rows;
    // Rows are taken out of the widget, which hands over their ownership, and go back together at
    // the end. Nothing may return between the two steps, or the rows leak. The selection does not
    // survive the round trip.
    while (topLevelItemCount() > 0) {
        rows.append(takeTopLevelItem(0));
    }
    auto compare = [by](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        // Size and page number compare as numbers, so 9 comes before 10; as text it would be the
        // other way round.
        if (by == 1 || by == 3) {
            const qint64 x = sortNumber(a->text(by));
            const qint64 y = sortNumber(b->text(by));
            return x < y ? -1 : (x > y ? 1 : 0);
        }
        return QString::compare(a->text(by), b->text(by), Qt::CaseInsensitive);
    };
    // Reversing flips the comparison instead of the finished list. It stays a strict ordering, as
    // the sort requires, and rows with equal keys keep their earlier order in both directions.
    std::stable_sort(rows.begin(), rows.end(), [&](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
        const int c = compare(a, b);
        return reverse ? c > 0 : c < 0;
    });
    addTopLevelItems(rows);
}

engine::ObjectId TAEHListView::RowObjectId(const QTreeWidgetItem* row) {
    return row ? row->data(0, IdRole).value<engine::ObjectId>() : engine::NoObject;
}

engine::ObjectId TAEHListView::SelectedObjectId() const {
    const QList<QTreeWidgetItem*> rows = selectedItems();
    return rows.isEmpty() ? engine::NoObject : RowObjectId(rows.first());
}

engine::TAEHoggetto* TAEHListView::SelectedObject() const {
    const engine::ObjectId id = SelectedObjectId();
    return id == engine::NoObject || !LinkedAEHset ? nullptr : LinkedAEHset->GetObjectById(id);
}

void TAEHListView::mousePressEvent(QMouseEvent* event) {
    // The right press ends here and does not reach the base class, so the click signal is raised
    // by hand for listeners. A press on empty space is swallowed too and leaves the selection
    // alone.
    if (event->button() == Qt::RightButton && RightMouseSelect) {
        if (QTreeWidgetItem* row = itemAt(event->position().toPoint())) {
            setCurrentItem(row);
            emit itemClicked(row, 0);
        }
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

// ---------------------------------------------------------------- ordered tree

TAEHorderedTree::TAEHorderedTree(QWidget* parent) : QTreeWidget(parent) {
    setHeaderHidden(true);
    setColumnCount(1);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    // itemChanged fires for changes made by code as well as by the user, so setText on a node in
    // the tree also counts as a rename. The loading_ flag keeps a load from writing titles back.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* node, int) {
        if (!loading_) {
            NodeRenamed(node);
        }
    });
}

// A null node reads as Plain. Callers rely on this to pass currentItem() without testing it first.
engine::ChapterNode::Type TAEHorderedTree::NodeType(const QTreeWidgetItem* node) {
    return node ? static_cast<engine::ChapterNode::Type>(node->data(0, TypeRole).toInt())
                : engine::ChapterNode::Type::Plain;
}

// The id in a node can outlast its object, so the lookup is checked with IsLiveObject and callers
// must expect nullptr even for an object node.
engine::TAEHoggetto* TAEHorderedTree::NodeObject(const QTreeWidgetItem* node) const {
    if (NodeType(node) != engine::ChapterNode::Type::Object || !LinkedAEHset) {
        return nullptr;
    }
    engine::TAEHoggetto* object = LinkedAEHset->GetObjectById(node->data(0, IdRole).value<engine::ObjectId>());
    return engine::IsLiveObject(object) ? object : nullptr;
}

engine::TAEHoggetto* TAEHorderedTree::AttachTreeObject() {
    if (!LinkedAEHset) {
        return nullptr;
    }
    // Any kind other than 12 works on the page tree.
    return Objects == 12 ? LinkedAEHset->GetCustomTreeObject() : LinkedAEHset->GetPageTreeObject();
}

// The item comes back detached and owned by the caller, who must put it into a tree. The depth in
// the node is not read here; its place is the caller's choice.
QTreeWidgetItem* TAEHorderedTree::MakeNode(const engine::ChapterNode& node) {
    auto* item = new QTreeWidgetItem();
    item->setText(0, shown(node.text));
    item->setData(0, TypeRole, static_cast<int>(node.type));
    // Flags are fixed when the item is made. Changing Editable later does not alter nodes already
    // in the tree, so set it before LoadTree.
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
    switch (node.type) {
        case engine::ChapterNode::Type::Root:
            item->setIcon(0, iconOf(QStringLiteral("i.aeh")));
            flags |= Qt::ItemIsEditable | Qt::ItemIsDropEnabled;
            break;
        case engine::ChapterNode::Type::Chapter:
            item->setIcon(0, iconOf(QStringLiteral("i.hlp")));
            flags |= Qt::ItemIsDropEnabled;
            if (Editable) {
                flags |= Qt::ItemIsEditable;
            }
            break;
        case engine::ChapterNode::Type::Object:
            item->setData(0, IdRole, node.object);
            item->setIcon(0, iconOf(Objects == 12 ? QStringLiteral("i.ini") : QStringLiteral("i.txt")));
            flags |= Qt::ItemIsDropEnabled;
            // Page nodes cannot be retyped, in step with NodeRenamed, which writes a title back
            // for kind 12 alone.
            if (Editable && Objects == 12) {
                flags |= Qt::ItemIsEditable;
            }
            break;
        case engine::ChapterNode::Type::Plain:
            break;
    }
    item->setFlags(flags);
    return item;
}

void TAEHorderedTree::LoadTree() {
    engine::TAEHoggetto* treeObject = AttachTreeObject();
    loading_ = true;
    clear();
    if (!treeObject) {
        loading_ = false;
        return;
    }
    std::vector<engine::ChapterNode> nodes;
    // Having content differs from having nodes: a stream that is stored but empty loads as an
    // empty tree, and the default is not built over it.
    const bool stored = treeObject->HasContent();
    if (stored) {
        const engine::ChapterStreamRead read =
            engine::ReadChapterStream(treeObject->ContentBytes(), LinkedAEHset, Objects);
        // The nodes that could be read are shown even when an error is reported. If both sorts of
        // damage occurred, the decoding message is the one shown.
        nodes = read.nodes;
        // One message for the whole load, however many lines were damaged.
        if (read.decodeError) {
            engine::ShowError(QStringLiteral("error decoding nodes"));
        } else if (read.levelError || read.tooDeep) {
            engine::ShowError(QStringLiteral("error loading nodes"));
        }
    } else {
        // The default root is titled with the bare file name, without its folder.
        const QByteArray rootTitle =
            platform::text::encodeCp1252(QFileInfo(LinkedAEHset->AEHFileName()).fileName());
        nodes = engine::DefaultChapterTree(*LinkedAEHset, Objects, rootTitle);
    }
    // The nodes are built detached and enter the view in one go, so the view lays out
    // once instead of once per node.
    QList<QTreeWidgetItem*> topLevel;
    // The chain of nodes from the top level down to the node added last.
    std::vector<QTreeWidgetItem*> path;
    for (const engine::ChapterNode& node : nodes) {
        QTreeWidgetItem* item = MakeNode(node);
        // Cutting the chain to the node's depth leaves its parent at the end. After depths 0, 1, 2
        // it holds three items; a node of depth 1 cuts it to one, the root. This relies on no node
        // being more than one level deeper than the node before it, since growing the chain would
        // put null parents in it.
        path.resize(static_cast<size_t>(node.depth));
        if (path.empty()) {
            topLevel.append(item);
        } else {
            path.back()->addChild(item);
        }
        path.push_back(item);
    }
    addTopLevelItems(topLevel);
    // Expansion belongs to the view, so it can be set only once the items are in the tree.
    expandAll();
    loading_ = false;
    // Saving the default at once means the next load finds content and takes the stored path.
    if (!stored) {
        SaveTree();
    }
}

std::vector<engine::ChapterNode> TAEHorderedTree::Nodes() const {
    std::vector<engine::ChapterNode> nodes;
    // Pre-order without recursion: the iterator walks the tree, the depth is counted up
    // the parents (never more than the depth cap allows a tree to have).
    for (QTreeWidgetItemIterator it(const_cast<TAEHorderedTree*>(this)); *it; ++it) {
        QTreeWidgetItem* item = *it;
        engine::ChapterNode node;
        node.depth = depthOf(item);
        node.type = NodeType(item);
        node.text = platform::text::encodeCp1252(item->text(0));
        if (node.type == engine::ChapterNode::Type::Object) {
            node.object = item->data(0, IdRole).value<engine::ObjectId>();
        }
        nodes.push_back(node);
    }
    return nodes;
}

void TAEHorderedTree::SaveTree() {
    if (engine::TAEHoggetto* treeObject = AttachTreeObject()) {
        treeObject->SetContent(engine::WriteChapterStream(Nodes()));
    }
}

// Chapters, plain nodes and nodes whose object is gone add nothing; an object placed at two nodes
// appears twice.
QList<engine::TAEHoggetto*> TAEHorderedTree::CollectObjects() const {
    QList<engine::TAEHoggetto*> objects;
    for (QTreeWidgetItemIterator it(const_cast<TAEHorderedTree*>(this)); *it; ++it) {
        if (engine::TAEHoggetto* object = NodeObject(*it)) {
            objects.append(object);
        }
    }
    return objects;
}

QTreeWidgetItem* TAEHorderedTree::PlaceNode(QTreeWidgetItem* node, bool insert) {
    QTreeWidgetItem* selected = currentItem();
    QTreeWidgetItem* parent = nullptr;
    if (selected) {
        // A chapter or the root takes the new node itself; for an object or plain node the parent
        // does.
        const auto type = NodeType(selected);
        parent = type == engine::ChapterNode::Type::Chapter || type == engine::ChapterNode::Type::Root
                     ? selected
                     : selected->parent();
    }
    // With nothing selected, or a top-level node that cannot hold children, the first top-level
    // item becomes the parent. The node itself goes to the top level only when the tree is empty.
    if (!parent && topLevelItemCount() > 0) {
        parent = topLevelItem(0);  // the root
    }
    if (!parent) {
        // With insert set, a selected child gives up its row: selecting the third child puts the
        // new node at index 2 and pushes the old one down. A selected chapter gets the node as its
        // first child. The remaining cases append.
        addTopLevelItem(node);
    } else if (insert && selected && selected->parent() == parent) {
        parent->insertChild(parent->indexOfChild(selected), node);
    } else if (insert && selected == parent && parent->childCount() > 0) {
        parent->insertChild(0, node);
    } else {
        parent->addChild(node);
    }
    if (parent) {
        // The parent is opened and the node made current so that the caller can start editing it
        // in view.
        parent->setExpanded(true);
    }
    setCurrentItem(node);
    return node;
}

QTreeWidgetItem* TAEHorderedTree::AddChapter(const QString& title, bool insert) {
    engine::ChapterNode chapter;
    chapter.type = engine::ChapterNode::Type::Chapter;
    chapter.text = platform::text::encodeCp1252(title);
    QTreeWidgetItem* node = PlaceNode(MakeNode(chapter), insert);
    // The title editor opens right away so the user can type over the given title; MakeNode sets
    // the editable flag on chapters under the same condition.
    if (Editable) {
        editItem(node, 0);
    }
    return node;
}

QTreeWidgetItem* TAEHorderedTree::AddObjectNode(engine::ObjectId id, bool insert) {
    engine::TAEHoggetto* object = LinkedAEHset ? LinkedAEHset->GetObjectById(id) : nullptr;
    // The kind held in the id must match the tree, so a page cannot enter the kind-12 tree or the
    // reverse. The caller gets nullptr and the tree is unchanged.
    if (!engine::IsLiveObject(object) || engine::idKindByte(id) != Objects) {
        return nullptr;
    }
    QTreeWidgetItem* node = PlaceNode(MakeNode({0, engine::ChapterNode::Type::Object, id, object->GetTitle()}), insert);
    if (Editable && Objects == 12) {
        editItem(node, 0);
    }
    return node;
}

namespace {

void moveAmongSiblings(QTreeWidget* tree, QTreeWidgetItem* node, int step) {
    QTreeWidgetItem* parent = node->parent();
    const int row = parent ? parent->indexOfChild(node) : tree->indexOfTopLevelItem(node);
    const int count = parent ? parent->childCount() : tree->topLevelItemCount();
    const int to = row + step;
    // A first or last sibling stays put; a move does not carry a node out of its parent.
    if (to < 0 || to >= count) {
        return;
    }
    // The view forgets the expanded state when an item leaves it, so it is read before the take
    // and set again after the insert.
    const bool expanded = node->isExpanded();
    if (parent) {
        // The target row counts the siblings after the take. Moving row 1 of three down leaves
        // two, and inserting at 2 puts the node last.
        parent->takeChild(row);
        parent->insertChild(to, node);
    } else {
        tree->takeTopLevelItem(row);
        tree->insertTopLevelItem(to, node);
    }
    node->setExpanded(expanded);
    tree->setCurrentItem(node);
}

}  // namespace

void TAEHorderedTree::MoveNodeUp() {
    if (Editable && currentItem()) {
        moveAmongSiblings(this, currentItem(), -1);
    }
}

void TAEHorderedTree::MoveNodeDown() {
    if (Editable && currentItem()) {
        moveAmongSiblings(this, currentItem(), 1);
    }
}

bool TAEHorderedTree::DeleteNode(QTreeWidgetItem* node) {
    if (!Editable || !node || NodeType(node) == engine::ChapterNode::Type::Root) {
        return false;
    }
    if (Objects == 12) {
        // Refusal is the starting value, so without an OnDel handler a kind-12 node cannot be
        // deleted.
        bool allow = false;
        if (OnDel) {
            OnDel(*this, *node, allow);
        }
        if (!allow) {
            return false;
        }
    }
    // The whole subtree goes with the node, and pointers to any item in it become invalid. The
    // objects the nodes stood for are not touched here.
    delete node;
    if (OnAfterDel) {
        OnAfterDel(*this);
    }
    return true;
}

QString TAEHorderedTree::SelectedChapterTitle() const {
    QTreeWidgetItem* node = currentItem();
    return NodeType(node) == engine::ChapterNode::Type::Chapter ? node->text(0) : QString();
}

engine::TAEHoggetto* TAEHorderedTree::SelectedObject() const {
    return NodeObject(currentItem());
}

void TAEHorderedTree::NodeRenamed(QTreeWidgetItem* node) {
    // Renaming a chapter writes nothing now, as its title lives in the tree until SaveTree. A
    // kind-12 object gets the title in its own record at once, within the field's capacity.
    if (engine::TAEHoggetto* object = NodeObject(node)) {
        if (Objects == 12) {
            object->Record().setShortString(engine::layout::customObject::Title,
                                            engine::layout::customObject::TitleCapacity,
                                            platform::text::encodeCp1252(node->text(0)));
            if (OnRenameItem) {
                OnRenameItem(*this, *node);
            }
        }
    }
}

bool TAEHorderedTree::CanDropNode(const QTreeWidgetItem* moved, const QTreeWidgetItem* target) const {
    if (!Editable || !moved || !target || moved == target || NodeType(moved) == engine::ChapterNode::Type::Root ||
        NodeType(target) == engine::ChapterNode::Type::Plain) {
        return false;
    }
    // A node moved under its own descendant would cut the target off together with itself, so the
    // target's parents are climbed first.
    for (const QTreeWidgetItem* up = target->parent(); up; up = up->parent()) {
        if (up == moved) {
            return false;  // onto one of its own descendants
        }
    }
    // The tree never grows past the depth a stored tree may have.
    const auto type = NodeType(target);
    // A chapter or the root takes the node one level down; other targets take it beside them. A
    // chapter holding one page, dropped on a chapter of depth 2, reaches 2 + 1 + 1 = 4, which must
    // be below the cap because depths start at 0.
    const bool under = type == engine::ChapterNode::Type::Chapter || type == engine::ChapterNode::Type::Root;
    return depthOf(target) + (under ? 1 : 0) + heightOf(moved) < engine::MaxChapterDepth;
}

namespace {

// Puts a detached node at its drop place: the last child of a chapter or the root, else
// before the target among the target's siblings.
void placeDropped(QTreeWidget* tree, QTreeWidgetItem* node, QTreeWidgetItem* target) {
    const auto type = TAEHorderedTree::NodeType(target);
    if (type == engine::ChapterNode::Type::Chapter || type == engine::ChapterNode::Type::Root) {
        target->addChild(node);
        target->setExpanded(true);
    } else if (QTreeWidgetItem* parent = target->parent()) {
        // The index is looked up after DropNode has detached the node, so it is right for siblings
        // too: with X, Y, Z, dropping X on Z leaves Y, Z, finds Z at 1 and gives Y, X, Z.
        parent->insertChild(parent->indexOfChild(target), node);
    } else {
        tree->insertTopLevelItem(tree->indexOfTopLevelItem(target), node);
    }
    tree->setCurrentItem(node);
}

}  // namespace

bool TAEHorderedTree::DropNode(QTreeWidgetItem* moved, QTreeWidgetItem* target) {
    if (!CanDropNode(moved, target)) {
        return false;
    }
    const bool expanded = moved->isExpanded();
    if (QTreeWidgetItem* parent = moved->parent()) {
        // Taking the node out passes its ownership to this method until placeDropped puts it back
        // with its children.
        parent->removeChild(moved);
    } else {
        takeTopLevelItem(indexOfTopLevelItem(moved));
    }
    placeDropped(this, moved, target);
    moved->setExpanded(expanded);
    return true;
}

bool TAEHorderedTree::DropObject(engine::ObjectId id, QTreeWidgetItem* target) {
    engine::TAEHoggetto* object = LinkedAEHset ? LinkedAEHset->GetObjectById(id) : nullptr;
    if (!Editable || !target || NodeType(target) == engine::ChapterNode::Type::Plain ||
        !engine::IsLiveObject(object) || engine::idKindByte(id) != Objects) {
        return false;
    }
    // A drop from the list makes a new node; the list row stays where it is.
    placeDropped(this, MakeNode({0, engine::ChapterNode::Type::Object, id, object->GetTitle()}), target);
    return true;
}

void TAEHorderedTree::keyPressEvent(QKeyEvent* event) {
    // While a title is being edited, Delete belongs to the editor. Otherwise the key is used up
    // here even if DeleteNode refuses.
    if (event->key() == Qt::Key_Delete && event->modifiers() == Qt::NoModifier && state() != EditingState) {
        DeleteNode(currentItem());
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

void TAEHorderedTree::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && LeftMouseSelect) {
        if (QTreeWidgetItem* node = itemAt(event->position().toPoint())) {
            setCurrentItem(node);
        }
    }
    QTreeWidget::mousePressEvent(event);
}

// The target is filled in even on refusal and is null over empty space. A drag within the tree is
// taken to move the current node; a drag from outside must come from a list view, and the object's
// kind is left to DropObject.
bool TAEHorderedTree::AcceptsDrag(QDropEvent* event, QTreeWidgetItem** target) const {
    *target = itemAt(event->position().toPoint());
    if (!Editable || !*target || NodeType(*target) == engine::ChapterNode::Type::Plain) {
        return false;
    }
    if (event->source() == this) {
        return CanDropNode(currentItem(), *target);
    }
    return qobject_cast<TAEHListView*>(event->source()) != nullptr;
}

void TAEHorderedTree::dragEnterEvent(QDragEnterEvent* event) {
    // Only the source is judged on entry, since the node under the pointer changes; dragMoveEvent
    // tests each target.
    if (Editable && (event->source() == this || qobject_cast<TAEHListView*>(event->source()))) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TAEHorderedTree::dragMoveEvent(QDragMoveEvent* event) {
    QTreeWidgetItem* target = nullptr;
    if (AcceptsDrag(event, &target)) {
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TAEHorderedTree::dropEvent(QDropEvent* event) {
    QTreeWidgetItem* target = nullptr;
    // The target is tested again at the drop itself, because DropNode and DropObject need the node
    // under the final position.
    if (!AcceptsDrag(event, &target)) {
        event->ignore();
        return;
    }
    if (event->source() == this) {
        DropNode(currentItem(), target);
    } else if (auto* list = qobject_cast<TAEHListView*>(event->source())) {
        DropObject(list->SelectedObjectId(), target);
    }
    // The drop is done here; the view must not move items itself as well.
    event->setDropAction(Qt::IgnoreAction);
    event->accept();
}

}  // namespace render
