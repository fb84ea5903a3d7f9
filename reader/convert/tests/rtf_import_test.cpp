/*
 * Checks the RTF reader by what it leaves behind: markup, embedded tables, and the styles and
 * pages added to the book. Single documents go through importStream, which reads the resulting
 * stream back into its parts; files go through ImportFiles, which makes pages and returns the
 * index of the one to start from. Joining the writer to the reader tests that text survives a
 * round trip. Reading a document can change the linked book, so tests that look for new objects
 * take the counts before the call, which also tell the index the first new one gets.
 */
#include "reader/convert/aeh_to_rtf.h"
#include "reader/convert/aeh_to_txt.h"
#include "reader/convert/tests/convert_fixture.h"
#include "reader/engine/util/lengths.h"
#include "reader/render/markup/formatted_text.h"
#include "reader/render/table/table_spec.h"

#include <QBuffer>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <cmath>

namespace convert {
namespace {

using testing::Book;
using testing::mark;

// Two views of one import: the parsed parts for looking into markup and tables, and the raw bytes
// for the comparison with the empty stream.
struct Imported {
    render::FormattedText text;
    QByteArray bytes;
};

Imported importStream(TAEHtortf& conv, const QByteArray& rtf) {
    QBuffer target;
    target.open(QIODevice::WriteOnly);
    conv.ImportStream(rtf, target);
    Imported result;
    result.bytes = target.data();
    QBuffer source(&result.bytes);
    source.open(QIODevice::ReadOnly);
    // Holds for damaged input too: a failed import still has to leave a readable stream.
    EXPECT_EQ(render::ReadFormattedText(source, result.text), render::FormattedTextStatus::Ok);
    return result;
}

// The RTF an export writes (without its closing zero byte) read back.
Imported exportThenImport(TAEHtortf& conv, const QByteArray& markup) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    EXPECT_TRUE(conv.ExportStream(markup, out));
    QByteArray rtf = out.data();
    rtf.chop(1);
    return importStream(conv, rtf);
}

QByteArray emptyStream() {
    QByteArray bytes;
    // Five 32-bit numbers, lowest byte first, followed by one empty paragraph and a zero byte, 28
    // bytes in all.
    for (const qint32 v : {1, 0, 0, 0, 1}) {
        char b[4];
        qToLittleEndian<qint32>(v, b);
        bytes.append(b, 4);
    }
    return bytes + "<Z S0 >" + '\0';
}

// Rounds up to whole pixels. Taking off a millionth first keeps a floating-point excess from
// adding a pixel: 11.0000001 stays 11, while 11.3 becomes 12.
int threeMillimetres() {
    return static_cast<int>(std::ceil(engine::ConvertLength(3.0, engine::UnitMm, engine::UnitPx) - 1e-6));
}

TEST(RtfImport, ADocumentWithoutStylesGetsOneNormalStyle) {
    Book book;
    const int styles = book.set.GetObjectCount(17);
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    // The last paragraph has no closing par word and must still be counted.
    const Imported r = importStream(conv, "{\\rtf1\\ansi Hello\\par world}");
    ASSERT_EQ(book.set.GetObjectCount(17), styles + 1);
    const render::StyleObject normal =
        render::StyleObject::fromRecord(styles, book.set.GetObject(17, styles)->Record());
    // The document has neither style sheet nor font table, so name, font and size are defaults.
    EXPECT_EQ(normal.name, "Normal");
    EXPECT_EQ(normal.fontName, "Times New Roman");
    EXPECT_EQ(normal.fontSize, 12);
    const QByteArray s = "<Z S" + QByteArray::number(styles) + " >";
    EXPECT_EQ(r.text.markup, s + "Hello" + s + "world");
    EXPECT_EQ(r.text.paragraphCount, 2);
}

TEST(RtfImport, ControlWordsAndEscapes) {
    // Rows are judged by pieces of the markup. A Y tag opens a new run, with y1 for bold, y2 for
    // italic and y0 for neither; p1 and p2 are lowered and raised text. An empty absent field is
    // not checked. The huge bin count asks only that the text before it survives, while a negative
    // one must swallow nothing.
    struct Case {
        const char* name;
        QByteArray body;
        QByteArray expected;  // found in the markup
        QByteArray absent = {};
    };
    const QByteArray px3 = QByteArray::number(threeMillimetres());
    const Case cases[] = {
        {"justified is left", "\\qj text", ">text", " A"},
        {"centred", "\\qc text", " A2 "},
        {"raised", "\\up6 x", " p2 "},
        {"lowered", "\\dn6 x", " p1 "},
        {"em and en dash", "a\\emdash b\\endash c",
         "a\x97"
         "b\x96"
         "c"},
        {"quotes and bullet", "\\ldblquote q\\rdblquote \\bullet", "\x93q\x94\x95"},
        {"right indent 0 is 3 mm", "\\ri0 x", " r" + px3 + " "},
        {"escaped markup characters", "a\\'3cb\\'26c>", "a&lt;b&amp;c&gt;"},
        {"a zero byte is dropped", "ab\\'00cd", "abcd"},
        {"list groups are no text", "{\\*\\pn\\pnlvlblt{\\pntxtb\\'b7}}{\\pntext x\\tab}item", ">item", "pntxtb"},
        {"bold run ends with its group", "plain {\\b bold} plain", "<Y y1 >bold<Y > plain"},
        {"an unchanged run still opens with a tag", "a{b}c", ">a<Y >b<Y >c"},
        {"a formatting word that changes nothing ends the run", "a\\b0 b", ">a<Y >b"},
        {"a word the reader ignores keeps the run", "a\\lang1033 b\\u233\\'e9", ">ab\xe9", "<Y"},
        {"back to the style after a bold start", "\\b a\\b0 b", " y1 >a<Y y0 >b"},
        {"a run differing from the style", "a\\i b", ">a<Y y2 >b"},
        {"text words stay in their run", "a\\emdash b\\tab c",
         ">a\x97"
         "b      c"},
        {"huge bin count", "a\\bin999999999 xyz", ">a"},
        {"negative bin count", "a\\bin-5 b", ">ab"},
    };
    for (const Case& c : cases) {
        // A fresh book per row keeps styles added by one document from shifting the indices in the
        // next.
        Book book;
        TAEHtortf conv;
        conv.LinkedAEHset = &book.set;
        // The sheet declares a bare Normal, so the formatting a row adds shows up as a difference
        // from the style.
        const Imported r = importStream(conv, "{\\rtf1\\ansi{\\stylesheet{\\s0 Normal;}}" + c.body + "\\par}");
        EXPECT_TRUE(r.text.markup.contains(c.expected)) << c.name << ": " << r.text.markup.constData();
        if (!c.absent.isEmpty()) {
            EXPECT_FALSE(r.text.markup.contains(c.absent)) << c.name << ": " << r.text.markup.constData();
        }
    }
}

TEST(RtfImport, DamagedOrForeignInputGivesTheEmptyStream) {
    Book book;
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const int styles = book.set.GetObjectCount(17);
    for (const QByteArray& input : {QByteArray("not rtf at all"), QByteArray("{\\rtf2 x}"), QByteArray(),
                                    "{\\rtf1 " + QByteArray(3000, '{') + "deep"}) {
        EXPECT_EQ(importStream(conv, input).bytes, emptyStream()) << input.left(20).constData();
    }
    // The count may grow even when the styles are taken out again, so the new slots are looked
    // into instead of comparing counts.
    for (int i = styles; i < book.set.GetObjectCount(17); ++i) {
        EXPECT_EQ(book.set.GetObject(17, i), nullptr) << "a style of the damaged document stayed in the book";
    }
}

render::TableSpec gridOf(const render::FormattedText::Embedded& table) {
    return render::TableSpecFromRecord(table.object.record);
}

TEST(RtfImport, TablesWithColoursRowsAndColumns) {
    Book book;
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const QByteArray rtf =
        "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "before\\par"
        "\\trowd\\clcfpat1\\cellx1440\\clcfpat2\\cellx2880\\pard\\intbl a\\cell b\\cell\\row"
        "\\trowd\\cellx1440\\cellx2880\\pard\\intbl c\\cell d\\cell\\row"
        "\\pard after\\par}";
    const Imported r = importStream(conv, rtf);
    ASSERT_EQ(r.text.embedded.size(), 1u);
    const render::TableSpec grid = gridOf(r.text.embedded[0]);
    EXPECT_EQ(grid.rows, 2);
    ASSERT_EQ(grid.columns.size(), 2);
    // An edge counts from the left of the row: 1440 twips is one inch or 72 points, and 2880 less
    // 1440 makes the second column equally wide.
    const int inch = static_cast<int>(std::round(engine::ConvertLength(72, engine::UnitPt, engine::UnitPx)));
    EXPECT_EQ(grid.columns[0].value, inch);
    EXPECT_EQ(grid.columns[1].value, inch);
    const QList<render::TableBackground> cells = render::CellBackgrounds(r.text.embedded[0].object.content, 2, 2);
    // The colour table starts with an empty entry, so index 1 is the red one; with red in the low
    // byte it reads 0x0000FF.
    EXPECT_EQ(cells[0].colour, 0x0000FFu);
    EXPECT_EQ(cells[1].colour, 0xFF0000u);
    EXPECT_EQ(r.text.markup.count("<T>"), 4);
    // A table inside the stream has FF in the tag's kind byte, where a table of the book has 08,
    // and the rest counts the embedded tables from 0.
    EXPECT_TRUE(r.text.markup.contains("<$FF000000><Z S")) << r.text.markup.constData();
    EXPECT_TRUE(r.text.markup.contains(">after"));

    struct Case {
        const char* name;
        int rows;
        int columns;
        int tables;
        int columnsOfFirst;
    };
    // A table record keeps its row count in one byte, so 300 rows cannot fit in one table. Columns
    // past the fiftieth are not carried into a second table.
    for (const Case& c : {Case{"300 rows continue in a second table", 300, 2, 2, 2},
                          Case{"300 columns are cut to what a table holds", 1, 300, 1, 50}}) {
        QByteArray doc = "{\\rtf1 ";
        for (int row = 0; row < c.rows; ++row) {
            doc += "\\trowd";
            for (int col = 0; col < c.columns; ++col) {
                doc += "\\cellx" + QByteArray::number(100 * (col + 1));
            }
            doc += "\\pard\\intbl ";
            for (int col = 0; col < c.columns; ++col) {
                doc += "x" + QByteArray::number(col) + "\\cell ";
            }
            doc += "\\row ";
        }
        doc += "\\pard end\\par}";
        const Imported t = importStream(conv, doc);
        ASSERT_EQ(static_cast<int>(t.text.embedded.size()), c.tables) << c.name;
        EXPECT_EQ(gridOf(t.text.embedded[0]).columns.size(), c.columnsOfFirst) << c.name;
        int rows = 0;
        for (const auto& table : t.text.embedded) {
            rows += gridOf(table).rows;
        }
        EXPECT_EQ(rows, c.rows) << c.name;
        // Cell ends follow the columns kept: 50 for the single wide row, 600 for 300 rows of two.
        EXPECT_EQ(t.text.markup.count("<T>"), qMin(c.columns, 50) * c.rows) << c.name;
        // The text of a cut column has to stay in the page even though its cell is gone; the
        // second condition passes the narrow case, which has no x299.
        EXPECT_TRUE(t.text.markup.contains("x299") || c.columns < 300) << "text of cells past the last column kept";
    }

    // The second edge lies left of the first, which would make the width -1000; it has to come out
    // as 0.
    const Imported decreasing =
        importStream(conv, "{\\rtf1\\trowd\\cellx2000\\cellx1000\\pard\\intbl a\\cell b\\cell\\row}");
    ASSERT_EQ(decreasing.text.embedded.size(), 1u);
    EXPECT_EQ(gridOf(decreasing.text.embedded[0]).columns[1].value, 0);
}

TEST(RtfImport, ExportedTablesComeBackAsOneTable) {
    Book book;
    const qint32 table = book.addTable(2, {50, 50});
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const QByteArray markup =
        "<Z S0 >Before" + mark(8, table) + "<Z S1 >one<T><Z S1 >two<T><Z S1 >three<T><Z S1 >four<T><Z S0 >After";
    const Imported r = exportThenImport(conv, markup);
    ASSERT_EQ(r.text.embedded.size(), 1u) << r.text.markup.constData();
    // RTF describes rows but has no group for a whole table, so the reader has to join the two
    // rows again.
    EXPECT_EQ(gridOf(r.text.embedded[0]).rows, 2);
    EXPECT_EQ(gridOf(r.text.embedded[0]).columns.size(), 2);
    const QRegularExpression order(QStringLiteral("Before<\\$FF000000>.*one<T>.*two<T>.*three<T>.*four<T>.*After"));
    EXPECT_TRUE(QString::fromLatin1(r.text.markup).contains(order)) << r.text.markup.constData();
}

TEST(RtfExport, ATableAloneInItsParagraphStartsItsFirstCellAtOnce) {
    Book book;
    const qint32 table = book.addTable(1, {50, 50});
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    ASSERT_TRUE(conv.ExportStream("<Z S0 >" + mark(8, table) + "<Z S0 >one<T><Z S0 >two<T><Z S0 >after", stream));
    // No paragraph end between the row definition and the first cell: it would be an
    // empty line at the top of that cell.
    const QRegularExpression firstCell(QStringLiteral("\\\\cellx\\d+ \\\\pard\\\\intbl\\S* one\\\\cell"));
    EXPECT_TRUE(QString::fromLatin1(stream.data()).contains(firstCell)) << stream.data().constData();
    // The pattern below allows exactly one paragraph tag between the table and its first word, so
    // an extra empty paragraph in the cell would fail here too.
    const Imported r = exportThenImport(conv, "<Z S0 >" + mark(8, table) + "<Z S0 >one<T><Z S0 >two<T><Z S0 >after");
    const QRegularExpression cells(QStringLiteral("<\\$FF000000><Z S\\d+ [^>]*>one<T><Z S\\d+ [^>]*>two<T>"));
    EXPECT_TRUE(QString::fromLatin1(r.text.markup).contains(cells)) << r.text.markup.constData();
}

// Words of a text, whatever separates them.
QStringList words(const QByteArray& text) {
    // Blanks are not kept exactly in a round trip: a tab, for one, is read as six spaces.
    return QString::fromLatin1(text).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

TEST(RtfImport, ExportThenImportKeepsThePlainText) {
    // The fixed seed gives the same 20 documents on every run, so a failure can be repeated.
    QRandomGenerator random(20261213);
    // Holds the special characters of both sides: ampersand and angle brackets for the markup,
    // braces and backslash for RTF, and two letters beyond ASCII.
    const QByteArray alphabet = "abcdefghij KLMNOP &<>{}\\\xe9\xfc";
    for (int round = 0; round < 20; ++round) {
        Book book;
        QByteArray markup;
        const int paragraphs = 1 + random.bounded(6);
        for (int p = 0; p < paragraphs; ++p) {
            markup += "<Z S0 >";
            const int runs = random.bounded(4);
            for (int k = 0; k <= runs; ++k) {
                if (k > 0) {
                    // Later runs vary between plain, bold, italic and both, in sizes from 8 to 17.
                    markup += "<Y y" + QByteArray::number(random.bounded(4)) + " s" +
                              QByteArray::number(8 + random.bounded(10)) + " >";
                }
                const int length = 1 + random.bounded(12);
                for (int i = 0; i < length; ++i) {
                    const char ch = alphabet[random.bounded(alphabet.size())];
                    // Characters special to the markup are written as entities; raw, they would be
                    // taken for the start or end of one or of a tag.
                    markup += ch == '&'   ? QByteArray("&amp;")
                              : ch == '<' ? QByteArray("&lt;")
                              : ch == '>' ? QByteArray("&gt;")
                                          : QByteArray(1, ch);
                }
            }
            if (random.bounded(3) == 0) {
                const qint32 table = book.addTable(1 + random.bounded(3), {50, 50});
                // The row count was drawn inside the addTable call, so it is read back from the
                // record; the page must hold two cells for every row.
                const render::TableSpec grid = render::TableSpecFromRecord(book.set.GetObject(8, table)->Record());
                markup += " " + mark(8, table);
                for (int cell = 0; cell < grid.rows * 2; ++cell) {
                    markup += "<Z S1 >c" + QByteArray::number(cell) + "<T>";
                }
            }
        }
        TAEHtortf conv;
        conv.LinkedAEHset = &book.set;
        const Imported r = exportThenImport(conv, markup);
        TAEHtoTxt text;
        text.LinkedAEHset = &book.set;
        // Both sides pass through the same text converter, so the comparison leaves formatting out
        // and looks at words and their order.
        EXPECT_EQ(words(text.TextOf(r.text.markup)), words(text.TextOf(markup))) << markup.constData();
    }
}

// A page is closed after the paragraph that brings its count above the most paragraphs
// per page, so each page but the last holds one paragraph more than the limit.
TEST(RtfImport, LongDocumentsBecomeChainedPages) {
    const QByteArray words[] = {"one", "two", "three", "four", "five", "six", "seven"};
    // With a limit of 2, the third paragraph raises the count to 3 and closes the page, so five
    // give 3 and 2. Six give 3 and 3 without an empty page behind them, and a limit of 0 never
    // closes one.
    const struct {
        const char* name;
        int paragraphs;
        int most;
        QList<int> perPage;  // the paragraphs on each page made
    } cases[] = {
        {"five by two", 5, 2, {3, 2}},  {"six by two", 6, 2, {3, 3}}, {"seven by two", 7, 2, {3, 3, 1}},
        {"three by one", 3, 1, {2, 1}}, {"at the limit", 2, 2, {2}},  {"no limit", 7, 0, {7}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Book book;
        const int pages = book.set.GetObjectCount(0);
        QByteArray rtf = "{\\rtf1 ";
        for (int i = 0; i < c.paragraphs; ++i) {
            rtf += words[i] + "\\par ";
        }
        const QString file = testing::scratchFile("long.rtf");
        testing::writeFile(file, rtf + "}");
        TAEHtortf conv;
        conv.LinkedAEHset = &book.set;
        conv.SplitPages = true;
        conv.MaxParagraphsPerPage = c.most;
        const qint32 first = conv.ImportFiles({file});
        EXPECT_EQ(first, pages);
        ASSERT_EQ(book.set.GetObjectCount(0), pages + c.perPage.size());
        EXPECT_EQ(conv.ImportReport.size(), c.perPage.size());
        // Index of the first paragraph expected on the current page; the words from here up to the
        // page's count must be on it, and no others.
        int word = 0;
        for (int p = 0; p < c.perPage.size(); ++p) {
            const QByteArray text = book.set.GetPage(first + p)->MemoryContent();
            for (int i = 0; i < c.paragraphs; ++i) {
                const bool here = i >= word && i < word + c.perPage[p];
                EXPECT_EQ(text.contains(words[i]), here)
                    << "page " << p << ", " << words[i].constData() << ": " << text.constData();
            }
            word += c.perPage[p];
            // Six hex digits follow the kind byte 00 of a page link, so page 1 is 000001.
            const auto number = [&](int page) {
                return QByteArray::number(first + page, 16).toUpper().rightJustified(6, '0');
            };
            // Pages are chained both ways: one that has a successor ends in a forward link, and
            // one that has a predecessor opens with a link back.
            EXPECT_EQ(text.endsWith("<$00" + number(p + 1) + ">continue...<%><Z S0 >" + '\0'),
                      p + 1 < c.perPage.size());
            EXPECT_EQ(text.startsWith("<Z S0 ><$00" + number(p - 1) + ">...continue<%><Z S0 >"), p > 0);
        }
    }

    // Without the split the whole document is one page.
    Book book;
    const QString file = testing::scratchFile("long.rtf");
    testing::writeFile(file, "{\\rtf1 one\\par two\\par three\\par four\\par five\\par}");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    // The limit alone does nothing while SplitPages stays off.
    conv.MaxParagraphsPerPage = 2;
    const int pages = book.set.GetObjectCount(0);
    const qint32 whole = conv.ImportFiles({file});
    EXPECT_EQ(book.set.GetObjectCount(0), pages + 1);
    EXPECT_TRUE(book.set.GetPage(whole)->MemoryContent().contains("five"));
}

TEST(RtfImport, HeadingsMakeAContentsPage) {
    Book book;
    const QString file = testing::scratchFile("chapters.rtf");
    // After a heading, pard returns the text to style 0, so only the s1 and s2 paragraphs are
    // headings.
    testing::writeFile(file,
                       "{\\rtf1{\\stylesheet{\\s0 Normal;}{\\s1 heading 1;}{\\s2 heading 2;}}"
                       "\\pard\\s1 Intro\\par\\pard text a\\par\\pard\\s1 Second\\par\\pard text b\\par\\pard\\s2 "
                       "Minor\\par\\pard text c\\par}");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.ContentsPage = true;
    conv.SplitLevel = 1;
    // With ContentsPage set, the index returned is that of the contents page, not of the first
    // text page.
    const qint32 contents = conv.ImportFiles({file});
    const QByteArray list = book.set.GetPage(contents)->MemoryContent();
    EXPECT_TRUE(list.startsWith("<Z S0 >INDICE<Z S0 >")) << list.constData();
    EXPECT_EQ(list.count(">Contents"), 0);
    EXPECT_EQ(list.count("<$00"), 1) << "a page closed at the second level-1 heading";
}

TEST(RtfImport, HelpSourceJumpsLinkThePagesTheirHiddenTextNames) {
    Book book;
    const qint32 existing = book.addPage("<Z S0 >x", "Existing topic");
    const QString file = testing::scratchFile("help.rtf");
    // In a help source the double underline marks the link text, and the hidden text right after
    // it names the target page by title.
    testing::writeFile(file,
                       "{\\rtf1 See {\\uldb Go there}{\\v new_topic} now\\par "
                       "Or {\\uldb here}{\\v EXISTING TOPIC} and {\\uldb again}{\\v NEW_TOPIC}\\par "
                       "{\\uldb no target} end\\par}");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.HelpSource = true;
    conv.MaxParagraphsPerPage = 1;  // a help source is not cut by paragraph count
    const int before = book.set.GetObjectCount(0);
    const qint32 first = conv.ImportFiles({file});
    ASSERT_GT(first, 0);
    const QByteArray text = book.set.GetPage(first)->MemoryContent();
    // One page read, one made for the new topic (named twice, in two cases).
    ASSERT_EQ(book.set.GetObjectCount(0), before + 2) << text.constData();
    // The title keeps the spelling met first; the later capitals must lead to the same page.
    qint32 made = -1;
    for (int i = before; i < book.set.GetObjectCount(0); ++i) {
        if (book.set.GetPage(i)->GetTitle() == "new_topic") {
            made = i;
        }
    }
    ASSERT_GE(made, 0);
    const QByteArray toMade = "<$00" + QByteArray::number(made, 16).toUpper().rightJustified(6, '0') + ">";
    const QByteArray toExisting = "<$00" + QByteArray::number(existing, 16).toUpper().rightJustified(6, '0') + ">";
    // The tag is escaped because its dollar sign has a meaning in patterns. Y tags are optional,
    // as the runs around the link may reopen.
    const QRegularExpression shape(QStringLiteral("See (<Y [^>]*>)?") + QRegularExpression::escape(toMade) +
                                   QStringLiteral("Go there<%>(<Y [^>]*>)? now"));
    EXPECT_TRUE(QString::fromLatin1(text).contains(shape)) << text.constData();
    EXPECT_TRUE(text.contains(toExisting + "here<%>")) << text.constData();
    EXPECT_TRUE(text.contains(toMade + "again<%>")) << text.constData();
    // A jump without hidden text keeps its link, aimed at page index 0.
    EXPECT_TRUE(text.contains("<$00000000>no target<%>")) << text.constData();
    EXPECT_FALSE(text.contains("topic")) << "hidden targets are not shown";
}

TEST(RtfImport, DamagedFilesAreNamedAndAddNothing) {
    Book book;
    const int pages = book.set.GetObjectCount(0);
    const QString deep = testing::scratchFile("deep.rtf");
    // So many groups opened and never closed make the reader give up on the file.
    testing::writeFile(deep, "{\\rtf1 " + QByteArray(5000, '{') + "x");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Warning);
    EXPECT_EQ(conv.ImportFiles({deep}), 0);
    EXPECT_EQ(book.set.GetObjectCount(0), pages);
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_TRUE(dialogs.seen()[0].text.startsWith(QStringLiteral("Problems reading files to import.")));
    EXPECT_TRUE(dialogs.seen()[0].text.contains(deep));
}

TEST(RtfImport, ReadsWhatLibreOfficeWrites) {
    const QString html = testing::scratchFile("source.html");
    testing::writeFile(html,
                       "<html><body><p>Normal <b>bold words</b> and caf\xc3\xa9 cr\xc3\xa8me.</p>"
                       "<table border=\"1\"><tr><td>north</td><td>south</td></tr><tr><td>east</td><td>west</td></tr>"
                       "</table><p>Last line.</p></body></html>");
    // The input filter loads the page as a Writer text document, the kind the RTF filter writes.
    const QByteArray rtf = testing::convertWithLibreOffice(
        html, QStringLiteral("rtf"), QStringLiteral("Rich Text Format"), QStringLiteral("HTML (StarWriter)"));
    ASSERT_FALSE(rtf.isEmpty());
    Book book;
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const Imported r = importStream(conv, rtf);
    const QByteArray& m = r.text.markup;
    // The two UTF-8 bytes of an accented letter in the source have to arrive as one Latin-1 byte.
    EXPECT_TRUE(m.contains("caf\xe9 cr\xe8me")) << m.constData();
    EXPECT_TRUE(QString::fromLatin1(m).contains(QRegularExpression(QStringLiteral("y[13] [^>]*>bold words"))))
        << m.constData();
    ASSERT_GE(r.text.embedded.size(), 1u) << m.constData();
    EXPECT_EQ(gridOf(r.text.embedded[0]).rows, 2);
    // A T tag has to follow each word, so the four cells stay apart and in reading order.
    const QRegularExpression cells(QStringLiteral("north.*<T>.*south.*<T>.*east.*<T>.*west.*<T>"));
    EXPECT_TRUE(QString::fromLatin1(m).contains(cells)) << m.constData();
    EXPECT_TRUE(m.contains("Last line."));
}

}  // namespace
}  // namespace convert
