/*
 * Checks the RTF writer from two sides: the exact words in its output, and what LibreOffice finds
 * when it reads that output. Markup goes through exportStream and stays in memory, while whole
 * pages go through ExportPages or ExportPage into the file named beforehand in ExportFileName. A
 * converter is first linked to a book, from which it looks up the styles, tables, links and pages
 * that are named by index. Questions and errors it raises on the way are met by a dialog script
 * set up before the call.
 */
#include "reader/convert/aeh_to_rtf.h"
#include "reader/convert/tests/convert_fixture.h"

#include <QBuffer>
#include <QRegularExpression>

namespace convert {
namespace {

using testing::Book;
using testing::mark;

// The bytes come back as written, with the zero byte ExportStream puts after the last brace, so
// callers looking at the end must allow for it.
QByteArray exportStream(TAEHtortf& conv, const QByteArray& markup) {
    QBuffer stream;
    stream.open(QIODevice::WriteOnly);
    EXPECT_TRUE(conv.ExportStream(markup, stream));
    return stream.data();
}

// Braces outside escapes balance and never close more than they opened.
bool balanced(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // Skipping the byte after a backslash keeps escaped braces out of the count. In {a\}} the
        // first brace gives 1, the escaped one is passed over and the last returns to 0. For a
        // control word the skip drops only its first letter.
        if (rtf[i] == '\\') {
            ++i;
        } else if (rtf[i] == '{') {
            ++depth;
        } else if (rtf[i] == '}' && --depth < 0) {
            return false;
        }
    }
    return depth == 0;
}

TEST(RtfExport, OneEmptyParagraphMakesACompleteDocument) {
    Book book;
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const QByteArray rtf = exportStream(conv, "<Z S0 >");
    ASSERT_TRUE(rtf.endsWith(QByteArray("}") + '\0'));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0"));
    // Black is always colour 1.
    EXPECT_TRUE(rtf.contains("}{\\colortbl;\\red0\\green0\\blue0;")) << rtf.constData();
    // The style sheet holds style 1 with the very words the body's paragraph states.
    const QRegularExpression sheet(QStringLiteral("\\{\\\\stylesheet\\{\\\\s1 \\\\widctlpar (.*?)\\[no style\\];\\}\\}"));
    const auto m = sheet.match(QString::fromLatin1(rtf));
    ASSERT_TRUE(m.hasMatch()) << rtf.constData();
    const QByteArray words = m.captured(1).toLatin1();
    // Style 0 of the markup is style 1 in RTF. The measures are twips: 11905 less two margins of
    // 1417 leaves 9071 for text, the width the row test below uses.
    const QByteArray body = "\\paperw11905\\paperh16837\\margt1417\\margb1417\\margl1417\\margr1417 \\pard\\plain \\s1" +
                            words + "\\par \r\n}" + '\0';
    EXPECT_TRUE(rtf.endsWith(body)) << rtf.constData();
    // A stream carries no document information.
    EXPECT_FALSE(rtf.contains("\\info"));
}

TEST(RtfExport, EveryFontAndColourAStyleNamesIsDeclared) {
    Book book;
    render::StyleObject heading;
    heading.name = "Heading {1}";
    heading.fontName = "Arial";
    heading.fontSize = 16;
    // Red lies in the low byte of a colour value, so 0x0000FF has to come out as red 255.
    heading.textColour = 0x0000FF;  // red
    const qint32 style = book.addStyle(heading);
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    const QByteArray rtf = exportStream(conv, "<Z S" + QByteArray::number(style) + " c00FF00 >green text");
    EXPECT_TRUE(balanced(rtf.left(rtf.size() - 1)));
    EXPECT_TRUE(rtf.contains("\\fswiss\\fprq2 Arial;}"));
    EXPECT_TRUE(rtf.contains("\\red255\\green0\\blue0;"));  // the style's colour
    EXPECT_TRUE(rtf.contains("\\red0\\green255\\blue0;"));  // the paragraph's own
    // The braces in this name pair up, so the balance check alone would pass even if they were
    // written unescaped.
    EXPECT_TRUE(rtf.contains("Heading \\{1\\};}"));
}

TEST(RtfExport, TableRowDefinitions) {
    using render::ColumnMode;
    RtfRowSpec thirds;
    thirds.availableWidth = 9071;
    // Each width is cut to whole twips before it is added: 33 percent of 9071 is 2993, so the
    // edges are 2993 and 5986, and 34 percent adds 3084 for 9070, one short of the full width.
    thirds.columns = {{ColumnMode::Percent, 33}, {ColumnMode::Percent, 33}, {ColumnMode::Percent, 34}};
    // Colour 0 writes no shading words, while 3 names a colour table entry and gets full shading,
    // 10000 hundredths of a percent.
    thirds.cellColours = {0, 3, 0};
    EXPECT_EQ(RtfRowDefinition(thirds),
              "\\trowd\\trleft0\\trgaph0\\cellx2993\\clcfpat3\\clshdng10000\\cellx5986\\cellx9070 ");

    RtfRowSpec rest;
    rest.availableWidth = 9000;
    rest.cellGapTwips = 30;
    rest.borderTwips = 60;
    rest.columns = {{ColumnMode::Fixed, 50}, {ColumnMode::Rest, 0}};
    // The width in twips decides for the fixed column: its edge is at 1000, not 50. The rest
    // column gets what is left, 8000, and so ends at 9000.
    rest.fixedWidthsTwips = {1000, 0};
    EXPECT_EQ(RtfRowDefinition(rest),
              "\\trowd\\trleft0\\trgaph30\\trbrdrt\\brdrs\\brdrw60\\trbrdrl\\brdrs\\brdrw60\\trbrdrb\\brdrs\\brdrw60"
              "\\trbrdrr\\brdrs\\brdrw60\\trbrdrh\\brdrs\\brdrw60\\trbrdrv\\brdrs\\brdrw60 "
              "\\clbrdrb\\brdrs\\brdrw60\\clbrdrt\\brdrs\\brdrw60\\clbrdrl\\brdrs\\brdrw60\\clbrdrr\\brdrs\\brdrw60"
              "\\cellx1000"
              "\\clbrdrb\\brdrs\\brdrw60\\clbrdrt\\brdrs\\brdrw60\\clbrdrl\\brdrs\\brdrw60\\clbrdrr\\brdrs\\brdrw60"
              "\\cellx9000 ");

    // RTF allows a pen of 75 twips at most, and brdrth draws it at double width. So 60 is written
    // as it stands, 100 becomes a doubled 50, and 200, whose half is still too wide, is capped at
    // 75.
    const struct {
        int twips;
        QByteArray word;
    } borders[] = {{200, "\\brdrth\\brdrw75"}, {100, "\\brdrth\\brdrw50"}, {60, "\\brdrs\\brdrw60"}};
    for (const auto& b : borders) {
        EXPECT_EQ(RtfBorderWord(b.twips), b.word) << b.twips;
    }
}

TEST(RtfExport, NamesAndTargetsAreEscaped) {
    // Control byte 1 is dropped, byte E9 becomes a hex escape and a carriage return becomes a
    // paragraph end.
    EXPECT_EQ(RtfEscapeName("a{b}\\c\x01\xe9\r"), "a\\{b\\}\\\\c\\'e9\\par \r\n");
    // Jump macros put their target between double quotes, so with the flag set a quote inside it
    // has to become %22.
    EXPECT_EQ(RtfEscapeName("say \"hi\"", true), "say %22hi%22");
}

// A fixture book that shows what a word processor must keep.
struct RichBook : Book {
    qint32 first = 0;
    qint32 second = 0;
    RichBook() {
        set.Header().setShortString(testing::L::header::Title, testing::L::header::TitleCapacity, "A {braced} title");
        render::StyleObject bullets;
        bullets.name = "Bullets";
        bullets.numbering = 10;
        render::StyleObject numbers;
        numbers.name = "Numbers";
        numbers.numbering = 6;
        // Styles, table and link are registered before the pages, because their indices are
        // written into the page text.
        const QByteArray b = QByteArray::number(addStyle(bullets));
        const QByteArray n = QByteArray::number(addStyle(numbers));
        // One colour per cell, row by row: only A1 and B2 are coloured, the two between them have
        // none.
        const qint32 table = addTable(2, {50, 50}, {0x00FFFF, -1, -1, 0x0000FF});
        const qint32 link = addTextLink("http://example.com/a\"b");
        first = addPage("<Z S0 >Plain caf&eacute; text<Z S0 >Some <Y y1 >bold<Y y0 > and <Y y2 >italic<Y y0 > words"
                        "<Z S" + b + " >first bullet<Z S" + b + " >second bullet"
                        "<Z S" + n + " >first number<Z S" + n + " >second number"
                        "<Z S0 >Table:" + mark(8, table) +
                        "<Z S1 >cell A1<T><Z S1 >cell B1<T><Z S1 >cell A2<T><Z S1 >cell B2<T>"
                        "<Z S0 >See " + mark(1, link) + "the link<%> here.");
        second = addPage("<Z S0 >Second page text.");
    }
};

TEST(RtfExport, LibreOfficeReadsAnExportedBook) {
    RichBook book;
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.ExportFileName = testing::scratchFile("book.rtf");
    ASSERT_TRUE(conv.ExportPages({book.first, book.second}));
    const QByteArray rtf = testing::readFile(conv.ExportFileName);
    EXPECT_TRUE(balanced(rtf)) << rtf.constData();
    // The body is collected in this file during the export, and it must be gone afterwards.
    EXPECT_FALSE(QFile::exists(book.set.GetWorkFolder() + QStringLiteral("/rtfBody.tmp")));

    const QString text =
        QString::fromUtf8(testing::convertWithLibreOffice(conv.ExportFileName, QStringLiteral("txt"),
                                                          QStringLiteral("Text (encoded):UTF8")));
    const QStringList expected = {QStringLiteral("Plain café text"), QStringLiteral("Some bold and italic words"),
                                  QStringLiteral("first bullet"),    QStringLiteral("second bullet"),
                                  QStringLiteral("first number"),    QStringLiteral("second number"),
                                  QStringLiteral("cell A1"),         QStringLiteral("cell B1"),
                                  QStringLiteral("cell A2"),         QStringLiteral("cell B2"),
                                  QStringLiteral("See the link here."), QStringLiteral("Second page text.")};
    // Searching onward from the last find proves the order as well as the presence. A missing part
    // leaves the position alone, so the parts after it are still tested.
    qsizetype at = 0;
    for (const QString& part : expected) {
        const qsizetype found = text.indexOf(part, at);
        EXPECT_GE(found, 0) << part.toStdString() << " in order in:\n" << text.toStdString();
        if (found >= 0) {
            at = found + part.size();
        }
    }
    EXPECT_TRUE(text.contains(QStringLiteral("2."))) << "numbered list";

    const QString html = QString::fromUtf8(testing::convertWithLibreOffice(conv.ExportFileName, QStringLiteral("html")));
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<(b|strong)>bold</(b|strong)>")))) << html.toStdString();
    EXPECT_TRUE(html.contains(QRegularExpression(QStringLiteral("<(i|em)>italic</(i|em)>"))));
    EXPECT_TRUE(html.contains(QStringLiteral("http://example.com/a%22b")));
    EXPECT_TRUE(html.contains(QStringLiteral("<table")));
    EXPECT_TRUE(html.contains(QStringLiteral("A {braced} title")));
}

TEST(RtfExport, AnsweringNoToTheSizeQuestionKeepsTheDocumentComplete) {
    Book book;
    const qint32 a = book.addPage("<Z S0 >alpha");
    const qint32 b = book.addPage("<Z S0 >beta");
    const qint32 c = book.addPage("<Z S0 >gamma");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    // With a limit of one byte the first page already exceeds it and brings up the question. No
    // then ends the export after that page, yet the call still succeeds and the closing brace is
    // written.
    conv.LargeExportBytes = 1;
    conv.ExportFileName = testing::scratchFile("large.rtf");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Question, platform::dialogs::Button::No);
    ASSERT_TRUE(conv.ExportPages({a, b, c}));
    const QByteArray rtf = testing::readFile(conv.ExportFileName);
    EXPECT_TRUE(rtf.contains("alpha"));
    EXPECT_FALSE(rtf.contains("beta"));
    EXPECT_TRUE(balanced(rtf));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1") && rtf.endsWith("}"));
}

TEST(RtfExport, HeadersAndFootersFollowThePages) {
    Book book;
    const qint32 header = book.addPage("<Z S0 >HEAD");
    const qint32 page = book.addPage("<Z S0 >body");
    book.set.GetPage(page)->Record().setInt32(testing::L::page::FirstSubText, header);
    // With -1 in both fields the book offers no default, which a page without a header of its own
    // would otherwise take.
    book.set.Header().setInt32(testing::L::header::FirstSubText, -1);
    book.set.Header().setInt32(testing::L::header::SecondSubText, -1);
    const qint32 plain = book.addPage("<Z S0 >plain");  // default header: the book has none
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.ExportFileName = testing::scratchFile("one.rtf");
    ASSERT_TRUE(conv.ExportPage(plain));
    EXPECT_FALSE(testing::readFile(conv.ExportFileName).contains("\\header"));
    ASSERT_TRUE(conv.ExportPages({page, plain}));
    const QByteArray rtf = testing::readFile(conv.ExportFileName);
    EXPECT_TRUE(rtf.contains("{\\header \\pard\\plain")) << rtf.constData();
    EXPECT_TRUE(rtf.contains("HEAD"));
    // An RTF section without a header takes over the one before it, so the second section needs an
    // empty header to keep HEAD off the plain page.
    EXPECT_TRUE(rtf.contains("\\sect\\sectd {\\header }")) << rtf.constData();
}

TEST(RtfExport, AnUnwritableFileIsReportedAndTheBodyFileRemoved) {
    Book book;
    const qint32 page = book.addPage("<Z S0 >x");
    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.ExportFileName = testing::scratchFile("no-such-folder/out.rtf");
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Error);
    EXPECT_FALSE(conv.ExportPages({page}));
    ASSERT_EQ(dialogs.seen().size(), 1u);
    EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("Error writing file ") + conv.ExportFileName);
    // The folder for the output does not exist, so the export ends early, and the body file has to
    // be removed on that path too.
    EXPECT_FALSE(QFile::exists(book.set.GetWorkFolder() + QStringLiteral("/rtfBody.tmp")));
}

TEST(RtfExport, HelpSourcePagesOpenWithFootnotesAndLinksBecomeJumps) {
    namespace L = testing::L;
    Book book;
    auto keyword = book.set.NewObject(4);
    keyword->Record().setShortString(L::keyword::Name, L::keyword::NameCapacity, "Start{s}");
    const qint32 keywordIndex = book.set.RegisterObject(std::move(keyword), 4, -1);
    const qint32 target = book.addPage("<Z S0 >target", "Target page");
    auto special = [&](int subtype, int window, const QByteArray& windowName) {
        auto link = book.set.NewObject(10);
        engine::TAEHobjectRecord& r = link->Record();
        r.setByte(L::common::Subtype, static_cast<quint8>(subtype));
        // The record holds the page's id, while the jump written for it ends in the page's index.
        r.setInt32(L::specialLink::Target, book.set.GetPage(target)->GetId());
        r.setByte(L::specialLink::TargetMode, static_cast<quint8>(window));
        r.setShortString(L::specialLink::WindowName, L::specialLink::WindowNameCapacity, windowName);
        return book.set.RegisterObject(std::move(link), 10, -1);
    };
    // Window 4 turns the double underline that opens a jump into a single one, and window 2 adds
    // the window name, stripped of blanks and cut to eight characters: Side window becomes
    // Sidewind. Subtypes 2 and 4 call a macro instead, and 6 leaves the underlined text without a
    // jump. Text links differ by prefix: http: goes to ExecFile, run: starts a program, and vexo:
    // jumps into another help file.
    const struct {
        QByteArray mark;
        QByteArray written;  // from the link's opening to the end of its jump
    } cases[] = {
        {mark(0, target), "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v Targetpage_" + QByteArray::number(target) + "}}} "},
        {mark(1, book.addTextLink("http://a.example/\"q\"")),
         "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v !ExecFile(\"http://a.example/%22q%22\")}}}"},
        {mark(1, book.addTextLink("run:notes.exe")),
         "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v !ExecProgram(\"notes.exe\")}}}"},
        {mark(1, book.addTextLink("vexo:other.aeh|7")),
         "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v !JumpContext(\"other.hlp\",7)}}}"},
        {mark(10, special(1, 0, "")), "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v Targetpage_" +
                                          QByteArray::number(target) + "}}}"},
        {mark(10, special(1, 4, "")), "\\ul T\\ul0\\uldb0{\\field{\\fldrslt {\\v Targetpage_" +
                                          QByteArray::number(target) + "}}}"},
        {mark(10, special(1, 2, "Side window")), "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v Targetpage_" +
                                                     QByteArray::number(target) + ">Sidewind}}}"},
        {mark(10, special(2, 0, "Side")), "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v !CloseWindow(\"Side_0\")}}}"},
        {mark(10, special(4, 0, "")), "\\uldb T\\ul0\\uldb0{\\field{\\fldrslt {\\v !Prev()}}}"},
        {mark(10, special(6, 0, "")), "\\uldb T\\ul0\\uldb0 "},
    };
    // Underlining marks a jump in a help source, so ordinary underlined text has to lose it.
    QByteArray text = "<Z S0 ><Y y4 >underlined<Y >";
    for (const auto& c : cases) {
        text += "<Z S0 >" + c.mark + "T<%>";
    }
    // The id drops blanks, semicolon and braces and adds the index. In the keyword footnote the
    // semicolon becomes a comma, because there it separates keywords.
    const qint32 first = book.addPage(text, "Help; first {page}");
    engine::TAEHobjectRecord& r = book.set.GetPage(first)->Record();
    r.setInt32(L::page::Keywords, keywordIndex);
    r.setInt16(L::page::Group, 2);
    r.setInt16(L::page::Sequence, 5);
    r.setByte(L::page::Flag200, 0);
    book.set.Header().setInt32(L::header::FirstSubText, target);  // never written in a help source

    TAEHtortf conv;
    conv.LinkedAEHset = &book.set;
    conv.HelpSource = true;
    conv.TitleKeyword = true;
    conv.ExportFileName = testing::scratchFile("help.rtf");
    ASSERT_TRUE(conv.ExportPages({first, target}));
    const QByteArray rtf = testing::readFile(conv.ExportFileName);
    EXPECT_TRUE(balanced(rtf));
    const QByteArray id = "Helpfirstpage_" + QByteArray::number(first);
    // The footnotes carry the page's id, title, keywords and browse order. TitleKeyword puts the
    // title ahead of the page's own keyword, and group 2 with sequence 5 gives seq2:5.
    EXPECT_TRUE(rtf.contains("\\ftnbj {\\super #{\\footnote {\\super #}{\\field{\\fldrslt " + id +
                             "}}}}{\\super ${\\footnote {\\super $}{\\field{\\fldrslt Help; first \\{page\\}}}}}"
                             "{\\super K{\\footnote {\\super K}{\\field{\\fldrslt Help, first \\{page\\};Start\\{s\\}}}}}"
                             "{\\super +{\\footnote {\\super +}{\\field{\\fldrslt seq2:5}}}}"))
        << rtf.constData();
    // Pages are separated by page breaks; the second opens with its own id.
    EXPECT_TRUE(rtf.contains("\\page\\ftnbj {\\super #{\\footnote {\\super #}{\\field{\\fldrslt Targetpage_" +
                             QByteArray::number(target) + "}}}}"))
        << rtf.constData();
    EXPECT_FALSE(rtf.contains("\\sect"));
    EXPECT_FALSE(rtf.contains("\\header"));
    EXPECT_FALSE(rtf.contains("\\ul0\\strike"));  // no underline words in fonts
    EXPECT_FALSE(rtf.contains("\\ul\\strike"));
    for (const auto& c : cases) {
        EXPECT_TRUE(rtf.contains(c.written)) << c.written.constData();
    }
}

}  // namespace
}  // namespace convert
