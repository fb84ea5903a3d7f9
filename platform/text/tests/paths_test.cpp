/*
 * Exercises the path helpers against real files in the scratch folder and against plain strings.
 * The lookup test builds a small tree, asks for its entries in other spellings, and ends with a
 * relative path. The comparison test needs no files.
 */
#include "platform/text/paths.h"

#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace platform::text;

namespace {

// Creates an empty file with its parent folders. A failed assertion here returns only from this
// function, so the calling test goes on but is marked failed.
void touch(const QString& path) {
    QDir().mkpath(path.left(path.lastIndexOf('/')));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

}  // namespace

TEST(Paths, LookUpFindsTheRealNameWhateverItsCase) {
    const QString root = testsupport::scratchDir() + "/lookup";
    touch(root + "/Books/Manual.AEH");
    touch(root + "/Books/Pictures/logo.gif");
    touch(root + "/Books/12.doc");
    touch(root + "/Books/12.Doc");  // two names that differ only in case: the exact one wins

    struct Case {
        QString asked;
        QString found;
    };
    // A file used as a folder, as in "manual.aeh/x", has no entries to match and so gives an empty
    // result, like a missing name.
    const Case cases[] = {
        {root + "/books/manual.aeh", root + "/Books/Manual.AEH"},
        {toStoredSeparators(root) + "\\BOOKS\\PICTURES\\LOGO.GIF", root + "/Books/Pictures/logo.gif"},
        {root + "/Books/Manual.AEH", root + "/Books/Manual.AEH"},
        {root + "/Books/12.doc", root + "/Books/12.doc"},
        {root + "/Books/12.Doc", root + "/Books/12.Doc"},
        {root + "/books//pictures/", root + "/Books/Pictures"},
        {root + "/Books/missing.aeh", ""},
        {root + "/Missing/manual.aeh", ""},
        {root + "/books/manual.aeh/x", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(findCaseInsensitive(c.asked), c.found) << c.asked.toStdString();
    }
    // The relative path below is resolved against the current folder, which belongs to the whole
    // process and stays changed after this test.
    ASSERT_TRUE(QDir::setCurrent(root));
    EXPECT_EQ(findCaseInsensitive("BOOKS\\manual.aeh"), "Books/Manual.AEH");
}

TEST(Paths, SeparatorsAndComparison) {
    EXPECT_EQ(toLocalSeparators("c:\\Books\\Manual.aeh"), "c:/Books/Manual.aeh");
    EXPECT_EQ(toStoredSeparators("Books/Pictures/logo.gif"), "Books\\Pictures\\logo.gif");
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    const Case cases[] = {
        {"C:\\Books\\Manual.AEH", "c:/books/manual.aeh", true},
        {"/home/u/Books/", "/HOME/U/books", true},
        {"/home/u/./Books\\x", "/home/u/books/X", true},
        {"/home/u/Books", "/home/u/Book", false},
        {"a/b", "b/a", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(samePath(c.a, c.b), c.same) << c.a << " vs " << c.b;
    }
}
