/*
 * Checks the recent documents list on disk after books are added to it. The tests put a known list
 * in place or remove it, call AddToRecentDocuments, and read the result back through Python's XML
 * parser, so an error shared by the program's own reading and writing cannot hide. They share the
 * one file at RecentDocumentsPath, so a test first sets the state it needs.
 */
#include "reader/app/recent_documents.h"

#include "platform/testsupport/test_env.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

// The list as an independent XML reader sees it: one line per bookmark, its address, its
// MIME type and the use count of each application.
QString readWithPython(const QString& path) {
    // ElementTree names a namespaced element as {uri}name, which is why the script puts the full
    // namespace in braces instead of using the file's prefixes.
    const QString script = QStringLiteral(
        "import sys, xml.etree.ElementTree as ET\n"
        "ns = {'b': 'http://www.freedesktop.org/standards/desktop-bookmarks',\n"
        "      'm': 'http://www.freedesktop.org/standards/shared-mime-info'}\n"
        "for bm in ET.parse(sys.argv[1]).getroot().findall('bookmark'):\n"
        "    apps = ','.join(a.get('name') + '=' + a.get('count') for a in bm.iter('{%s}application' % ns['b']))\n"
        "    mime = bm.find('.//{%s}mime-type' % ns['m'])\n"
        "    print(bm.get('href'), mime.get('type'), apps)\n");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script, path});
    python.waitForFinished(30000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QString::fromUtf8(python.readAllStandardOutput());
}

void writeList(const QByteArray& text) {
    // Truncate drops whatever an earlier test left, so the file holds exactly the given text.
    QFile file(RecentDocumentsPath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

TEST(RecentDocumentsTest, OthersEntriesAreKeptAndOursCounted) {
    writeList(R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0" xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info">
  <bookmark href="file:///home/u/letter.odt" added="2026-01-01T10:00:00Z" modified="2026-01-01T10:00:00Z" visited="2026-01-01T10:00:00Z">
    <info><metadata owner="http://freedesktop.org"><mime:mime-type type="application/vnd.oasis.opendocument.text"/>
      <bookmark:applications><bookmark:application name="Writer" exec="&apos;writer %u&apos;" modified="2026-01-01T10:00:00Z" count="3"/></bookmark:applications>
    </metadata></info>
  </bookmark>
</xbel>
)");
    // Adding the same path twice must give one bookmark with count 2, not two bookmarks.
    ASSERT_TRUE(AddToRecentDocuments("/books/My Manual.aeh"));
    ASSERT_TRUE(AddToRecentDocuments("/books/My Manual.aeh"));
    ASSERT_TRUE(AddToRecentDocuments(QString::fromUtf8("/books/Łódź.aeh")));
    // The foreign entry stays first with its count of 3. Addresses are percent-encoded UTF-8: a
    // space becomes %20 and "Ł" becomes the two bytes %C5%81.
    EXPECT_EQ(readWithPython(RecentDocumentsPath()),
              "file:///home/u/letter.odt application/vnd.oasis.opendocument.text Writer=3\n"
              "file:///books/My%20Manual.aeh application/x-aeh-ebook Tarnview=2\n"
              "file:///books/%C5%81%C3%B3d%C5%BA.aeh application/x-aeh-ebook Tarnview=1\n");
}

TEST(RecentDocumentsTest, NewListIsMadeAndDamagedOneLeftAlone) {
    // The result is ignored because the file may not exist, which is just the state wanted here.
    QFile::remove(RecentDocumentsPath());
    ASSERT_TRUE(AddToRecentDocuments("/books/A.aeh"));
    EXPECT_EQ(readWithPython(RecentDocumentsPath()), "file:///books/A.aeh application/x-aeh-ebook Tarnview=1\n");
    // The text breaks off inside a tag, so it is not well-formed XML and cannot be parsed.
    const QByteArray damaged = "<xbel version=\"1.0\"><bookmark href=\"file:///x\"";
    writeList(damaged);
    EXPECT_FALSE(AddToRecentDocuments("/books/B.aeh"));
    QFile file(RecentDocumentsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing bytes shows that the refused call neither emptied nor rewrote the list, which may
    // still hold entries of other programs.
    EXPECT_EQ(file.readAll(), damaged);
}

}  // namespace
}  // namespace readerapp
