/*
 * Checks that undo records land in the right list of a TAEHset, that each kind of record keeps its
 * data, and that the numbered control list copes with gaps and destroyed controls. Records are
 * created through the static Make functions, which hand ownership to the set and answer a plain
 * pointer for inspection.
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/undo.h"
#include "reader/engine/format/layout.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(UndoList, DepthTenKeepsElevenRecords) {
    TAEHset set;
    UndoPath path{{0, 2}, &set};
    // The twelfth record finds 11 in the list, more than the depth of 10, so "0" is dropped and
    // "1" to "11" remain.
    for (int i = 0; i < 12; ++i) {
        ASSERT_NE(TimBackup::Make(path, UndoTarget::Undo, QString::number(i)), nullptr);
    }
    const auto& undo = set.UndoList().Undo();
    ASSERT_EQ(undo.size(), 11u);
    EXPECT_EQ(undo.front().first, "1");
    EXPECT_EQ(undo.back().first, "11");
    EXPECT_EQ(undo.back().second->ControlPath, (QList<int>{0, 2}));
    TimBackup::Make(path, UndoTarget::Redo, "r");
    EXPECT_EQ(set.UndoList().Redo().size(), 1u);
    EXPECT_EQ(TimBackup::Make(path, UndoTarget::None, "dropped"), nullptr);
    set.NewEbook();
    EXPECT_TRUE(set.UndoList().Undo().empty());
}

TEST(UndoRecords, ObjectTextAndTableRecordsKeepWhatTheyNeed) {
    TAEHset set;
    UndoPath path{{1}, &set};
    auto loose = set.NewObject(kindNumber(TOggettiHel::tabellaHtml));
    // An unregistered object still gets a record, but one without a copy.
    EXPECT_EQ(TogBackup::Make(*loose, path, UndoTarget::Undo, "loose")->Copy(), nullptr);

    loose->SetContent("cells");
    loose->SetField("k", "v");
    const qint32 index = set.RegisterObject(std::move(loose), kindNumber(TOggettiHel::tabellaHtml), -1);
    TAEHoggetto* table = set.GetObject(kindNumber(TOggettiHel::tabellaHtml), index);
    // Cleared so that the check of Modified below sees only what Make does.
    set.SetModified(false);
    TogBackup* kept = TogBackup::Make(*table, path, UndoTarget::Undo, "object");
    ASSERT_NE(kept->Copy(), nullptr);
    EXPECT_FALSE(kept->Copy()->IsRegistered());
    EXPECT_EQ(kept->Copy()->ContentBytes(), "cells");
    EXPECT_TRUE(set.Modified());

    TtaBackup* tableRecord = TtaBackup::Make(*table, path, UndoTarget::Undo, "table");
    EXPECT_EQ(tableRecord->Record, table->Record());
    EXPECT_EQ(*tableRecord->ContentCopy, "cells");
    EXPECT_EQ(*tableRecord->FieldBlockCopy, table->FieldBlock());

    // Each negative part becomes 0 by itself: {-1, 3} is kept as {0, 3} and {2, -1} as {2, 0}.
    TboBackup* text = TboBackup::Make({-1, 3}, {2, -1}, "<Z S0 >x", path, UndoTarget::Undo, "typing");
    EXPECT_EQ(text->Start.paragraph, 0);
    EXPECT_EQ(text->End.offset, 0);
    EXPECT_EQ(text->Markup, QByteArray("<Z S0 >x") + '\0');
    text->SetPositions({4, 5}, {6, 7});
    EXPECT_EQ(text->AfterEnd.offset, 7);
    EXPECT_EQ(text->Start.offset, 3);
}

TEST(UndoIndices, PutGrowsAndGetAnswersNoneOutside) {
    TAEHundoIndiciList list;
    EXPECT_EQ(list.LastNumber(), -1);
    QObject a, b;
    // Put at 5 in an empty list creates entries 0 to 5, so the next Add answers 6.
    list.Put(5, &a);
    EXPECT_EQ(list.Count(), 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(list.Get(i), nullptr);
    }
    EXPECT_EQ(list.Get(5), &a);
    EXPECT_EQ(list.Add(&b), 6);
    EXPECT_EQ(list.Get(7), nullptr);
    EXPECT_EQ(list.Get(-1), nullptr);
    {
        // The control dies at the end of the block while its entry stays; Get must then answer
        // none, not a dangling pointer.
        QObject gone;
        list.Put(0, &gone);
    }
    EXPECT_EQ(list.Get(0), nullptr);
}

}  // namespace
}  // namespace engine
