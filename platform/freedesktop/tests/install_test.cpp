// The menu group, the MIME type and the default application, read back by the desktop's
// own tools: desktop-file-validate, and xdg-mime (over shared-mime-info's mimetype).

#include "platform/freedesktop/file_types.h"
#include "platform/freedesktop/program_manager.h"
#include "platform/freedesktop/testing/desktop_tools.h"
#include "platform/freedesktop/xdg_folders.h"
#include "platform/testsupport/test_env.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace platform::freedesktop {
namespace {

using testing::defaultApplicationFor;
using testing::expectAllEntriesValid;
using testing::fileTypeOf;

// The ASSERT leaves only this helper, not the calling test, which runs on with the failure
// recorded. The file is closed, and so flushed, when the helper returns.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A file that cannot be opened reads as empty, so a later contains() check fails instead of the
// test crashing.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Gives each test empty data and configuration folders, so counts such as the number of valid
// entries depend on that test alone.
class FreedesktopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Deletes the whole tree. dataHome() and configHome() fall back to ~/.local/share and
        // ~/.config when their variables are unset or relative, so both variables must name
        // scratch folders before a test of this fixture runs.
        QDir(dataHome()).removeRecursively();
        QDir(configHome()).removeRecursively();
    }
};

// Walks one group through its life over two links: create it with two items, check the files, then
// take the items out and let the group go. The second link shows that the group is found again
// from what the first one left on disk.
TEST_F(FreedesktopTest, GroupItemsAreValidEntriesAndLeaveWithTheGroup) {
    ProgramManager pm;
    ASSERT_TRUE(pm.setLink());
    // The path holds a blank, so it has to be quoted to stay one word in front of the item's
    // arguments.
    const QString program = quoteProgram("/opt/my books/tarnview");
    ASSERT_TRUE(pm.execute("[CreateGroup(\"Ebooks\")]\r\n"));
    ASSERT_TRUE(pm.execute("[AddItem(" + program + " Carrow_Tessel.aeh,\"Carrow Tessel\")]\r\n"));
    ASSERT_TRUE(pm.execute("[AddItem(" + program + " /DEINST Carrow_Tessel.aeh,\"Uninstall Carrow Tessel\")]\r\n"));
    pm.closeLink();

    const QString item = ProgramManager::itemFile("Ebooks", "Carrow Tessel");
    const QString text = QString::fromUtf8(readFile(item));
    EXPECT_TRUE(text.contains("\nName=Carrow Tessel\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nExec=\"/opt/my books/tarnview\" Carrow_Tessel.aeh\n")) << text.toStdString();
    EXPECT_TRUE(text.contains("\nCategories=X-Ebooks;\n"));
    EXPECT_TRUE(readFile(ProgramManager::menuFile("Ebooks")).contains("<Category>X-Ebooks</Category>"));
    EXPECT_EQ(expectAllEntriesValid(), 3);  // two items and the group's directory file

    // DeleteItem carries only an item's title, so the group is named again by CreateGroup on the
    // new link, which must succeed for a group that already exists.
    ASSERT_TRUE(pm.setLink());
    ASSERT_TRUE(pm.execute("[CreateGroup(\"Ebooks\")]\r\n"));
    EXPECT_FALSE(pm.execute("[DeleteIfEmpty(\"Ebooks\")]\r\n")) << "two items are left";
    EXPECT_TRUE(QFile::exists(ProgramManager::directoryFile("Ebooks")));
    // One request string may carry several commands; here both items go in a single call.
    EXPECT_TRUE(pm.execute("[DeleteItem(\"Carrow Tessel\")]\r\n[DeleteItem(\"Uninstall Carrow Tessel\")]\r\n"));
    EXPECT_FALSE(pm.execute("[DeleteItem(\"Carrow Tessel\")]\r\n")) << "already gone";
    EXPECT_TRUE(pm.execute("[DeleteIfEmpty(\"Ebooks\")]\r\n"));
    // Deleting the empty group has to take its menu and directory files along, not only the items.
    for (const QString& gone :
         QStringList{item, ProgramManager::menuFile("Ebooks"), ProgramManager::directoryFile("Ebooks")})
        EXPECT_FALSE(QFile::exists(gone)) << gone.toStdString();
}

// A plain file at the folder's path makes its creation fail, which works even for a user whom
// permission bits would not stop. Requests sent after the refused link must fail too, and the file
// in the way must stay as it was.
TEST_F(FreedesktopTest, UnwritableMenuFolderRefusesTheLinkAndItsRequests) {
    QDir().mkpath(dataHome());
    writeFile(applicationsFolder(), "a file where the menu folder belongs");
    ProgramManager pm;
    EXPECT_FALSE(pm.setLink());
    EXPECT_FALSE(pm.execute("[CreateGroup(\"Ebooks\")]\r\n"));
    EXPECT_FALSE(pm.execute("[AddItem(/opt/t/tarnview Book.aeh,\"Book\")]\r\n"));
    EXPECT_FALSE(pm.lastError().isEmpty());
    EXPECT_EQ(readFile(applicationsFolder()), "a file where the menu folder belongs");
}

TEST_F(FreedesktopTest, TypeIsFoundByNameAndByContentAndOpensWithTheDefault) {
    // Another program's default for another type stays.
    QDir().mkpath(configHome());
    // The seeded list holds an association, a default for another type and an older default for
    // the type under test. Only the last may change.
    writeFile(mimeAppsFile(),
              "[Added Associations]\ntext/plain=editor.desktop;\n\n[Default Applications]\n"
              "text/plain=editor.desktop;\napplication/x-aeh-ebook=old.desktop;\n");
    // The pattern *.aeh lets the type be found by name, the leading bytes ORVO by content.
    MimeTypeDefinition type{"application/x-aeh-ebook", "Vexo hypertext/ebook", {"*.aeh"}, "ORVO"};
    QString error;
    // The type is installed before the application that refers to it, and the application before
    // it is made the default. The MIME cache and the tools' answers are looked at only after
    // associationsChanged().
    ASSERT_TRUE(installMimeType(type, &error)) << error.toStdString();
    DesktopEntry reader;
    reader.name = "Tarnview";
    reader.exec = {"/opt/my books/tarnview"};
    reader.execFieldCode = "%f";
    reader.mimeTypes = {type.type};
    ASSERT_TRUE(installApplication("tarnview.desktop", reader, &error)) << error.toStdString();
    ASSERT_TRUE(setDefaultApplication(type.type, "tarnview.desktop", &error)) << error.toStdString();
    associationsChanged();
    // Only the reader's entry exists in the freshly emptied data folder.
    EXPECT_EQ(expectAllEntriesValid(), 1);
    EXPECT_TRUE(QFile::exists(applicationsFolder() + "/mimeinfo.cache"));

    const QString folder = testsupport::scratchDir() + "/types";
    QDir().mkpath(folder);
    // The four files separate the two ways of recognition: a.aeh has the name but foreign content,
    // BOOK.AEH has the name in capitals and no content, book has only the leading bytes, and plain
    // differs from them in the fourth byte, so it must not match.
    writeFile(folder + "/a.aeh", "not a book inside");
    writeFile(folder + "/BOOK.AEH", "");
    // The length is given because the data holds zero bytes, at which a plain C string would end.
    writeFile(folder + "/book", QByteArray("ORVO\x01\x00\x00\x00", 8));
    writeFile(folder + "/plain", QByteArray("ORV\x01\x00\x00\x00\x00", 8));
    for (const char* name : {"a.aeh", "BOOK.AEH", "book"})
        EXPECT_EQ(fileTypeOf(folder + "/" + name), type.type) << name;
    EXPECT_NE(fileTypeOf(folder + "/plain"), type.type);
    EXPECT_EQ(defaultApplicationFor(type.type), "tarnview.desktop");
    const QString list = QString::fromUtf8(readFile(mimeAppsFile()));
    EXPECT_TRUE(list.contains("[Added Associations]\ntext/plain=editor.desktop;\n")) << list.toStdString();
    // The new default stands where the old one stood, right after the text/plain line, so the
    // entry was replaced and not added a second time.
    EXPECT_TRUE(list.contains("text/plain=editor.desktop;\napplication/x-aeh-ebook=tarnview.desktop;\n"));
    EXPECT_FALSE(list.contains("old.desktop"));
}

}  // namespace
}  // namespace platform::freedesktop
