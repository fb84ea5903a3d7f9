#include "platform/testsupport/test_env.h"
#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/picture/picture.h"

#include <gtest/gtest.h>
#include <algorithm>

namespace {

// The shipped manual opens without a message, every page makes its working copy, and the
// pages the add-in's windows ask for are the ones about those windows.
TEST(ManualTest, OpensWithTheAddInsHelpPages) {
    testsupport::ScriptedDialogs noMessages;
    engine::TAEHset set;
    set.SetAEHFileName(QStringLiteral(TARN_MANUAL_PATH));
    ASSERT_EQ(set.AEHFileName(), QStringLiteral(TARN_MANUAL_PATH));
    ASSERT_GE(set.GetObjectCount(0), 17);
    EXPECT_EQ(set.GetCoverPage(), 0);
    EXPECT_EQ(set.GetSummaryPage(), 7);
    const struct {
        int page;
        QByteArray title;
    } helpPages[] = {{6, "The main data window"},
                     {7, "Contents"},
                     {12, "New document from a template"},
                     {13, "The contact list"},
                     {16, "Filing a produced document"}};
    for (const auto& help : helpPages) EXPECT_EQ(set.GetPage(help.page)->GetTitle(), help.title) << help.page;
    for (int n = 0; n < set.GetObjectCount(0); ++n) {
        auto copy = set.GetPage(n)->MakeDisplayCopy(false, nullptr, nullptr);
        ASSERT_TRUE(copy) << n;
        EXPECT_TRUE(copy->ContentBytes().startsWith("<Z S1 >")) << n;
    }
    // The contents page links to each page; its table embeds one object.
    auto contents = set.GetPage(7)->MakeDisplayCopy(false, nullptr, nullptr);
    EXPECT_EQ(contents->EmbeddedObjects().size(), 1u);
    // The cover and the contents show in the frames of one map; the chapter tree holds
    // every page once.
    EXPECT_NE(set.GetPageFrameMap(0), nullptr);
    EXPECT_EQ(set.GetPageFrameMap(7), set.GetPageFrameMap(0));
    EXPECT_EQ(set.GetPageFrameMap(8), nullptr);
    engine::TAEHoggetto* tree = set.GetPageTreeObject();
    ASSERT_NE(tree, nullptr);
    const engine::ChapterStreamRead chapters = engine::ReadChapterStream(tree->ContentBytes(), &set, 0);
    EXPECT_FALSE(chapters.decodeError || chapters.levelError);
    QList<engine::ObjectId> listed;
    for (const auto& node : chapters.nodes)
        if (node.type == engine::ChapterNode::Type::Object) listed.append(node.object);
    std::sort(listed.begin(), listed.end());
    QList<engine::ObjectId> pages;
    for (int n = 0; n < set.GetObjectCount(0); ++n) pages.append(engine::makeObjectId(0, n));
    EXPECT_EQ(listed, pages);
    const auto picture = set.GetObject(5, 0)->GetPicture();
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->Width(), 64);
}

}  // namespace
