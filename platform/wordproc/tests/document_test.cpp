// Documents as real packages: find and replace over split runs, what the main text
// holds and what it leaves out, bookmarks, custom properties, saving; and what other
// programs read of what we wrote.
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace platform::wordproc;
using namespace platform::wordproc::testing;

namespace {

// The path only names the document here: the package comes from memory, and no fixture file has to
// exist on disk.
std::unique_ptr<Document> fromBody(const QString& body) {
    return Document::fromPackage(Document::packageWithBody(body), testsupport::scratchDir() + "/fixture.docx");
}

// Replaces the key between its « and » marks over the whole main text and returns how many were
// replaced. The Find object belongs to the document and keeps its settings between calls, so every
// option the tests depend on is set anew here.
int replaceEverywhere(Document& document, const QString& key, const QString& value) {
    Find& find = document.contentFind();
    find.text = "\u00AB" + key + "\u00BB";
    find.replacementText = value;
    find.matchCase = true;
    find.matchWildcards = false;
    find.matchWholeWord = false;
    return document.replaceAll(find.text, value, find, document.contentRange());
}

// The raw markup, for what the main text does not show: field codes, formats, bookmark tags and
// how often each occurs.
QString mainXml(const Document& document) {
    return QString::fromUtf8(document.package().part("word/document.xml"));
}

// One paragraph with one run. The blanks at either end of the text count because of xml:space, and
// the argument goes in unescaped, so a caller must pass text that is already valid XML.
const QString P = "<w:p><w:r><w:t xml:space=\"preserve\">%1</w:t></w:r></w:p>";

// These bytes are only compared, before and after a package is written or joined; nothing here
// draws them, so plain text after the first eight is enough.
const QByteArray kPicture = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray("picture bytes");

// A letter as a mailing makes them: text, a hyperlink, a bookmark and a picture.
Package letterPackage(const QString& name, const QString& text) {
    // Every letter uses the same relationship ids, rId5 and rId7, and the same bookmark name, so
    // joining letters makes them collide. The name goes only into the link's target, which lets a
    // test tell whose link it is looking at. The second paragraph holds no text, so its share of
    // the main text is just its paragraph end.
    Package package = Document::packageWithBody(
        "<w:p><w:r><w:t>" + text +
        "</w:t></w:r><w:hyperlink r:id=\"rId7\"><w:r><w:t xml:space=\"preserve\"> site</w:t></w:r>"
        "</w:hyperlink></w:p>"
        "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"StartTyping\"/><w:bookmarkEnd w:id=\"0\"/>"
        "<w:r><w:drawing><a:blip r:embed=\"rId5\"/></w:drawing></w:r></w:p>"
        "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>");
    package.setPart("word/_rels/document.xml.rels",
                    "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                    "<Relationship Id=\"rId5\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/image\" Target=\"media/image1.png\"/>"
                    "<Relationship Id=\"rId7\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                    "relationships/hyperlink\" Target=\"https://example.org/" +
                        name.toUtf8() + "\" TargetMode=\"External\"/></Relationships>");
    package.setPart("word/media/image1.png", kPicture);
    return package;
}

}  // namespace

// One row of the table below: a fresh body, the value put in place of «lName», and what must come
// out. The count tells a placeholder that was skipped from one replaced by an equal text.
struct ReplaceCase {
    const char* what;
    QString body;
    QString value;
    QString content;  // the main text after the replacement
    int replaced;
};

TEST(DocumentFind, ReplacesInTheMainTextOnly) {
    // The text box has a paragraph of its own inside the drawing. Neither its text nor its
    // paragraph end belongs to the main text, which is therefore "A\r".
    const QString drawing =
        "<w:p><w:r><w:t>A</w:t></w:r><w:r><w:drawing><wp:anchor><a:graphic><a:graphicData><wps:wsp><wps:txbx>"
        "<w:txbxContent><w:p><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></w:p></w:txbxContent>"
        "</wps:txbx></wps:wsp></a:graphicData></a:graphic></wp:anchor></w:drawing></w:r></w:p>";
    // Only the Choice branch counts as text, giving "BC\r"; the placeholder in the Fallback must
    // be neither shown nor replaced.
    const QString fallback =
        "<w:p><w:r><w:t>B</w:t></w:r><mc:AlternateContent><mc:Choice Requires=\"w14\"><w:r><w:t>C</w:t></w:r>"
        "</mc:Choice><mc:Fallback><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></mc:Fallback></mc:AlternateContent></w:p>";
    // The placeholder stands both in the instruction and in the result between "separate" and
    // "end". Only the result is main text, so one replacement is expected and not two.
    const QString field =
        "<w:p><w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText> MERGEFIELD \u00ABlName\u00BB "
        "</w:instrText></w:r><w:r><w:fldChar w:fldCharType=\"separate\"/></w:r><w:r><w:t>\u00ABlName\u00BB</w:t>"
        "</w:r><w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>";
    // The first row has the placeholder in the pieces "«", "lNa" and "me»", with other elements
    // between them, so a search run by run would miss it. In the row of special characters the
    // line feed reads back as a vertical tab, which is how the main text shows a line break, and
    // the final control character is dropped, since XML 1.0 cannot hold it.
    const std::vector<ReplaceCase> cases = {
        {"split over three runs with a proofing mark and a bookmark between",
         "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear \u00AB</w:t></w:r>"
         "<w:proofErr w:type=\"spellStart\"/><w:r><w:t>lNa</w:t></w:r><w:bookmarkStart w:id=\"3\" w:name=\"Mid\"/>"
         "<w:bookmarkEnd w:id=\"3\"/><w:r><w:t xml:space=\"preserve\">me\u00BB, hi</w:t></w:r></w:p>",
         "Smith", "Dear Smith, hi\r", 1},
        {"twice in one run and once in the next paragraph",
         P.arg("\u00ABlName\u00BB-\u00ABlName\u00BB") + P.arg("\u00ABlName\u00BB"), "Jo", "Jo-Jo\rJo\r", 3},
        {"in a hyperlink",
         "<w:p><w:hyperlink r:id=\"rId9\"><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></w:hyperlink></w:p>", "Smith",
         "Smith\r", 1},
        {"in a table cell and a content control",
         "<w:tbl><w:tr><w:tc><w:p><w:sdt><w:sdtContent><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></w:sdtContent></w:sdt>"
         "</w:p></w:tc></w:tr></w:tbl>",
         "Smith", "Smith\r", 1},
        {"in a field result but not its code", field, "Smith", "Smith\r", 1},
        {"in a simple field's result",
         "<w:p><w:fldSimple w:instr=\" DOCPROPERTY x \"><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></w:fldSimple></w:p>",
         "Smith", "Smith\r", 1},
        {"not in a text box", drawing, "Smith", "A\r", 0},
        {"not in the fallback of alternate content", fallback, "Smith", "BC\r", 0},
        {"not in deleted text",
         "<w:p><w:del w:id=\"1\" w:author=\"x\"><w:r><w:delText>\u00ABlName\u00BB</w:delText></w:r></w:del>"
         "<w:r><w:t>ok</w:t></w:r></w:p>",
         "Smith", "ok\r", 0},
        {"a value with a replace code stays literal", P.arg("[\u00ABlName\u00BB]"), "^c^p\\1", "[^c^p\\1]\r", 1},
        {"an empty value removes the placeholder", P.arg("a \u00ABlName\u00BB b"), "", "a  b\r", 1},
        {"a value holding the placeholder is not searched again", P.arg("\u00ABlName\u00BB"), "x\u00ABlName\u00BBy",
         "x\u00ABlName\u00BBy\r", 1},
        {"XML specials, a line break, a tab and a character beyond the BMP stay text", P.arg("\u00ABlName\u00BB"),
         QString::fromUtf8("<&>\"\nb\tc\U0001F600\x01"), QString::fromUtf8("<&>\"\vb\tc\U0001F600\r"), 1},
        {"a long value", P.arg("\u00ABlName\u00BB."), QString(1000, 'v'), QString(1000, 'v') + ".\r", 1},
        {"letter case is matched when asked", P.arg("\u00ABLNAME\u00BB"), "Smith", "\u00ABLNAME\u00BB\r", 0},
    };
    // Each row gets a document of its own, so no replacement or search setting carries over to the
    // next.
    for (const ReplaceCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = fromBody(c.body);
        EXPECT_EQ(replaceEverywhere(*document, "lName", c.value), c.replaced);
        EXPECT_EQ(document->content(), c.content);
        // What was written reads back the same.
        auto again = Document::fromPackage(Package::fromBytes(document->package().toBytes(), "again"), "again.docx");
        EXPECT_EQ(again->content(), c.content);
    }
}

// The placeholder begins in the bold run as "«l" and ends in the italic one as "Name»". The value
// goes where the match starts and so becomes bold, while the "!" left over stays italic. The field
// has no result and adds no run, which leaves two.
TEST(DocumentFind, ReplacementKeepsTheFirstRunsFormatAndTheFieldCode) {
    auto document = fromBody(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>\u00ABl</w:t></w:r><w:r><w:rPr><w:i/></w:rPr><w:t>Name\u00BB!</w:t></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"begin\"/></w:r><w:r><w:instrText>\u00ABlName\u00BB</w:instrText></w:r>"
        "<w:r><w:fldChar w:fldCharType=\"end\"/></w:r></w:p>");
    replaceEverywhere(*document, "lName", "Smith");
    const auto runs = document->formattedParagraphs().at(0);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].text, "Smith");
    EXPECT_TRUE(runs[0].bold);
    EXPECT_EQ(runs[1].text, "!");
    EXPECT_TRUE(runs[1].italic);
    // The main text hides field codes, so only the markup can show that this placeholder was left
    // as it was.
    EXPECT_TRUE(mainXml(*document).contains("<w:instrText>\u00ABlName\u00BB</w:instrText>"));
}

// The text is "one two one\rONE\r": the matches lie at 0 to 3, 8 to 11 and, in other letter case,
// 12 to 15. Each successful search moves the selection onto its match, and the next one goes on
// from there.
TEST(DocumentFind, SelectionSearchStartsAtTheSelectionAndFindsBackwards) {
    auto document = fromBody(P.arg("one two one") + P.arg("ONE"));
    Selection& selection = document->selection();
    Find& find = selection.find();
    find.text = "one";
    // Position 1 is already inside the first "one", so the search must pass it by and stop at 8.
    selection.setRange(1, 1);
    ASSERT_TRUE(find.execute());
    EXPECT_EQ(selection.range(), (TextRange{8, 11}));
    ASSERT_TRUE(find.execute());  // case is not matched unless asked
    EXPECT_EQ(selection.range(), (TextRange{12, 15}));
    // Backwards, a match may end exactly where the selection starts: from 11 the word at 8 to 11
    // is found, not the one at 0.
    find.forward = false;
    selection.setRange(11, 11);
    ASSERT_TRUE(find.execute());
    EXPECT_EQ(selection.range(), (TextRange{8, 11}));
    // A wildcard search raises an error; it does not fall back to a plain search that could match
    // something else.
    find.matchWildcards = true;
    EXPECT_THROW(find.execute(), DocumentError);
}

// The body, the header and the custom part each hold something the document model has no use for.
// Saving must write these back as they came, because the file may belong to a program that needs
// them.
TEST(DocumentPackage, BookmarksPropertiesAndUnknownPartsSurviveASave) {
    Package package =
        Document::packageWithBody(P.arg("Dear Sir,") +
                                  "<w:p><w:bookmarkStart w:id=\"7\" w:name=\"StartTyping\"/><w:r><w:t>"
                                  "here</w:t></w:r><w:bookmarkEnd w:id=\"7\"/><w:unknownThing a=\"1\"/></w:p>");
    package.setPart("word/header1.xml",
                    "<w:hdr xmlns:w=\"x\"><w:p><w:r><w:t>\u00ABlName\u00BB</w:t></w:r></w:p></w:hdr>");
    package.setPart("customXml/item1.xml", "<keep/>");
    // The name ends in ".doc" although the content is a zipped package; opening goes by the
    // content.
    const QString path = testsupport::scratchDir() + "/letter.doc";
    auto document = Document::fromPackage(package, path);
    EXPECT_EQ(document->bookmarkNames(), QStringList{"StartTyping"});
    // "Dear Sir," has nine characters and its paragraph end takes one position, so "here" begins
    // at 10 and ends at 14.
    EXPECT_EQ(document->bookmarkRange("StartTyping"), (TextRange{10, 14}));
    // Reading a property that is not there raises an error, so a caller cannot mistake it for an
    // empty value.
    EXPECT_THROW(document->customPropertyValue("Db Filed"), DocumentError);
    document->setCustomProperty({"Db Filed", PropertyType::String, "No", false});
    document->setCustomProperty({"Db Contact_Id", PropertyType::Number, 42, false});
    // Names are matched without regard to letter case. This sets "Db Filed" to "Yes" and keeps the
    // first spelling, so the reopened document has three properties and not four.
    document->setCustomProperty({"DB FILED", PropertyType::String, "Yes", false});  // an existing one is set
    document->setCustomProperty({"Note", PropertyType::String, "a < b & \u00E9", false});
    // The only placeholder is in the header, outside the main text, hence no replacements; the
    // saved header is checked for it below.
    EXPECT_EQ(replaceEverywhere(*document, "lName", "Smith"), 0);
    document->saveAs(path);

    auto reopened = Document::open(path);
    EXPECT_EQ(reopened->content(), "Dear Sir,\rhere\r");
    EXPECT_EQ(reopened->bookmarkRange("StartTyping"), (TextRange{10, 14}));
    EXPECT_EQ(reopened->customPropertyValue("Db Filed").toString(), "Yes");
    EXPECT_EQ(reopened->customPropertyValue("Db Contact_Id").toInt(), 42);
    EXPECT_EQ(reopened->customProperties().size(), 3u);
    const Package saved = Package::fromFile(path);
    EXPECT_EQ(saved.part("customXml/item1.xml"), "<keep/>");
    EXPECT_TRUE(saved.part("word/header1.xml").contains("\u00ABlName\u00BB"));
    EXPECT_TRUE(saved.part("word/document.xml").contains("<w:unknownThing a=\"1\"/>"));

    // Programs we did not write read the same text, bookmark and properties.
    const DocxReading reading = readWithPythonDocx(path);
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, (QStringList{"Dear Sir,", "here"}));
    EXPECT_EQ(reading.bookmarks, QStringList{"StartTyping"});
    EXPECT_EQ(reading.properties.value("Db Filed"), "Yes");
    // The reader hands over every value as text, so the number is compared as "42".
    EXPECT_EQ(reading.properties.value("Db Contact_Id"), "42");
    EXPECT_EQ(reading.properties.value("Note"), "a < b & \u00E9");
}

// A stated paper is read by python-docx as stated; section settings that were there stay,
// in the schema's order (page size after the header reference, before the margins).
TEST(DocumentPackage, ThePageSizeIsStatedAndReadBackElsewhere) {
    // The paper is given in the units of w:pgSz, twentieths of a point: 11906 by 16838 is 210 by
    // 297 mm. The millimetres are what python-docx reports after rounding to one decimal.
    struct Case {
        const char* name;
        QString section;  // the body's section settings before, or none
        QSize paper;
        double widthMm, heightMm;
    };
    // Paper of 216 by 279 mm is taken as exact Letter size. Converted directly, 216 mm would be
    // 12246 units and read back as 216.0; the row expects 215.9, which is 12240 units. The last
    // row passes a size of its own, wider than high, to show that width and height are not
    // swapped.
    const Case cases[] = {
        {"none stated", "", pageSizeForPaper(210, 297), 210.0, 297.0},
        {"letter over settings",
         "<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId9\"/>"
         "<w:pgSz w:w=\"11906\" w:h=\"16838\"/><w:pgMar w:top=\"1440\" w:right=\"1440\" w:bottom=\"1440\" "
         "w:left=\"1440\" w:header=\"708\" w:footer=\"708\" w:gutter=\"0\"/></w:sectPr>",
         pageSizeForPaper(216, 279), 215.9, 279.4},
        {"margins only",
         "<w:sectPr><w:pgMar w:top=\"720\" w:right=\"720\" w:bottom=\"720\" w:left=\"720\" "
         "w:header=\"0\" w:footer=\"0\" w:gutter=\"0\"/></w:sectPr>",
         QSize(16838, 11906), 297.0, 210.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = testsupport::scratchDir() + "/paper.doc";
        auto document = Document::fromPackage(Document::packageWithBody(P.arg("Dear Sir,") + c.section), path);
        document->setPageSize(c.paper);
        // The size must be known at once, from the document in memory, and again below after a
        // save and a fresh open.
        EXPECT_EQ(document->pageSize(), c.paper);
        EXPECT_EQ(document->content(), "Dear Sir,\r");
        document->saveAs(path);
        const QByteArray xml = Package::fromFile(path).part("word/document.xml");
        // Only some rows have these settings. indexOf gives -1 for a missing text, so without the
        // conditions the comparison with the margins would fail for the row that has none, and the
        // one with the header reference would prove nothing.
        if (xml.contains("headerReference")) {
            EXPECT_LT(xml.indexOf("headerReference"), xml.indexOf("pgSz"));
        }
        if (xml.contains("pgMar")) {
            EXPECT_LT(xml.indexOf("pgSz"), xml.indexOf("pgMar"));
        }
        EXPECT_EQ(Document::open(path)->pageSize(), c.paper);
        const DocxReading reading = readWithPythonDocx(path);
        ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
        // Comparing doubles for equality works here because the script has rounded both sides to
        // one decimal.
        EXPECT_EQ(reading.pageWidthMm, c.widthMm);
        EXPECT_EQ(reading.pageHeightMm, c.heightMm);
    }
}

TEST(DocumentPackage, DamagedFilesAreRefusedWithTheirName) {
    const QString dir = testsupport::scratchDir();
    // Returns the path, so a row of the table can make its file and name it in one expression. The
    // file object closes on return, which puts the bytes on disk before the document is opened.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir + "/" + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return dir + "/" + name;
    };
    // A readable package that merely lacks word/document.xml, as opposed to the next three, where
    // a part is present but its XML breaks off. setPart and toBytes do not check the XML, so the
    // damage reaches the file.
    Package noMain;
    noMain.setPart("[Content_Types].xml", "<Types/>");
    Package brokenXml = Document::packageWithBody(P.arg("x"));
    brokenXml.setPart("word/document.xml", "<w:document><w:body><w:p>");
    Package brokenProps = Document::packageWithBody(P.arg("x"));
    brokenProps.setPart("docProps/custom.xml", "<Properties><property");
    Package brokenTypes = Document::packageWithBody(P.arg("x"));
    brokenTypes.setPart("[Content_Types].xml", "<Types><Default Extension=\"xml\"");
    const std::vector<std::pair<QString, QString>> cases = {
        {dir + "/missing.doc", "does not exist"},
        {write("text.doc", "just some text, not a package"), "not a word-processing package"},
        {write("nomain.doc", noMain.toBytes()), "no main document part"},
        {write("broken.doc", brokenXml.toBytes()), "word/document.xml is damaged"},
        {write("props.doc", brokenProps.toBytes()), "docProps/custom.xml is damaged"},
        {write("types.doc", brokenTypes.toBytes()), "[Content_Types].xml is damaged"},
    };
    // Each row needs both facts in the message: which file it was and what is wrong with it. For a
    // damaged part the cause includes the part's name.
    for (const auto& [path, cause] : cases) {
        SCOPED_TRACE(path.toStdString());
        try {
            Document::open(path);
            // Reached only if open accepted the file. It records the failure and lets the
            // remaining rows run.
            ADD_FAILURE() << "opened";
        } catch (const DocumentError& error) {
            EXPECT_TRUE(error.message().contains(QFileInfo(path).fileName())) << error.what();
            EXPECT_TRUE(error.message().contains(cause)) << error.what();
        }
    }
}

// Saving under a new name has two effects, a file and a changed document name. When the file
// cannot be written the name must not change either, or a later plain save would aim at a place
// that does not work.
TEST(DocumentPackage, AFailedSaveKeepsTheNameAndTheEarlierFile) {
    const QString dir = testsupport::scratchDir();
    auto document = fromBody(P.arg("x"));
    document->saveAs(dir + "/first.doc");
    const QByteArray before = Package::fromFile(dir + "/first.doc").part("word/document.xml");
    replaceEverywhere(*document, "none", "y");
    // The folder is missing and saveAs does not create it, so the write has to fail.
    EXPECT_THROW(document->saveAs(dir + "/no such folder/second.doc"), DocumentError);
    EXPECT_EQ(document->fullName(), QFileInfo(dir + "/first.doc").absoluteFilePath());
    EXPECT_EQ(Package::fromFile(dir + "/first.doc").part("word/document.xml"), before);
}

TEST(DocumentBookmarks, AddedAtAPlaceInsideARunAndMovedByAddingAgain) {
    // Two runs, the first bold, and a bookmark of someone else that must stay.
    auto document = fromBody(
        "<w:p><w:r><w:rPr><w:b/></w:rPr><w:t>Dear</w:t></w:r><w:r><w:t xml:space=\"preserve\"> Sir,</w:t></w:r></w:p>"
        "<w:p><w:bookmarkStart w:id=\"3\" w:name=\"Other\"/><w:r><w:t>Body</w:t></w:r><w:bookmarkEnd "
        "w:id=\"3\"/></w:p>");
    // Positions in "Dear Sir,\rBody\r": the bold run covers 0 to 4, the plain one 4 to 9, the
    // paragraph end is at 9 and "Other" covers 10 to 14. The names are expected in the order of
    // their places in the text, so only the range at 12, inside "Other", puts "StartTyping"
    // second.
    struct Case {
        TextRange range;
        QStringList names;
    };
    const QStringList first{"StartTyping", "Other"};
    // Inside the bold run, at a run boundary, at a paragraph end, over a range, in the
    // other bookmark; each time the one before goes.
    for (const Case& c : {Case{{2, 2}, first}, Case{{4, 4}, first}, Case{{9, 9}, first}, Case{{1, 7}, first},
                          Case{{12, 12}, {"Other", "StartTyping"}}}) {
        SCOPED_TRACE(c.range.start);
        // The loop keeps working on one document, so every step after the first moves a bookmark
        // that exists. The checks after it show that the text and the other bookmark are untouched
        // and that the old tags are gone, with exactly one start tag left.
        document->addBookmark("StartTyping", c.range);
        EXPECT_EQ(document->bookmarkRange("StartTyping"), c.range);
        EXPECT_EQ(document->bookmarkNames(), c.names);
        EXPECT_EQ(document->content(), "Dear Sir,\rBody\r");
        EXPECT_EQ(document->bookmarkRange("Other"), (TextRange{10, 14}));
        EXPECT_EQ(mainXml(*document).count("w:name=\"StartTyping\""), 1);
    }
    // The bold run was split, not its format lost: "De" and "ar" are both bold.
    const auto paragraphs = document->formattedParagraphs();
    for (const Document::Run& run : paragraphs[0]) {
        if (run.text == "De" || run.text == "ar") {
            EXPECT_TRUE(run.bold) << run.text.toStdString();
        }
    }
    // The result tells whether there was a bookmark to delete, so a second call is harmless and
    // returns false.
    EXPECT_TRUE(document->deleteBookmark("StartTyping"));
    EXPECT_FALSE(document->deleteBookmark("StartTyping"));
    EXPECT_EQ(document->bookmarkNames(), QStringList{"Other"});
    EXPECT_THROW(document->addBookmark("", {0, 0}), DocumentError);

    // What we wrote is a bookmark to a reader we did not write.
    document->addBookmark("StartTyping", {5, 5});
    const QString path = testsupport::scratchDir() + "/bookmarked.docx";
    document->saveAs(path);
    EXPECT_EQ(Document::open(path)->bookmarkRange("StartTyping"), (TextRange{5, 5}));
    const DocxReading reading = readWithPythonDocx(path);
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, (QStringList{"Dear Sir,", "Body"}));
    EXPECT_EQ(reading.bookmarks, (QStringList{"StartTyping", "Other"}));
}

TEST(DocumentSelection, TypingReplacesTheSelectionAndSelectsWhatWasTyped) {
    auto document = fromBody(P.arg("Dear Sir,") + P.arg("Body"));
    Selection& selection = document->selection();
    // Positions 5 to 8 are "Sir". The seven characters typed over it make the selection 5 to 12,
    // so collapsing to its end gives 12.
    selection.setRange(5, 8);
    selection.setText("\u00ABlName\u00BB");
    EXPECT_EQ(document->content(), "Dear \u00ABlName\u00BB,\rBody\r");
    EXPECT_EQ(selection.text(), "\u00ABlName\u00BB");
    selection.collapseToEnd();
    EXPECT_EQ(selection.range(), (TextRange{12, 12}));
    EXPECT_FALSE(document->saved());
    // A selection over a paragraph end is refused and changes nothing.
    selection.setRange(10, 15);
    EXPECT_THROW(selection.setText("x"), DocumentError);
    EXPECT_EQ(document->content(), "Dear \u00ABlName\u00BB,\rBody\r");
}

// A split adds one paragraph end at the given place, so the new paragraph starts one position
// further on, where the cursor goes. For "Dear Ann," split at 4 the text becomes "Dear\r Ann,\r"
// and the cursor stands at 5, before the blank.
TEST(DocumentSelection, EnterSplitsTheParagraphAtThePlaceWithItsFormats) {
    const QString bold = "<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">Dear Ann,</w:t></w:r>";
    const QString centred = "<w:pPr><w:jc w:val=\"center\"/></w:pPr>";
    const struct {
        const char* what;
        QString body;
        int at;
        QString content;
        QStringList afterTyping;  // python-docx's paragraphs once "x" is typed at the new one
    } cases[] = {
        {"inside a bold run of a centred paragraph",
         "<w:p>" + centred + bold + "</w:p>",
         4,
         "Dear\r Ann,\r",
         {"Dear", "x Ann,"}},
        {"at the start", P.arg("Body"), 0, "\rBody\r", {"", "xBody"}},
        {"at the end, before the next paragraph", P.arg("One") + P.arg("Two"), 3, "One\r\rTwo\r", {"One", "x", "Two"}},
        {"between runs, a bookmark staying where it was",
         "<w:p><w:r><w:t>AB</w:t></w:r><w:bookmarkStart w:id=\"0\" w:name=\"StartTyping\"/>"
         "<w:bookmarkEnd w:id=\"0\"/><w:r><w:t>CD</w:t></w:r></w:p>"
         "<w:sectPr><w:pgSz w:w=\"11906\" w:h=\"16838\"/></w:sectPr>",
         2,
         "AB\rCD\r",
         {"AB", "xCD"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto document = fromBody(c.body);
        // At 0 the split leaves an empty paragraph in front, and at the end of "One" it makes an
        // empty one before "Two"; typing must work in an empty paragraph too.
        document->splitParagraph(c.at);
        EXPECT_EQ(document->content(), c.content);
        EXPECT_EQ(document->selection().range(), (TextRange{c.at + 1, c.at + 1}));
        // Typing goes on in the new paragraph.
        EXPECT_TRUE(document->replaceRange({c.at + 1, c.at + 1}, "x"));
        const QString path = testsupport::scratchDir() + "/split.docx";
        document->saveAs(path);
        const DocxReading reading = readWithPythonDocx(path);
        ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
        EXPECT_EQ(reading.paragraphs, c.afterTyping);
        if (c.body.contains("StartTyping")) {
            // The bookmark stood exactly at the split and stays at 2, the end of the first
            // paragraph. Had it gone along with the new one it would now be at 3 or later.
            EXPECT_EQ(document->bookmarkRange("StartTyping"), (TextRange{2, 2}));
        }
        if (c.body.contains(centred)) {
            // Both paragraphs carry the alignment and both halves of the run are bold. The typed
            // "x" adds no further bold run, or the second count would be three.
            EXPECT_EQ(mainXml(*document).count("<w:jc w:val=\"center\"/>"), 2);
            EXPECT_EQ(mainXml(*document).count("<w:b/>"), 2);
        }
    }
}

// A merge runs one replacement after another over the same text: each must see the text
// the ones before it left, in the right places, as the document read afresh shows it.
TEST(DocumentFind, ReplacementsInSeriesSeeTheTextTheOnesBeforeLeft) {
    auto document = fromBody(P.arg("\u00ABa\u00BB and \u00ABb\u00BB") + P.arg("middle") +
                             P.arg("\u00ABb\u00BB, \u00ABa\u00BB\u00ABa\u00BB"));
    ASSERT_EQ(document->content(),
              "\u00ABa\u00BB and \u00ABb\u00BB\rmiddle\r\u00ABb\u00BB, \u00ABa\u00BB\u00ABa\u00BB\r");
    // Each replacement puts 14 characters where 3 were, so everything after it moves by 11. The
    // next call, with an empty value, moves the rest back by 3 for each match. A position kept
    // from before an edit would cut into the wrong text.
    EXPECT_EQ(replaceEverywhere(*document, "a", "a longer value"), 3);
    EXPECT_EQ(replaceEverywhere(*document, "b", ""), 2);
    const QString expected = "a longer value and \rmiddle\r, a longer valuea longer value\r";
    EXPECT_EQ(document->content(), expected);
    // A copy, the length and a document made from the package must all agree with the edited
    // document, which shows that the text it holds and its markup have not drifted apart.
    EXPECT_EQ(document->copy()->content(), expected);
    EXPECT_EQ(document->length(), expected.size());
    Find options;
    options.matchCase = true;
    // The first line has 19 characters and a paragraph end, so "middle" is at 20 to 26. The last
    // line starts at 27; its first value runs from 29 to 43, and "valuea" at 38 to 44 crosses from
    // there into the second value.
    EXPECT_EQ(document->find("middle", options, document->contentRange()), (TextRange{20, 26}));
    EXPECT_EQ(document->find("valuea", options, document->contentRange()), (TextRange{38, 44}));
    EXPECT_EQ(Document::fromPackage(document->package(), "again")->content(), expected);
}

// Letters put one after another into one document, as a mailing joins its letters:
// text, page breaks, pictures and hyperlinks carried over, bookmarks not doubled.
TEST(DocumentInsertFile, JoinsLettersWithPageBreaksAndTheirRelationships) {
    const QString dir = testsupport::scratchDir();
    const QByteArray& picture = kPicture;
    // Goes through a file on purpose, since insertFile reads its letter from disk.
    auto letter = [&](const QString& name, const QString& text) {
        const QString path = dir + "/" + name + ".doc";
        Document::fromPackage(letterPackage(name, text), path)->saveAs(path);
        return path;
    };
    const QStringList letters = {letter("one", "First"), letter("two", "Second"), letter("three", "Third")};

    Application app;
    Document* joined = app.addDocument();
    // Gives the new document a name, which the plain save further down writes to.
    joined->saveAs(dir + "/Mailing.doc");
    for (int i = 0; i < letters.size(); ++i) {
        // The last line has to be looked up again before each insertion, because every letter and
        // every page break makes the document longer. No break follows the last letter, so three
        // letters get two.
        joined->selection().goToLine(Selection::GoToLast);
        joined->insertFile(letters[i], joined->selection().start());
        if (i + 1 < letters.size()) {
            joined->selection().goToLine(Selection::GoToLast);
            joined->insertPageBreak(joined->selection().start());
        }
    }
    // A letter adds its text line and the empty line of its picture, "First site\r\r"; a page
    // break adds "\f\r". The very last paragraph end is the joined document's own, which stays
    // behind everything inserted.
    EXPECT_EQ(joined->content(), "First site\r\r\f\rSecond site\r\r\f\rThird site\r\r\r");
    joined->selection().goToLine(Selection::GoToLast);
    EXPECT_EQ(joined->selection().start(), joined->length() - 1);
    joined->selection().goToLine(Selection::GoToFirst);
    EXPECT_EQ(joined->selection().start(), 0);
    // Each letter brings a bookmark of this name, but a name may occur once in a document, so the
    // one already there is kept.
    EXPECT_EQ(joined->bookmarkNames(), QStringList{"StartTyping"});
    joined->save();

    // Each hyperlink and picture points at its own relationship; the picture's bytes came along.
    const Package saved = Package::fromFile(dir + "/Mailing.doc");
    const QString xml = QString::fromUtf8(saved.part("word/document.xml"));
    const QString rels = QString::fromUtf8(saved.part("word/_rels/document.xml.rels"));
    // The letters state section settings and the joined document has none. They must not come
    // along, as each would start a section of its own.
    EXPECT_EQ(xml.count("<w:sectPr"), 0);
    EXPECT_EQ(xml.count("w:type=\"page\""), 2);
    QStringList linkIds;
    for (const auto& match : QRegularExpression("hyperlink r:id=\"(rId\\d+)\"").globalMatch(xml)) {
        linkIds.append(match.captured(1));
    }
    // An assertion that ends the test, since the loop below indexes the list three times.
    ASSERT_EQ(linkIds.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QString target = QStringList{"one", "two", "three"}[i];
        // The pattern stays within one tag, so the id and the target belong to the same
        // relationship. Had the letters kept their common rId7, two of the links would lead to
        // another letter's address.
        EXPECT_TRUE(rels.contains(QRegularExpression("Id=\"" + linkIds[i] + "\"[^>]*https://example.org/" + target)))
            << rels.toStdString();
    }
    // Follows the last picture, the one most likely to clash with those before it: from its id to
    // the relationship, from there to the target, and on to the stored bytes. Targets are relative
    // to the "word" folder.
    const auto blip = QRegularExpression("r:embed=\"(rId\\d+)\"").match(xml, xml.lastIndexOf("r:embed"));
    const auto target = QRegularExpression("Id=\"" + blip.captured(1) + "\"[^>]*Target=\"([^\"]+)\"").match(rels);
    ASSERT_TRUE(target.hasMatch()) << rels.toStdString();
    EXPECT_EQ(saved.part("word/" + target.captured(1).toStdString()), picture);
    // A package must state the type of each kind of part, so the picture's extension has to be
    // declared in the joined file as well.
    EXPECT_TRUE(saved.part("[Content_Types].xml").contains("png"));

    const DocxReading reading = readWithPythonDocx(dir + "/Mailing.doc");
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_TRUE(reading.paragraphs.join('|').contains(QRegularExpression("(?s)^First.*\\|Second.*\\|Third")))
        << reading.paragraphs.join('|').toStdString();
    EXPECT_EQ(reading.bookmarks, QStringList{"StartTyping"});

    // A damaged file is named and leaves the document as it was.
    QFile damaged(dir + "/damaged.doc");
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("not a package");
    // Closed before use, so that insertFile finds the bytes on disk.
    damaged.close();
    const QString before = joined->content();
    try {
        joined->insertFile(dir + "/damaged.doc", 0);
        ADD_FAILURE() << "inserted";
    } catch (const DocumentError& error) {
        EXPECT_TRUE(error.message().contains("damaged.doc")) << error.what();
    }
    EXPECT_EQ(joined->content(), before);
}

// A mailing joins its letters from memory: the result must be what joining their saved
// files gives, and the bookmarks the joined document holds must be known after edits.
TEST(DocumentInsertDocument, JoinsALetterInMemoryAsItsSavedFileWouldBeJoined) {
    const QString dir = testsupport::scratchDir();
    Application app;
    // Builds the same joined document in two ways from equal letters in equal order; the only
    // difference is whether a letter is passed directly or saved and read back.
    const auto join = [&](bool fromMemory) {
        Document* joined = app.addDocument();
        for (const QString name : {"one", "two"}) {
            // Each letter changed after it was made, as a merge changes it.
            auto letter =
                Document::fromPackage(letterPackage(name, "Dear \u00ABName\u00BB"), dir + "/" + name + ".doc");
            EXPECT_EQ(replaceEverywhere(*letter, "Name", name), 1);
            joined->selection().goToLine(Selection::GoToLast);
            if (fromMemory) {
                joined->insertDocument(*letter, joined->selection().start());
            } else {
                letter->saveAs(letter->fullName());
                joined->insertFile(letter->fullName(), joined->selection().start());
            }
            // Here a break follows the last letter too, so the text ends with the break's "\f\r"
            // and the document's own paragraph end.
            joined->insertPageBreak(joined->length() - 1);
        }
        return joined;
    };
    Document* fromFiles = join(false);
    Document* fromMemory = join(true);
    EXPECT_EQ(fromMemory->content(), "Dear one site\r\r\f\rDear two site\r\r\f\r\r");
    const Package expected = fromFiles->package();
    const Package actual = fromMemory->package();
    // The list of parts is compared first, as the loop goes by the expected names and would not
    // notice an additional part. Then each part must match byte for byte, relationship ids
    // included.
    EXPECT_EQ(actual.names(), expected.names());
    for (const std::string& part : expected.names()) {
        EXPECT_EQ(actual.part(part), expected.part(part)) << part;
    }

    // A bookmark removed from the joined document no longer keeps a letter's bookmark out;
    // one added keeps it out.
    ASSERT_TRUE(fromMemory->deleteBookmark("StartTyping"));
    auto letter = Document::fromPackage(letterPackage("three", "Third"), dir + "/three.doc");
    fromMemory->insertDocument(*letter, fromMemory->length() - 1);
    // The name was free again after the deletion, so this bookmark is the third letter's.
    EXPECT_EQ(fromMemory->bookmarkNames(), QStringList{"StartTyping"});
    fromMemory->addBookmark("Kept", {0, 4});
    letter->addBookmark("Kept", {0, 2});
    // The same letter goes in a second time, now with both its names taken, so neither bookmark is
    // carried over. "Kept" stays at 0 to 4, where it was added, and is listed first because it
    // comes first in the text.
    fromMemory->insertDocument(*letter, fromMemory->length() - 1);
    EXPECT_EQ(fromMemory->bookmarkNames(), (QStringList{"Kept", "StartTyping"}));
    EXPECT_EQ(fromMemory->bookmarkRange("Kept"), (TextRange{0, 4}));
    EXPECT_EQ(mainXml(*fromMemory).count("w:name=\"Kept\""), 1);

    // A document cannot be its own source: it would change while being read.
    EXPECT_THROW(fromMemory->insertDocument(*fromMemory, 0), DocumentError);
}

// A template read once and copied per letter: each copy opens as the file would, and
// changing one changes neither the original nor the other copies.
TEST(DocumentCopy, OpensAsTheFileWouldAndStandsAlone) {
    const QString path = testsupport::scratchDir() + "/22.doc";
    auto made = Document::fromPackage(letterPackage("t", "Dear \u00ABName\u00BB"), path);
    // An empty value still counts as a property; the copies below must have it and not treat it as
    // missing.
    made->setCustomProperty({"Db Name", PropertyType::String, QString(), false});
    made->saveAs(path);
    const auto original = Document::open(path);

    Application app;
    // Both copies are open at once under the same full name. Opening one makes it the active
    // document, so the second is active afterwards.
    Document* first = app.openCopy(*original);
    Document* second = app.openCopy(*original);
    ASSERT_EQ(app.documentCount(), 2);
    EXPECT_EQ(app.activeDocument(), second);
    for (Document* copy : {first, second}) {
        EXPECT_EQ(copy->fullName(), original->fullName());
        EXPECT_TRUE(copy->saved());
        EXPECT_EQ(copy->content(), original->content());
        EXPECT_EQ(copy->bookmarkNames(), QStringList{"StartTyping"});
        ASSERT_TRUE(copy->customProperty("Db Name").has_value());
    }
    // Only the first copy is changed, in its text and in its properties. The second copy and the
    // original are then checked for both, since the two are stored in different parts of the
    // package.
    EXPECT_EQ(replaceEverywhere(*first, "Name", "Eva"), 1);
    first->setCustomProperty({"Db Filed", PropertyType::String, "No", false});
    EXPECT_EQ(first->content(), "Dear Eva site\r\r");
    EXPECT_EQ(second->content(), "Dear \u00ABName\u00BB site\r\r");
    EXPECT_EQ(original->content(), second->content());
    EXPECT_FALSE(second->customProperty("Db Filed").has_value());
    EXPECT_FALSE(original->customProperty("Db Filed").has_value());
    // Saved elsewhere, the copy is a whole package: its picture came along.
    first->saveAs(testsupport::scratchDir() + "/letter.doc");
    EXPECT_EQ(Package::fromFile(testsupport::scratchDir() + "/letter.doc").part("word/media/image1.png"), kPicture);
    // Saving the copy under another name must leave the file it was first read from as it was.
    EXPECT_EQ(Document::open(path)->content(), second->content());
}

TEST(DocumentPackage, AReadOnlyDocumentIsSavedOnlyUnderAnotherName) {
    const QString dir = testsupport::scratchDir();
    // Written through a document of its own, so the application opens a file it has not seen
    // before.
    fromBody(P.arg("filed"))->saveAs(dir + "/17.Doc");
    Application app;
    Document* document = app.openDocument(dir + "/17.Doc", true);
    EXPECT_TRUE(document->readOnly());
    // Read-only concerns the file and not the text: the change in memory is accepted, and only
    // saving under the same name is refused.
    document->replaceRange({0, 0}, "x");
    EXPECT_THROW(document->save(), DocumentError);
    EXPECT_EQ(Document::open(dir + "/17.Doc")->content(), "filed\r");
    document->saveAs(dir + "/copy.doc");
    // After saving under another name the document belongs to the new file, which is writable, so
    // the restriction ends there.
    EXPECT_FALSE(document->readOnly());
}
