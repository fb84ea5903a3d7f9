/*
 * Checks the chapter tree and the object list against small books built in memory, and once
 * against a book file written and loaded again. Most cases store a short text stream as the tree
 * object's content, load it, act on the tree and compare a dotted outline of its nodes. Others
 * drive the delete, rename, filter and reload callbacks or count the error dialogs of a load. The
 * streams use page positions, so the order in which the fixture registers its pages matters
 * throughout.
 */
#include "reader/render/chapters/chapter_views.h"

#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"

#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QKeyEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace render {
namespace {

using engine::layout::customObject::Title;
using engine::layout::customObject::TitleCapacity;
namespace dialogs = platform::dialogs;

// Holds three pages at positions 0 beta, 1 Alpha and 2 gamma, and an editable tree linked to them.
// The tree is not loaded yet, so that a test can store its own stream first.
class ChapterViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* title : {"beta", "Alpha", "gamma"}) {
            auto page = set.NewObject(0);
            page->Record().setShortString(engine::layout::page::Title, engine::layout::page::TitleCapacity, title);
            // Ten bytes per letter give beta 40 and the other two 50, which is what the sort by
            // size sees.
            page->SetContent(QByteArray(std::strlen(title) * 10, 'x'));
            set.RegisterObject(std::move(page), 0, -1);
        }
        tree.LinkedAEHset = &set;
        tree.Editable = true;
    }
    void store(const QByteArray& stream) { set.GetPageTreeObject()->SetContent(stream); }
    QByteArray stored() { return set.GetPageTreeObject()->ContentBytes(); }
    QStringList texts() {
        QStringList out;
        for (const engine::ChapterNode& node : tree.Nodes()) {
            // One dot per level: "..Alpha" is a node of depth 2.
            out << QString(node.depth, QLatin1Char('.')) + QString::fromLatin1(node.text);
        }
        return out;
    }

    // Declared before the tree, so it is destroyed after it; the tree keeps a plain pointer to the
    // set.
    engine::TAEHset set;
    TAEHorderedTree tree;
};

TEST_F(ChapterViewsTest, StoredTreeLoadsAndSavesUnchanged) {
    // Each line holds a depth, a number and a text. Here -2 marks the root, -3 a chapter, and a
    // number from 0 up is the page at that position. The x on page lines is not shown, as the node
    // takes its title from the object.
    const QByteArray stream = "a0,-2,Manual\r\na1,-3,First\r\na2,1,x\r\na2,0,x\r\na1,-3,Second\r\na2,2,x\r\n";
    store(stream);
    tree.LoadTree();
    EXPECT_EQ(texts(), (QStringList{"Manual", ".First", "..Alpha", "..beta", ".Second", "..gamma"}));
    QList<engine::TAEHoggetto*> objects = tree.CollectObjects();
    ASSERT_EQ(objects.size(), 3);
    EXPECT_EQ(objects[0], set.GetObject(0, 1));
    EXPECT_EQ(objects[2], set.GetObject(0, 2));
    // The content is wiped first, so the match below proves that SaveTree wrote it.
    store({});
    tree.SaveTree();
    EXPECT_EQ(stored(), stream);
}

TEST_F(ChapterViewsTest, OnlyAMissingStreamMakesTheDefaultTree) {
    tree.LoadTree();  // the book has no tree object yet
    // The set was not loaded from a file, so the root has an empty title; the pages follow in the
    // order of their positions, not by name.
    EXPECT_EQ(texts(), (QStringList{"", ".beta", ".Alpha", ".gamma"}));
    EXPECT_EQ(stored(), "a0,-2,\r\na1,0,x\r\na1,1,x\r\na1,2,x\r\n");  // saved at once

    store(QByteArray());  // stored but empty
    // Empty content must still count as stored, or the load below would build the default tree
    // again.
    ASSERT_TRUE(set.GetPageTreeObject()->HasContent());
    tree.LoadTree();
    EXPECT_EQ(tree.topLevelItemCount(), 0);
}

TEST_F(ChapterViewsTest, ADamagedStreamShowsOneMessageForTheLoad) {
    // Two lines cannot be decoded and one jumps from depth 0 to 5, so both sorts of error occur.
    // Just the decoding message may appear, and the good line after them must still load.
    store("a0,-2,Book\r\nbad one\r\nbad two\r\na5,-3,too deep\r\na1,-3,Kept\r\n");
    testsupport::ScriptedDialogs script;
    script.expect(dialogs::Kind::Error);
    tree.LoadTree();
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0].text, "error decoding nodes");
    EXPECT_EQ(texts(), (QStringList{"Book", ".Kept"}));
}

// A stream nested far deeper than any book needs loads into the tree down to the depth
// cap, with one message for the load; lines after the deep run still load, saving writes
// what the tree holds, and no drop makes the tree deeper than the cap.
TEST_F(ChapterViewsTest, AStreamNestedOneHundredThousandDeepLoadsUpToTheCap) {
    QByteArray stream = "a0,-2,Book\r\n";
    // Each chapter lies one level below the one before, so every step is valid by itself and only
    // the cap stops the run.
    for (int level = 1; level <= 100000; ++level) {
        stream += "a" + QByteArray::number(level) + ",-3,C" + QByteArray::number(level) + "\r\n";
    }
    stream += "a1,-3,After\r\na2,0,x\r\n";
    store(stream);
    testsupport::ScriptedDialogs script;
    script.expect(dialogs::Kind::Error);
    tree.LoadTree();
    ASSERT_EQ(script.seen().size(), 1u);
    EXPECT_EQ(script.seen()[0].text, "error loading nodes");
    const std::vector<engine::ChapterNode> nodes = tree.Nodes();
    // Book and C1 up to the last allowed level make MaxChapterDepth nodes; After and its page add
    // the other two.
    ASSERT_EQ(nodes.size(), size_t(engine::MaxChapterDepth) + 2);
    EXPECT_EQ(nodes[engine::MaxChapterDepth - 1].depth, engine::MaxChapterDepth - 1);
    EXPECT_EQ(nodes[engine::MaxChapterDepth - 1].text, "C" + QByteArray::number(engine::MaxChapterDepth - 1));
    EXPECT_EQ(texts().mid(engine::MaxChapterDepth), (QStringList{".After", "..beta"}));
    EXPECT_EQ(tree.CollectObjects(), (QList<engine::TAEHoggetto*>{set.GetObject(0, 0)}));

    // The deepest chapter takes no further level: neither a subtree nor a single node.
    auto find = [&](const QString& text) {
        return tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    };
    QTreeWidgetItem* deepest = find(QStringLiteral("C%1").arg(engine::MaxChapterDepth - 1));
    ASSERT_NE(deepest, nullptr);
    // The deepest chapter sits at MaxChapterDepth - 1, so a child would land on the cap itself,
    // which is already refused. After also brings its page, one level more.
    EXPECT_FALSE(tree.DropNode(find("After"), deepest));
    EXPECT_FALSE(tree.DropNode(find("beta"), deepest));
    // Near the top there is room. The page only changes its place, so the node count checked at
    // the end stays the same.
    EXPECT_TRUE(tree.DropNode(find("beta"), find("C1")));

    store({});
    tree.SaveTree();
    tree.LoadTree();
    // The script expects one dialog, so a second one during this load would show up in the count.
    EXPECT_EQ(script.seen().size(), 1u) << "the saved tree reads back whole";
    EXPECT_EQ(tree.Nodes().size(), size_t(engine::MaxChapterDepth) + 2);
}

TEST_F(ChapterViewsTest, DropsKeepTheTreeWhole) {
    // The outline is Book with A, B and a plain node; A holds A1, which holds beta, and B holds
    // Alpha.
    store("a0,-2,Book\r\na1,-3,A\r\na2,-3,A1\r\na3,0,x\r\na1,-3,B\r\na2,1,x\r\na1,-1,plain\r\n");
    tree.LoadTree();
    auto find = [&](const QString& text) { return tree.findItems(text, Qt::MatchExactly | Qt::MatchRecursive).value(0); };
    QTreeWidgetItem* root = tree.topLevelItem(0);
    // Refused: on itself, on a descendant, the root moved, on a node without data.
    EXPECT_FALSE(tree.DropNode(find("A"), find("A")));
    EXPECT_FALSE(tree.DropNode(find("A"), find("A1")));
    EXPECT_FALSE(tree.DropNode(find("A"), find("beta")));
    EXPECT_FALSE(tree.DropNode(root, find("B")));
    EXPECT_FALSE(tree.DropNode(find("B"), find("plain")));
    // On a chapter: its last child; on an object: just before it.
    EXPECT_TRUE(tree.DropNode(find("beta"), find("A")));
    // By now A holds A1 and beta. B lands between them and brings Alpha along, one level deeper
    // than before.
    EXPECT_TRUE(tree.DropNode(find("B"), find("beta")));
    EXPECT_TRUE(tree.DropObject(engine::makeObjectId(0, 2), find("A1")));
    EXPECT_EQ(texts(), (QStringList{"Book", ".A", "..A1", "...gamma", "..B", "...Alpha", "..beta", ".plain"}));
    tree.Editable = false;
    // Editable is read at the moment of the drop, so switching it off also stops moves of nodes
    // loaded earlier.
    EXPECT_FALSE(tree.DropNode(find("B"), root));
}

TEST_F(ChapterViewsTest, DeletingNeverTakesTheRootAndAsksForKindTwelve) {
    tree.LoadTree();
    QTreeWidgetItem* root = tree.topLevelItem(0);
    EXPECT_FALSE(tree.DeleteNode(root));
    tree.setCurrentItem(root->child(0));
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // Goes through keyPressEvent, which deletes the current node, here beta.
    QApplication::sendEvent(&tree, &del);
    EXPECT_EQ(texts(), (QStringList{"", ".Alpha", ".gamma"}));

    for (const char* title : {"one", "two"}) {
        auto custom = set.NewObject(12);
        custom->Record().setShortString(Title, TitleCapacity, title);
        set.RegisterObject(std::move(custom), 12, -1);
    }
    // A second tree on the same set uses the kind-12 tree object, so the page tree is not
    // disturbed. With nothing stored it builds a default: a root with both objects under it.
    TAEHorderedTree customTree;
    customTree.LinkedAEHset = &set;
    customTree.Objects = 12;
    customTree.Editable = true;
    customTree.LoadTree();
    bool allow = false;
    int asked = 0;
    int after = 0;
    customTree.OnDel = [&](TAEHorderedTree&, QTreeWidgetItem&, bool& a) {
        ++asked;
        a = allow;
    };
    customTree.OnAfterDel = [&](TAEHorderedTree&) { ++after; };
    QTreeWidgetItem* one = customTree.topLevelItem(0)->child(0);
    // The handler is asked and refuses, so the node stays valid for the second try and OnAfterDel
    // has not run. After both tries that makes two questions and one deletion.
    EXPECT_FALSE(customTree.DeleteNode(one));
    allow = true;
    EXPECT_TRUE(customTree.DeleteNode(one));
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(after, 1);

    // A renamed kind-12 node renames its object.
    QTreeWidgetItem* two = customTree.topLevelItem(0)->child(0);
    two->setText(0, "renamed");
    // Setting the text raises itemChanged, which writes the title into the record. The object is
    // still at position 1, because deleting the node of the first one left the set alone.
    EXPECT_EQ(set.GetObject(12, 1)->GetTitle(), "renamed");
}

TEST_F(ChapterViewsTest, NewNodesGoUnderTheSelectedChapter) {
    store("a0,-2,Book\r\na1,-3,A\r\na2,0,x\r\n");
    tree.LoadTree();
    QTreeWidgetItem* beta = tree.topLevelItem(0)->child(0)->child(0);
    tree.setCurrentItem(beta);
    // The selected node is a page, so with insert set the chapter goes into the same parent, just
    // before it.
    tree.AddChapter("before beta", true);
    tree.setCurrentItem(tree.topLevelItem(0));
    // The root is selected and insert is off, so gamma is appended after A and becomes the current
    // node.
    tree.AddObjectNode(engine::makeObjectId(0, 2), false);
    EXPECT_EQ(tree.AddObjectNode(engine::makeObjectId(12, 0), false), nullptr);
    // Acts on gamma, since the refused kind-12 id above changed neither tree nor selection, and
    // lifts it above A.
    tree.MoveNodeUp();
    EXPECT_EQ(texts(), (QStringList{"Book", ".gamma", ".A", "..before beta", "..beta"}));
}

TEST_F(ChapterViewsTest, ListFillsFiltersAndSorts) {
    TAEHListView list;
    list.LinkedAEHset = &set;
    int reloads = 0;
    list.OnReload = [&](TAEHListView&) { ++reloads; };
    list.OnFilter = [](TAEHListView&, engine::TAEHoggetto& object, bool& include) {
        // Replaces the built-in decision completely, which keeps gamma out of the rows.
        include = object.GetTitle() != "gamma";
    };
    list.FillItems();
    EXPECT_EQ(reloads, 1);
    auto column = [&](int c) {
        QStringList out;
        for (int i = 0; i < list.topLevelItemCount(); ++i) {
            out << list.topLevelItem(i)->text(c);
        }
        return out;
    };
    EXPECT_EQ(column(0), (QStringList{"beta", "Alpha"}));  // by size: 40, 50
    // The hex column shows positions in the set: 0 for beta and 1 for Alpha.
    EXPECT_EQ(column(4), (QStringList{"000000", "000001"}));
    list.SortByColumn(0);
    EXPECT_EQ(column(0), (QStringList{"Alpha", "beta"}));
    // Page number downward: Alpha at position 1 comes first, which the selection below relies on.
    list.SortByColumn(-3);
    EXPECT_EQ(column(3), (QStringList{"1", "0"}));
    list.setCurrentItem(list.topLevelItem(0));
    EXPECT_EQ(list.SelectedObject(), set.GetObject(0, 1));

    // Kinds without an icon of their own show the folder, whatever was looked up before.
    set.RegisterObject(set.NewObject(2), 2, -1);
    list.Objects = 2;
    list.OnFilter = nullptr;
    list.FillItems();
    ASSERT_EQ(list.topLevelItemCount(), 1);
    EXPECT_EQ(list.topLevelItem(0)->icon(0).name(), QStringLiteral("folder"));
}

}  // namespace
}  // namespace render

namespace render {
namespace {

// A book written with a chapter outline shows that tree once opened.
TEST(ChapterViewsBookTest, ABuiltBookShowsItsStoredTree) {
    aehbuild::BookPlan plan;
    for (const char* title : {"Welcome", "Install", "Use"}) {
        aehbuild::ObjectPlan page;
        page.kind = 0;
        page.title = title;
        // The zero byte is added on its own because a byte array built from a literal stops at the
        // first zero.
        page.content = QByteArray("<Z S0 >") + '\0';
        plan.objects.append(page);
    }
    // Two spaces of indent make one level. As the expected titles below show, "=" gives the root,
    // "#" and a number the page at that position, and plain text a chapter.
    plan.chapters = {"= manual.aeh", "  #0", "  Getting started", "    #1", "    #2"};
    const QString path = testsupport::scratchDir() + "/chapters.aeh";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(aehbuild::build(plan).bytes);
    // Closing flushes the bytes to disk before the set reads the same path.
    file.close();

    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(path));
    TAEHorderedTree tree;
    tree.LinkedAEHset = &set;
    tree.LoadTree();
    QStringList shown;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        shown << (*it)->text(0);
    }
    // The root reads manual.aeh although the file is chapters.aeh, so the stored outline was used;
    // a default tree would carry the file's own name.
    EXPECT_EQ(shown, (QStringList{"manual.aeh", "Welcome", "Getting started", "Install", "Use"}));
    EXPECT_EQ(tree.CollectObjects().size(), 3);

    // Root, chapter and page icons show without a desktop session choosing an icon theme.
    TAEHListView list;
    list.LinkedAEHset = &set;
    list.FillItems();
    for (QTreeWidgetItemIterator it(&tree); *it; ++it) {
        EXPECT_FALSE((*it)->icon(0).pixmap(16, 16).isNull()) << (*it)->text(0).toStdString();
    }
    EXPECT_FALSE(list.topLevelItem(0)->icon(0).pixmap(16, 16).isNull());
    // Pictures are saved only when the variable is set; nothing is checked in this branch.
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at them
        tree.resize(240, 160);
        tree.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/chapter-tree.png"));
        list.resize(420, 160);
        list.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/page-list.png"));
    }
}

}  // namespace
}  // namespace render
