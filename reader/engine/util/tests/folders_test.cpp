/*
 * Runs the folder and icon helpers against real files in the scratch directory. Each deletion test
 * builds its own tree with makeTree under a separate name, so the removals of one do not disturb
 * the other. The icon tests compare indices with one another, and fix a number only for the empty
 * name.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/util/folders.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace engine {
namespace {

void touch(const QString& path) {
    QFile file(path);
    // ASSERT_TRUE returns from the function it stands in, so touch must return void; a failure
    // ends touch but not the test that called it.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

QString makeTree(const QString& name) {
    const QString root = testsupport::scratchDir() + QLatin1Char('/') + name;
    // The folders come first because opening a file for writing does not create its parent
    // folders.
    QDir().mkpath(root + QStringLiteral("/sub/deeper"));
    touch(root + QStringLiteral("/a.txt"));
    touch(root + QStringLiteral("/.hidden"));
    touch(root + QStringLiteral("/sub/b.gif"));
    touch(root + QStringLiteral("/sub/deeper/c"));
    return root;
}

TEST(FoldersTest, EmptyFolderTreeRemovesEverythingBeneathAndTheFolder) {
    const QString root = makeTree(QStringLiteral("tree"));
    EmptyFolderTree(root);
    EXPECT_FALSE(QFileInfo::exists(root));
    EXPECT_TRUE(QFileInfo::exists(testsupport::scratchDir()));
    EmptyFolderTree(QString());  // does nothing
    EXPECT_TRUE(QFileInfo::exists(testsupport::scratchDir()));
}

TEST(FoldersTest, DeleteFolderFilesKeepsSubfolders) {
    const QString root = makeTree(QStringLiteral("files"));
    DeleteFolderFiles(root);
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/a.txt")));
    // Qt's listings omit dot files on Unix unless hidden entries are requested, so this file is
    // checked separately.
    EXPECT_FALSE(QFileInfo::exists(root + QStringLiteral("/.hidden")));
    EXPECT_TRUE(QFileInfo::exists(root + QStringLiteral("/sub/b.gif")));
}

TEST(FoldersTest, TempFolderExistsAndEndsWithASeparator) {
    const QString temp = GetTempFolder();
    EXPECT_TRUE(temp.endsWith(QLatin1Char('/')));
    EXPECT_TRUE(QFileInfo(temp).isDir());
}

TEST(FoldersTest, IconIndicesAreCachedPerExtensionWithoutRegardToCase) {
    EXPECT_EQ(SystemIconIndex(QString()), 0);
    const int gif = SystemIconIndex(QStringLiteral("picture.gif"));
    EXPECT_EQ(SystemIconIndex(QStringLiteral("OTHER.GIF")), gif);
    EXPECT_EQ(SystemIconIndex(QStringLiteral(".gif")), gif);
    EXPECT_FALSE(SystemIconName(gif).isEmpty());
    EXPECT_EQ(SystemIconName(-1), QString());
}

TEST(FoldersTest, ImageListsHoldOnePicturePerIconIndex) {
    const int text = SystemIconIndex(QStringLiteral("notes.txt"));
    const int picture = SystemIconIndex(QStringLiteral("photo.png"));
    QList<QPixmap> large;
    QList<QPixmap> small;
    AttachSystemImageLists(large, small);
    ASSERT_EQ(large.size(), small.size());
    // Stops the test before the indexing below could run past the end of either list.
    ASSERT_GT(large.size(), std::max(text, picture));
    EXPECT_EQ(large[picture].size(), QSize(32, 32));
    EXPECT_EQ(small[text].size(), QSize(16, 16));
    EXPECT_TRUE(SystemIcon(-1).isNull());
}

}  // namespace
}  // namespace engine
