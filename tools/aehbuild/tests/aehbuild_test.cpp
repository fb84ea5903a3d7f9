/*
 * Checks the book builder from both ends: a plan read from JSON must build the same bytes as one
 * filled in by code, and the bytes must have the table, record and content positions that the
 * builder reports. Descriptions with mistakes must be turned down with a fitting message, and a
 * plan that cannot be built must throw. The last test hands a built book to the reader's engine,
 * so the builder is also held to what the engine accepts. Pictures and books are written to the
 * test's scratch folder.
 */
#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/engine/format/layout.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QJsonDocument>
#include <QtEndian>

#include <gtest/gtest.h>

namespace aehbuild {
namespace {

namespace L = engine::layout;

// Text that is not valid JSON gives an empty object here instead of an error, so a slip in a
// literal shows up as a failed expectation further on.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(json).object();
}

// Does no bounds check: the four bytes from the offset on must lie inside the array.
qint32 int32At(const QByteArray& bytes, qint64 at) {
    return qFromLittleEndian<qint32>(bytes.constData() + at);
}

TEST(AehBuildTest, JsonDescribesTheSameBookAsCode) {
    // The picture has to be on disk and closed before fromJson runs, because its bytes are read
    // through the contentFile key.
    QFile picture(testsupport::scratchDir() + "/dot.gif");
    ASSERT_TRUE(picture.open(QIODevice::WriteOnly));
    picture.write("GIF89a-bytes");
    picture.close();

    QString error;
    const auto fromJsonSpec = fromJson(parse(R"({
        "header": {"title": "Manual", "kindCount": 17, "coverPage": 1},
        "recordSizes": {"4": 90},
        "objects": [
            {"kind": "testoHtml", "title": "Start", "content": "<Z S0 >Hi", "fields": [["a", "1"]]},
            {"kind": 5, "title": "Dot", "fileName": "dot.gif", "contentFile": "dot.gif"},
            {"kind": "keyword", "title": "-"},
            {"kind": 17, "title": "[no style]", "set": [{"at": 72, "int16": 12}]}
        ]})"),
                                       testsupport::scratchDir(), &error);
    ASSERT_TRUE(fromJsonSpec.has_value()) << error.toStdString();

    // The same book by hand. The kind names must resolve to 0 for testoHtml and 4 for keyword, and
    // the JSON patch at 72 must equal the FontSize offset, or the bytes compared below differ.
    BookPlan plan;
    plan.title = "Manual";
    plan.kindCount = 17;
    plan.coverPage = 1;
    plan.recordSizes[4] = 90;
    ObjectPlan page;
    page.kind = 0;
    page.title = "Start";
    page.content = "<Z S0 >Hi";
    page.fields = {{"a", "1"}};
    ObjectPlan image;
    image.kind = 5;
    image.title = "Dot";
    image.fileName = "dot.gif";
    image.content = "GIF89a-bytes";
    ObjectPlan keyword;
    keyword.kind = 4;
    keyword.title = "-";
    ObjectPlan style;
    style.kind = 17;
    style.title = "[no style]";
    style.patches = {Patch::int16(L::style::FontSize, 12)};
    plan.objects = {page, image, keyword, style};

    const Built built = build(plan);
    EXPECT_EQ(build(*fromJsonSpec).bytes, built.bytes);
    // The layout of the file: header, 18 kind entries, area length, records, content.
    EXPECT_EQ(built.kindTable, 1978);
    // Each kind entry takes 12 bytes, and 18 entries (kinds 0 to 17) plus the 4-byte area length
    // follow the table's start: 1978 + 216 + 4 = 2198, the same as 1994 + 204.
    EXPECT_EQ(built.recordBase, 1994 + 12 * 17);
    EXPECT_EQ(int32At(built.bytes, built.kindTable + 4 * 12 + 4), 90) << "record size of kind 4";
    EXPECT_EQ(int32At(built.bytes, built.kindTable + 5 * 12 + 8), 1) << "one image";
    EXPECT_EQ(built.contentBase, built.recordBase + int32At(built.bytes, built.recordAreaLengthAt));
    // The first four bytes of an object's record hold its content's offset, counted from
    // contentBase and not from the start of the file.
    const qint64 imageContent = built.contentBase + int32At(built.bytes, built.recordAt(5, 0));
    EXPECT_EQ(built.bytes.mid(imageContent, 12), "GIF89a-bytes");
}

TEST(AehBuildTest, RejectsWhatItDoesNotUnderstand) {
    struct Case {
        const char* json;
        const char* message;
    };
    // Each message is only a fragment, matched with contains(), so the rest of the wording may
    // change freely.
    const Case cases[] = {
        {R"({"objects": [{"kind": 0, "colour": 3}]})", "unknown key \"colour\""},
        {R"({"objects": [{"kind": "pagina"}]})", "unknown kind name"},
        {R"({"objects": [{"kind": 0, "set": [{"at": 5}]}]})", "a patch needs"},
        {R"({"objects": [{"kind": 0, "contentFile": "missing.bin"}]})", "cannot read"},
        {R"({"recordSizes": {"x": 3}})", "recordSizes keys"},
    };
    for (const Case& c : cases) {
        QString error;
        EXPECT_FALSE(fromJson(parse(c.json), testsupport::scratchDir(), &error).has_value()) << c.json;
        EXPECT_TRUE(error.contains(QLatin1String(c.message))) << error.toStdString();
    }
    // This plan is made in code and never passes fromJson, so build() itself has to notice content
    // on kind 17.
    BookPlan noContent;
    noContent.objects = {ObjectPlan{}};
    noContent.objects[0].kind = 17;
    noContent.objects[0].content = "x";
    EXPECT_THROW(build(noContent), std::invalid_argument) << "styles keep no content";
}

// The reader refuses a book with exactly one style; a plan that names one gets the
// second (for table cells) made from it.
TEST(AehBuildTest, ASingleStyleGetsItsTableCellPartnerAndTheBookOpens) {
    // The two patches tell a copied value from a reset one: the partner keeps font size 14, while
    // its space above goes from 6 to 0.
    ObjectPlan style;
    style.kind = 17;
    style.title = "Body";
    style.patches = {Patch::int16(L::style::FontSize, 14), Patch::int16(L::style::SpaceAbove, 6)};
    BookPlan plan;
    plan.objects = {engine::testing::pageSpec("P", engine::testing::z("<Z S0 >x")), style};
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(engine::testing::writeBook("onestyle.aeh", plan)));
    // Fatal on a wrong count, because the lines below dereference the second style.
    ASSERT_EQ(set.GetObjectCount(17), 2);
    EXPECT_EQ(set.GetObject(17, 0)->GetTitle(), "Body");
    EXPECT_EQ(set.GetObject(17, 1)->GetTitle(), "[no style intab]");
    EXPECT_EQ(set.GetObject(17, 1)->Record().int16At(L::style::FontSize), 14);
    EXPECT_EQ(set.GetObject(17, 1)->Record().int16At(L::style::SpaceAbove), 0);
}

}  // namespace
}  // namespace aehbuild
