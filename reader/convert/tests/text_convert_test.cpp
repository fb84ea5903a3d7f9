/*
 * Checks the conversion between a book's marked-up pages and plain text, in both directions. Each
 * test builds a Book, links its object set to a TAEHtoTxt, and then takes the text of a markup
 * string, exports pages to a scratch file or a stream, or imports text files as new pages. Results
 * are compared byte for byte, so line breaks, blanks and closing zero bytes count. The set is
 * linked before any conversion because pages and marks are named by their ids in it.
 */
#include "reader/convert/aeh_to_txt.h"
#include "reader/convert/tests/convert_fixture.h"

#include <QBuffer>

namespace convert {
namespace {

using testing::Book;
using testing::mark;

TEST(PlainText, WritesTheTextOfMarkup) {
    struct Case {
        const char* name;
        QByteArray markup;
        QByteArray text;
    };
    // The zero byte case passes its length, 12, because a plain literal would stop at the embedded
    // zero: 7 bytes of tag, "ab", the zero and "cd".
    const Case cases[] = {
        {"paragraphs on lines", "<Z S0 >One<Z S0 c0000FF >Two", "One\r\nTwo"},
        {"references decoded", "<Z S0 >a&amp;b &lt;c&gt; caf&eacute;", "a&b <c> caf\xe9"},
        {"runs and link ends add nothing", "<Z S0 >x<Y c0000FF >y<%>z", "xyz"},
        {"hidden sections dropped", "<Z S0 >keep<D skipped <Z S0 >text<d>after<F x<f><R y<r>!", "keepafter!"},
        {"a zero byte ends the text", QByteArray("<Z S0 >ab\0cd", 12), "ab"},
        {"bytes before the first tag are not text", "junk<Z S0 >a", "a"},
        {"a mark naming nothing is skipped", "<Z S0 >a<$0A00FFFF>b<$zz>c", "abc"},
        {"no tag at all", "plain bytes", ""},
    };
    Book book;
    TAEHtoTxt conv;
    conv.LinkedAEHset = &book.set;
    // One converter serves the cases in turn, so text left over from one would show up in the
    // next.
    for (const Case& c : cases) {
        EXPECT_EQ(conv.TextOf(c.markup), c.text) << c.name;
    }
}

TEST(PlainText, TablesAndReferenceObjects) {
    Book book;
    const qint32 table = book.addTable(2, {50, 50});
    const qint32 ref = book.addShortObject(23, 0x2A);
    const qint32 copy = book.addShortObject(27, 0, "quoted");
    TAEHtoTxt conv;
    conv.LinkedAEHset = &book.set;
    // A cell ends in a tab, or in CR LF when it closes a row, and a second paragraph within a cell
    // adds nothing, so b and b2 join as "bb2". The paragraph after the table brings its own line
    // break, which leaves an empty line before "end".
    const QByteArray markup = "<Z S0 >T:" + mark(8, table) +
                              "<Z S1 >a<T><Z S1 >b<Z S1 >b2<T><Z S1 >c<T><Z S1 >d<T><Z S0 >end " + mark(11, ref) + " " +
                              mark(11, copy);
    EXPECT_EQ(conv.TextOf(markup), "T:a\tbb2\r\nc\td\r\n\r\nend !RefP:0000002A !ReCP:quoted!");
}

// A page's first paragraph starts on a line of its own, after an empty line that marks
// the page's start; a single page has nothing before it.
TEST(PlainText, ExportsPagesOneAfterAnother) {
    Book book;
    const qint32 first = book.addPage("<Z S0 >About Duruduz.");
    const qint32 second = book.addPage("<Z S0 >Next page<Z S0 >line");
    const qint32 empty = book.addPage("");
    TAEHtoTxt conv;
    conv.LinkedAEHset = &book.set;
    conv.ExportFileName = testing::scratchFile("pages.txt");
    QList<int> progress;
    conv.OnExpProgress = [&](TAEHconv&, int pag, int tot, int phase) { progress << pag << tot << phase; };
    // The later page is passed first: the output follows the list, not the order of the pages in
    // the book.
    ASSERT_TRUE(conv.ExportPages({second, first}));
    EXPECT_EQ(testing::readFile(conv.ExportFileName), "Next page\r\nline\r\n\r\nAbout Duruduz.");
    // One call per page, with a position counted from 0, the total and phase 1. This is compared
    // before the next export, which would append to the same list.
    EXPECT_EQ(progress, (QList<int>{0, 2, 1, 1, 2, 1}));
    ASSERT_TRUE(conv.ExportPages({first, empty, first}));
    // The page without text still counts as a page: four line breaks stand between the two texts
    // instead of two.
    EXPECT_EQ(testing::readFile(conv.ExportFileName), "About Duruduz.\r\n\r\n\r\n\r\nAbout Duruduz.");
    ASSERT_TRUE(conv.ExportPage(second));
    EXPECT_EQ(testing::readFile(conv.ExportFileName), "Next page\r\nline");

    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    ASSERT_TRUE(conv.ExportStream("<Z S0 >a<Z S0 >b", stream));
    // Unlike the exported files, the stream ends with a zero byte.
    EXPECT_EQ(stream.data(), QByteArray("a\r\nb") + '\0');
}

TEST(PlainText, AnUnwritableFileIsReported) {
    Book book;
    const qint32 page = book.addPage("<Z S0 >x");
    TAEHtoTxt conv;
    conv.LinkedAEHset = &book.set;
    conv.ExportFileName = testing::scratchFile("missing-folder/out.txt");
    // The expected error dialog is scripted before the export that raises it.
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    EXPECT_FALSE(conv.ExportPage(page));
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("Error writing file ") + conv.ExportFileName);
}

TEST(PlainText, TextFilesBecomePages) {
    Book book;
    const int before = book.set.GetObjectCount(0);
    const QString empty = testing::scratchFile("empty.txt");
    const QString lines = testing::scratchFile("lines.txt");
    testing::writeFile(empty, "");
    testing::writeFile(lines, "a\tb & <c>\r\nsecond\n");
    TAEHtoTxt conv;
    conv.LinkedAEHset = &book.set;
    conv.ImportPageColour = 0x123456;
    const qint32 first = conv.ImportFiles({testing::scratchFile("absent.txt"), empty, lines});
    // The absent file adds no page, while the empty one becomes a page with a single empty
    // paragraph.
    ASSERT_EQ(book.set.GetObjectCount(0), before + 2);
    EXPECT_EQ(first, before);
    EXPECT_EQ(book.set.GetPage(first)->MemoryContent(), QByteArray("<Z S0 >") + '\0');
    // The tab becomes eight blanks wherever it stands; filling up to a tab stop would give seven
    // here. The line break at the end of the file opens no further paragraph.
    EXPECT_EQ(book.set.GetPage(first + 1)->MemoryContent(),
              QByteArray("<Z S0 >a        b &amp; &lt;c&gt;<Z S0 >second") + '\0');
    EXPECT_EQ(book.set.GetPage(first + 1)->Record().int32At(testing::L::page::Background), 0x123456);
}

}  // namespace
}  // namespace convert
