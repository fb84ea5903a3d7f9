// Copying from a shown page puts RTF and plain text beside the private stream.

#include "reader/convert/selection_export.h"
#include "reader/convert/tests/convert_fixture.h"
#include "reader/render/clipboard/clip_formats.h"
#include "reader/render/page/page_window.h"
#include "tools/aehbuild/aehbuild.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace convert {
namespace {

namespace L = engine::layout;

// Host with the least a page window needs to be shown: it lends the book and a page registry, and
// lets links, clicks and drops pass without effect. The set is borrowed and must outlive this
// object, so the test declares it first.
class QuietFrameSet : public QWidget, public render::PageFrameSet {
public:
    explicit QuietFrameSet(engine::TAEHset* set) : set_(set) {}
    engine::TAEHset* DocumentSet() const override { return set_; }
    engine::TAEHundoIndiciList& PageRegistry() override { return pages_; }
    int FrameSetNumber() const override { return 1; }
    quint64 FrameSetId() const override { return 1; }
    void FollowLink(QWidget*, engine::TAEHoggetto*) override {}
    void QueueFollowLink(const render::FollowLinkRequest&) override {}
    void SelectionChanged(quint64) override {}
    void Clicked(quint64) override {}
    void OpenDroppedBook(const QString&) override {}
    void FilesDropped(const QStringList&, quint64) override {}
    void OpenExternal(const QString&) override {}

private:
    engine::TAEHset* set_;
    engine::TAEHundoIndiciList pages_;
};

TEST(CopyFromPage, CarriesRtfAndTextWithTabsBetweenCells) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = "Copy";
    // Tags name objects by kind and index: 01000000 is the first link, 08000000 the first table.
    // The four T tags close its cells row by row, which has to match the 2 rows and 2 columns
    // patched in below.
    page.content = QByteArray("<Z S0 >Before <$01000000>the link<%> here<Z S0 ><$08000000><Z S1 >one<T><Z S1 >two<T>"
                              "<Z S1 >three<T><Z S1 >four<T><Z S0 >caf&eacute; after") +
                   '\0';
    aehbuild::ObjectPlan table;
    table.kind = 8;
    table.patches = {aehbuild::Patch::byte(L::table::Rows, 2), aehbuild::Patch::byte(L::table::Columns, 2),
                     aehbuild::Patch::byte(L::table::ColumnModes, 0), aehbuild::Patch::byte(L::table::ColumnModes + 1, 0),
                     aehbuild::Patch::int16(L::table::ColumnWidths, 50),
                     aehbuild::Patch::int16(L::table::ColumnWidths + 2, 50)};
    aehbuild::ObjectPlan link;
    link.kind = 1;
    link.title = "http://example.com/";
    aehbuild::ObjectPlan style0;
    style0.kind = 17;
    style0.title = "[no style]";
    aehbuild::ObjectPlan style1 = style0;
    style1.title = "[no style intab]";
    // Order within a kind gives the index, so S0 and S1 in the page text mean style0 and style1.
    plan.objects = {page, table, link, style0, style1};
    const QString path = testing::scratchFile("copy.aeh");
    testing::writeFile(path, aehbuild::build(plan).bytes);
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(path));

    // Has to run before the copy, since the converters it registers supply the RTF and the tabbed
    // text checked below.
    RegisterSelectionExport();
    QuietFrameSet frameSet(&set);
    frameSet.resize(500, 400);
    auto* window = new render::TAEHpage(&frameSet);
    window->resize(500, 400);
    window->SetReadOnly(true);
    frameSet.show();
    window->LoadPage(set.GetPage(0));
    render::TAEHbox* box = window->ContentBox();
    ASSERT_NE(box, nullptr);
    box->SelectAll();
    box->CopyToClipboard();

    // The clipboard owns this object and may replace it at the next change, so it is read at once
    // and not deleted.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QString text = data->text();
    // Cells of one row are joined by a tab, and a row ends in a newline.
    EXPECT_TRUE(text.contains(QStringLiteral("one\ttwo\nthree\tfour\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("café after")));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));
    const QByteArray rtf = data->data(QString::fromLatin1(render::RichTextMimeType));
    ASSERT_FALSE(rtf.isEmpty());
    // The same bytes lie under both names, so a program may ask for either.
    EXPECT_EQ(data->data(QString::fromLatin1(render::RichTextFormat)), rtf);
    // ExportStream closes its output with a zero byte; the clipboard must not carry it.
    EXPECT_FALSE(rtf.endsWith('\0'));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1") && rtf.endsWith('}'));
    EXPECT_TRUE(rtf.contains("\\cell "));

    const QString rtfPath = testing::scratchFile("clip.rtf");
    testing::writeFile(rtfPath, rtf);
    // The filter asks for UTF-8 because the decoding here and the accented letter in the expected
    // words rely on it.
    const QString read = QString::fromUtf8(
        testing::convertWithLibreOffice(rtfPath, QStringLiteral("txt"), QStringLiteral("Text (encoded):UTF8")));
    for (const char* part : {"Before the link here", "one", "two", "three", "four", "café after"}) {
        EXPECT_TRUE(read.contains(QString::fromUtf8(part))) << part << " in:\n" << read.toStdString();
    }
}

}  // namespace
}  // namespace convert
