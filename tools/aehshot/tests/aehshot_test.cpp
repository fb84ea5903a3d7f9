/*
 * Runs the screenshot tool as a separate process on small books built in memory and judges it by
 * its exit code, its messages and the pixels of the PNG. The books use plain, strongly different
 * colours for page, table and frames, so a single pixel or a count of pixels tells which part was
 * drawn where. One test covers a flat page, one a page split into two frames, and the last the
 * inputs that must leave no picture. Each test writes its books to the scratch folder first,
 * because the tool takes paths.
 */
#include "platform/sysinfo/colors.h"
#include "platform/testsupport/test_env.h"
#include "reader/engine/format/layout.h"
#include "reader/render/frames/tests/two_frame_map.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QImage>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

namespace L = engine::layout;

struct ShotRun {
    int exitCode = -1;
    QString errors;
};

// A crash is turned into -1, because the exit code means nothing then; no test expects that value.
// The wait uses EXPECT, since a fatal assertion cannot stand in a function that returns a value.
ShotRun aehshot(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral(AEHSHOT_PROGRAM), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromLocal8Bit(process.readAllStandardError())};
}

QString scratch(const QString& name) {
    return testsupport::scratchDir() + QLatin1Char('/') + name;
}

// The file closes when the function returns, so the whole book is on disk before the tool is
// started with the path.
QString writeBook(const QString& name, const QByteArray& bytes) {
    QFile file(scratch(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    return file.fileName();
}

// One page on a yellow background (0x00BBGGRR) with a heading-sized line of text and a
// two-column table.
QByteArray pageBook() {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan page;
    page.kind = 0;
    page.title = "Shot";
    // The tag $08000000 has 8 in its top byte, the kind of the table below. Two cell texts, each
    // closed by a <T>, fill its one row of two columns.
    page.content = QByteArray("<Z S0 ><Y s24 >MMMM MMMM MMMM<Z S0 ><$08000000><Z S1 >left cell<T><Z S1 >right "
                              "cell<T><Z S0 >After the table.") +
                   '\0';
    // Blue is the high byte in stored colours: 0x00FFFF has blue 0, green 255 and red 255, the
    // yellow looked for in the picture. The table's 0xFF0000 is pure blue.
    page.patches = {aehbuild::Patch::int32(L::page::Background, 0x00FFFF)};
    aehbuild::ObjectPlan table;
    table.kind = 8;
    // The second column's mode lies one byte on and its width two, because modes are bytes and
    // widths are 16-bit values.
    table.patches = {aehbuild::Patch::byte(L::table::Rows, 1),          aehbuild::Patch::byte(L::table::Columns, 2),
                     aehbuild::Patch::byte(L::table::ColumnModes, 0),   aehbuild::Patch::byte(L::table::ColumnModes + 1, 0),
                     aehbuild::Patch::int16(L::table::ColumnWidths, 50), aehbuild::Patch::int16(L::table::ColumnWidths + 2, 50),
                     aehbuild::Patch::byte(L::table::WidthInPercent, 1), aehbuild::Patch::byte(L::table::WidthPercentage, 100),
                     aehbuild::Patch::byte(L::table::CellSpacing, 4),    aehbuild::Patch::int32(L::table::Background, 0xFF0000)};
    aehbuild::ObjectPlan style0, style1;
    style0.kind = style1.kind = 17;
    style0.title = "[no style]";
    style1.title = "[no style intab]";
    plan.objects = {page, table, style0, style1};
    return aehbuild::build(plan).bytes;
}

TEST(Aehshot, FlatPageShowsItsBackgroundTextAndTable) {
    const QString book = writeBook(QStringLiteral("shot.aeh"), pageBook());
    const QString png = scratch(QStringLiteral("shot.png"));
    const ShotRun run = aehshot({book, png, QStringLiteral("--size"), QStringLiteral("640x480"), QStringLiteral("--flat")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    QImage image(png);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(640, 480));
    // The page's colour below the text (above the frame's horizontal scroll bar).
    EXPECT_EQ(image.pixelColor(320, 440), QColor(255, 255, 0));
    // Dark text in the first line; the table's blue background between the cells.
    int dark = 0, blue = 0;
    // Each comparison adds 0 or 1. Dark pixels count only in the top 45 rows, where the large line
    // stands; blue ones count anywhere, but only in the exact colour, so blended edges are left
    // out.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            dark += y < 45 && c.lightness() < 80;
            blue += c == QColor(0, 0, 255);
        }
    }
    EXPECT_GT(dark, 100);
    // A strip 4 pixels high needs only 150 pixels of width to make 600, so the limit doesn't
    // depend on the table's exact width.
    EXPECT_GT(blue, 600);  // spacing of 4 around cells across the whole width
    // Keeps a copy of the picture when the variable names a path. QFile::copy does not overwrite,
    // so an older copy there stays.
    if (const QByteArray keep = qgetenv("TARN_AEHSHOT_PNG"); !keep.isEmpty()) {
        QFile::copy(png, QString::fromLocal8Bit(keep));
    }
}

// Page 0 has a map of two 50 % frames with a 10-pixel bar: page 1 on red, page 2 on blue.
QByteArray framedBook() {
    aehbuild::BookPlan plan;
    // Each page gets its own background, which is how the test recognises it in the picture.
    auto page = [](const QByteArray& title, qint32 background) {
        aehbuild::ObjectPlan made;
        made.kind = 0;
        made.title = title;
        made.content = "<Z S0 >" + title + '\0';
        made.patches = {aehbuild::Patch::int32(L::page::Background, background)};
        return made;
    };
    // The white of page 0 is neither of the colours expected in the frames, so a picture that
    // ignored the map would fail.
    aehbuild::ObjectPlan framed = page("Framed", 0xFFFFFF);
    framed.patches.append(aehbuild::Patch::int32(L::page::FrameMap, 0));
    // The order sets the page numbers: the framed page is 0, Left is 1 and Right is 2, the two
    // numbers given to the map.
    plan.objects = {framed, page("Left", 0x0000FF), page("Right", 0xFF0000),
                    render::frames::testing::TwoFrameMap(1, 2, 50)};
    return aehbuild::build(plan).bytes;
}

TEST(Aehshot, AFrameMapPageShowsEachFrameWithTheBarBetween) {
    const QString book = writeBook(QStringLiteral("framed.aeh"), framedBook());
    const QString png = scratch(QStringLiteral("framed.png"));
    // At 410 pixels the 10 for the bar leave 400, so each 50 % frame is exactly 200 wide.
    const ShotRun run = aehshot({book, png, QStringLiteral("--size"), QStringLiteral("410x300")});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();
    const QImage image(png);
    ASSERT_EQ(image.size(), QSize(410, 300));
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // to look at it
        image.save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/aehshot-framed.png"));
    }
    // Left frame 0..199, bar 200..209, right frame from 210.
    EXPECT_EQ(image.pixelColor(100, 200), QColor(Qt::red));
    EXPECT_EQ(image.pixelColor(300, 200), QColor(Qt::blue));
    // The bar between them in its stored colour, the desktop's button face.
    const QColor face = platform::sysinfo::colorFromStored(0x8000000F);
    // All three samples lie inside the bar's 200 to 209, clear of its outermost columns.
    for (int x : {202, 204, 207}) {
        EXPECT_EQ(image.pixelColor(x, 200), face) << x;
    }
}

TEST(Aehshot, BadInputGivesAMessageNamingTheFileAndNoPicture) {
    QByteArray damaged = pageBook();
    // One changed byte at the very start is enough; the rest is still the good book.
    damaged[0] = 'X';
    const QString good = writeBook(QStringLiteral("good.aeh"), pageBook());
    const QString bad = writeBook(QStringLiteral("damaged.aeh"), damaged);
    const QString missing = scratch(QStringLiteral("missing.aeh"));
    struct Case {
        QString book;
        QStringList extra;
        QString says;
    };
    // The first two cases expect only the path in the message. In the last, -1 is a valid number
    // and gets past the argument parsing, so it fails as a missing page with code 1 and not as
    // wrong usage.
    const Case cases[] = {
        {bad, {}, bad},
        {missing, {}, missing},
        {good, {QStringLiteral("--page"), QStringLiteral("5")}, QStringLiteral("no page 5")},
        {good, {QStringLiteral("--page"), QStringLiteral("-1")}, QStringLiteral("no page -1")},
    };
    for (const Case& c : cases) {
        const QString png = scratch(QStringLiteral("none.png"));
        // All cases share one output name, so a file left from before would look like a picture
        // written by this run.
        QFile::remove(png);
        const ShotRun run = aehshot(QStringList{c.book, png} << c.extra);
        EXPECT_EQ(run.exitCode, 1) << c.book.toStdString();
        EXPECT_TRUE(run.errors.contains(c.says)) << run.errors.toStdString();
        EXPECT_TRUE(run.errors.contains(c.book)) << run.errors.toStdString();
        EXPECT_FALSE(QFile::exists(png)) << c.book.toStdString();
    }
}

}  // namespace
