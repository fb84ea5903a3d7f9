// Object controls on a page of a built book, shown by a real frame set: every kind of
// control on one page, a picture inside a link, animation switched off through the page
// and through the frame set, and copying an object from its box.

#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/engine/picture/tests/gif_writer.h"
#include "reader/render/clipboard/clip_formats.h"
#include "reader/render/frames/frame_set.h"
#include "reader/render/objects/button.h"
#include "reader/render/objects/fields.h"
#include "reader/render/objects/floating.h"
#include "reader/render/objects/icons.h"
#include "reader/render/objects/image.h"
#include "reader/render/objects/media.h"
#include "reader/render/page/page_window.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace render::testing {
namespace {

namespace L = engine::layout;
using aehbuild::Patch;
using engine::testing::pageSpec;
using engine::testing::z;

// The page texts below write these kinds in hexadecimal as the first two digits of a tag, followed
// by six digits of index: $16000001 is 0x16 = 22, a button, with index 1.
constexpr int ImageKind = 5;
constexpr int PlacementKind = 16;
constexpr int InputKind = 20;
constexpr int ButtonKind = 22;
constexpr int FormStartKind = 23;
constexpr int MediaKind = 24;

// Three 60 × 40 frames in red, green and blue stripes, looping for ever.
QByteArray stripesGif() {
    QList<engine::testing::GifFrameSpec> frames;
    for (int f = 0; f < 3; ++f) {
        QByteArray pixels(60 * 40, '\0');
        for (int i = 0; i < pixels.size(); ++i) {
            // i % 60 is the column, so a stripe is 10 pixels wide, and each frame moves the
            // colours on by one stripe. The result stays within 1 to 3: column 25 gives 2 % 3 + 1
            // = 3 in frame 0 and (2 + 1) % 3 + 1 = 1 in frame 1.
            pixels[i] = static_cast<char>(((i % 60) / 10 + f) % 3 + 1);
        }
        // A delay of 30 hundredths shows each frame for 300 ms.
        frames.append({QRect(0, 0, 60, 40), pixels, 30, 1, -1});
    }
    return engine::testing::writeGif(60, 40, frames, 0);
}

// A 120 × 60 picture: a yellow field with a dark square where its zone lies.
QByteArray zonedPng() {
    QImage picture(120, 60, QImage::Format_RGB32);
    picture.fill(QColor(250, 230, 120));
    QPainter painter(&picture);
    // The same rectangle as the zone patched in showcase(); change both together.
    painter.fillRect(QRect(10, 10, 40, 40), QColor(40, 60, 140));
    // Painting ends before the picture is saved, so that the file holds the finished pixels.
    painter.end();
    QByteArray png;
    // The buffer writes straight into `png`, so saving fills the array that is returned.
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return png;
}

// A missing sub-kind is not the same as 0, and missing content is not the same as empty content;
// both stay unset in the plan.
aehbuild::ObjectPlan object(int kind, std::optional<int> subtype, QList<Patch> patches, std::optional<QByteArray> content = {}) {
    aehbuild::ObjectPlan plan;
    plan.kind = kind;
    plan.subtype = subtype;
    plan.patches = std::move(patches);
    plan.content = std::move(content);
    return plan;
}

aehbuild::ObjectPlan picture(const QByteArray& bytes, const QByteArray& name) {
    aehbuild::ObjectPlan plan;
    plan.kind = ImageKind;
    plan.fileName = name;
    plan.content = bytes;
    return plan;
}

// `pictureIndex` counts among the pictures of the plan, so 0 is the first picture() listed,
// whatever stands before it.
aehbuild::ObjectPlan placement(qint32 pictureIndex, QList<Patch> more = {}) {
    QList<Patch> patches = {Patch::int32(L::placement::Picture, pictureIndex),
                            Patch::int32(L::placement::SecondPicture, -1),
                            Patch::int32(L::placement::LinkedPicture, -1)};
    return object(PlacementKind, std::nullopt, patches + more);  // a new placement's sub-kind
}

// A picture index of -1 gives a plain caption button, and a link of -1 gives one that leads
// nowhere, as the reset buttons do. The stored size is 48 × 32 in either case.
aehbuild::ObjectPlan button(int subtype, const QByteArray& caption, qint32 link, qint32 pictureIndex = -1) {
    aehbuild::ObjectPlan plan = object(ButtonKind, subtype,
                                       {Patch::int32(L::button::Link, link), Patch::int32(L::button::Picture, pictureIndex),
                                        Patch::int16(L::button::Width, 48), Patch::int16(L::button::Height, 32)});
    plan.title = caption;
    return plan;
}

// A field of kind 20: size in characters (or columns and rows), a default text or item
// block, and a checked value.
aehbuild::ObjectPlan field(int subtype, int width, int height, const QByteArray& content = {}, bool checked = false,
                           const QByteArray& value = {}) {
    // Empty content means no default text: the flag is patched to 0 here and no content is
    // attached below, so the two agree.
    QList<Patch> patches = {Patch::int16(L::input::Width, width), Patch::int16(L::input::Height, height),
                            Patch::byte(L::input::HasDefaultText, content.isEmpty() ? 0 : 1),
                            Patch::byte(L::input::Checked, checked ? 1 : 0),
                            Patch::byte(L::input::SizeInPercent, 0)};
    // Patched only when given, so that a field without a value keeps what its record starts with.
    if (!value.isEmpty()) {
        patches.append(Patch::shortString(L::input::Value, value, L::input::ValueCapacity));
    }
    return object(InputKind, subtype, patches,
                  content.isEmpty() ? std::nullopt : std::optional<QByteArray>(content));
}

// Page 0 holds one control of every kind; page 1 is where its links lead and what its
// independent frame shows.
aehbuild::BookPlan showcase() {
    // Kind 0, index 1 is the second page listed.
    const qint32 toTarget = engine::makeObjectId(0, 1);
    // Fills the first zone slot, which begins at Zones itself; each field is an offset within the
    // slot.
    QList<Patch> zone = {Patch::int32(L::placement::Zones + L::zone::Link, toTarget),
                         Patch::int16(L::placement::Zones + L::zone::Left, 10),
                         Patch::int16(L::placement::Zones + L::zone::Top, 10),
                         Patch::int16(L::placement::Zones + L::zone::Width, 40),
                         Patch::int16(L::placement::Zones + L::zone::Height, 40)};
    aehbuild::BookPlan plan;
    // The order of this list matters, because an object's index is its place among the objects of
    // its own kind and the tags in the page text refer to it. $14000008 is the ninth field, the
    // edit with "second", since the independent frame before it is also a field and takes index 7.
    // Inserting a field in the middle renumbers those behind it.
    plan.objects = {
        pageSpec("Every control",
                 z("<Z S0 >Animated picture in a link: <$00000001><$10000000><%>  zoned picture: <$10000001>"
                   "<Z S0 >Buttons: <$16000000>  picture button: <$16000001>"
                   "<Z S0 ><$17000000>Form one: edit <$14000000> password <$14000001> radio <$14000003> "
                   "check <$14000004>  <$16000002>"
                   "<Z S0 >memo <$14000002> list <$14000005> combo <$14000006>"
                   "<Z S0 ><$17000001>Form two: edit <$14000008>"
                   "<Z S0 >Sound: <$18000000>  independent frame: <$14000007>")),
        pageSpec("Target", z("<Z S0 >The page the links lead to, shown in the independent frame.")),
        picture(stripesGif(), "stripes.gif"),
        picture(zonedPng(), "zoned.png"),
        placement(0),
        placement(1, zone),
        button(1, "Go to the target", toTarget),
        button(1, "", toTarget, 1),
        button(3, "Reset", -1),
        field(1, 12, 1, "first"),
        field(2, 10, 1, "secret"),
        field(4, 18, 3, "line one\r\nline two"),
        field(6, 0, 0, {}, true, "yes"),
        field(7, 0, 0, {}, false, "ticked"),
        field(8, 10, 3, "One\n1\n\nTwo\n2\ny\nThree\n3\nn\n"),
        field(9, 10, 1, "Red\nr\ny\nGreen\ng\n\nBlue\nb\nY\n"),
        object(InputKind, 18,
               {Patch::int32(L::input::Page, 1), Patch::int16(L::input::Width, 220),
                Patch::int16(L::input::Height, 60), Patch::byte(L::input::SizeInPercent, 0)}),
        field(1, 8, 1, "second"),
        object(FormStartKind, std::nullopt, {}),
        object(FormStartKind, std::nullopt, {}),
        object(MediaKind, 2,
               {Patch::int32(L::multimedia::File, -1), Patch::byte(L::media::BarHidden, 0),
                Patch::byte(L::media::AutoStart, 0), Patch::byte(L::media::SizeInPercent, 0),
                Patch::int32(L::media::FieldObject, -1)}),
    };
    return plan;
}

// Opens the showcase book anew for each test, in a real frame set in read-only mode. `page` is
// borrowed from the frame set, so a test that moves to another page should not go on using it.
class PageObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        const aehbuild::BookPlan plan = showcase();
        const QString path = engine::testing::writeBook(QStringLiteral("showcase.aeh"), plan);
        if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {  // for aehshot, to look at it
            // QFile::copy does not overwrite, so the copy from an earlier run has to go first.
            QFile::remove(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/showcase.aeh"));
            QFile::copy(path, qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/showcase.aeh"));
        }
        // A fatal failure in SetUp keeps the test body from running, so the tests may use `page`
        // without checking it.
        ASSERT_TRUE(set.LoadEbookFile(path));
        frames.resize(900, 420);
        frames.SetReadOnly(true);
        // The set is linked before the page number is given, since the number refers to a page of
        // that set.
        frames.SetLinkedAEHset(&set);
        frames.SetMainPageNumber(0);
        frames.show();
        // One window only: the independent frame shows its page in a frame set of its own, which
        // keeps its own list.
        ASSERT_EQ(frames.PageWindows().size(), 1u);
        page = frames.PageWindows()[0];
    }

    template <typename T>
    QList<T*> controls() const {
        // Searches the whole widget tree below the page, so page 1, shown in the frame inside it,
        // has to stay free of controls for the counts in the tests to hold.
        return page->findChildren<T*>();
    }

    // Told apart by behaviour rather than by order: of the two images on the page only the GIF has
    // several frames. Null if no image animates.
    TMyyImage* animatedImage() const {
        for (TMyyImage* image : controls<TMyyImage>()) {
            if (image->Animation().Animates()) {
                return image;
            }
        }
        return nullptr;
    }
    // Captions must match exactly. The picture button has an empty one, so a search by its
    // neighbours' captions does not hit it.
    TMyyButton* button(const QString& caption) const {
        for (TMyyButton* button : controls<TMyyButton>()) {
            if (button->PushButton()->text() == caption) {
                return button;
            }
        }
        return nullptr;
    }
    // Compares the current value, not the stored default, so a field has to be looked up before a
    // test types into it.
    TMyyEdit* edit(const QString& text) const {
        for (TMyyEdit* edit : controls<TMyyEdit>()) {
            if (edit->GetValue() == text) {
                return edit;
            }
        }
        return nullptr;
    }

    engine::TAEHset set;
    // Declared after the set it shows, so it is destroyed first, while the book still exists.
    frames::TInsiemeCornici frames;
    TAEHpage* page = nullptr;
};

TEST_F(PageObjectsTest, EveryControlOfThePageIsShown) {
    // These counts are asserted rather than expected, so that a page built wrongly ends the test
    // before the list elements are used.
    ASSERT_EQ(controls<TMyyImage>().size(), 2);
    ASSERT_EQ(controls<TMyyButton>().size(), 3);
    // Two plain edits and the password field, which uses the same class.
    ASSERT_EQ(controls<TMyyEdit>().size(), 3);
    ASSERT_EQ(controls<TMyyFloating>().size(), 1);
    EXPECT_EQ(controls<TMyyMemo>().size(), 1);
    EXPECT_EQ(controls<TMyyRadioButton>().size(), 1);
    EXPECT_EQ(controls<TMyyCheckBox>().size(), 1);
    EXPECT_EQ(controls<TMyyListBox>().size(), 1);
    EXPECT_EQ(controls<TMyyComboBox>().size(), 1);
    EXPECT_EQ(controls<TMyyInizioForm>().size(), 2);
    EXPECT_EQ(controls<TMyyMultimedia>().size(), 1);
    // The common base class catches controls of every type in one pass, including any that the
    // counts above leave out.
    for (TMyyVisual* control : controls<TMyyVisual>()) {
        SCOPED_TRACE(control->metaObject()->className());
        EXPECT_TRUE(control->ReadOnly());
        EXPECT_GE(control->x(), 0);  // placed in the text, not left where it was made
    }
    auto* frame = controls<TMyyFloating>()[0];
    ASSERT_NE(frame->Nested(), nullptr);
    // The size patched into the field, taken as pixels because SizeInPercent is 0.
    EXPECT_EQ(frame->size(), QSize(220, 60));
    // A sound object with its bar visible is as large as the bar, even though it names no file.
    EXPECT_EQ(controls<TMyyMultimedia>()[0]->size(), QSize(MediaBar::BarWidth, MediaBar::BarHeight));
    if (qEnvironmentVariableIsSet("TARN_SHOT_DIR")) {
        frames.grab().save(qEnvironmentVariable("TARN_SHOT_DIR") + QStringLiteral("/objects-page.png"));
    }
}

TEST_F(PageObjectsTest, APictureInsideALinkFollowsIt) {
    TMyyImage* linked = animatedImage();
    ASSERT_NE(linked, nullptr);
    // The click lands on the picture, which carries no link itself; the link to page 1 is the one
    // opened in the text just before it.
    QTest::mouseClick(linked, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(frames.MainPageNumber(), 0);  // never inside the click
    // The jump waits in the event queue. Done at once, it could take away the control whose click
    // is still being handled.
    QCoreApplication::processEvents();
    EXPECT_EQ(frames.MainPageNumber(), 1);
}

TEST_F(PageObjectsTest, SwitchingAnimationOffThroughThePageStopsTheGif) {
    TMyyImage* animated = animatedImage();
    ASSERT_NE(animated, nullptr);
    EXPECT_TRUE(animated->AnimationRunning());
    // Only the page is told; it has to pass the switch on to the controls it holds.
    page->SetAnimated(false);
    EXPECT_FALSE(animated->Animated());
    // The flag alone is not enough: the timer behind the animation has to stand still as well.
    EXPECT_FALSE(animated->AnimationRunning());
    // Switching on again has to restart the GIF by itself, without a repaint or a new page.
    page->SetAnimated(true);
    EXPECT_TRUE(animated->AnimationRunning());
}

TEST_F(PageObjectsTest, SwitchingAnimationOffThroughTheFrameSetReachesEveryPageControl) {
    TMyyImage* animated = animatedImage();
    ASSERT_NE(animated, nullptr);
    // The independent frame holds a complete frame set. The switch therefore has to travel from
    // the outer set through its page and the floating control into the nested set, and from there
    // to that set's own page window.
    auto* nested = qobject_cast<frames::TInsiemeCornici*>(controls<TMyyFloating>().value(0)->Nested());
    ASSERT_NE(nested, nullptr);
    ASSERT_TRUE(animated->AnimationRunning());
    frames.SetAnimated(false);
    EXPECT_FALSE(animated->AnimationRunning());
    // Media follow the same switch as pictures, even a sound object without a file.
    EXPECT_FALSE(controls<TMyyMultimedia>()[0]->Animated());
    EXPECT_FALSE(nested->Animated());
    EXPECT_FALSE(nested->PageWindows().at(0)->Animated());
    frames.SetAnimated(true);
    EXPECT_TRUE(animated->AnimationRunning());
    // The nested page is checked again because switching on has to travel the same path as
    // switching off.
    EXPECT_TRUE(nested->PageWindows().at(0)->Animated());
}

TEST_F(PageObjectsTest, TheResetButtonRestoresOnlyItsOwnForm) {
    // Both edits are looked up while their defaults still show; after the typing below, these
    // texts would find nothing.
    TMyyEdit* first = edit(QStringLiteral("first"));
    TMyyEdit* second = edit(QStringLiteral("second"));
    TMyyButton* reset = button(QStringLiteral("Reset"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(reset, nullptr);
    first->SetValue(QStringLiteral("typed"));
    second->SetValue(QStringLiteral("typed too"));
    // The mouse goes to the inner push button, since that is the widget that takes the click.
    QTest::mouseClick(reset->PushButton(), Qt::LeftButton);
    EXPECT_EQ(first->GetValue(), QStringLiteral("first"));
    // The reset button stands between the two form starts, so its form is the first one. This
    // field comes after $17000001 and keeps what was typed.
    EXPECT_EQ(second->GetValue(), QStringLiteral("typed too"));
}

// A form whose fields sit in the cells of a table, around the text's own fields: a
// reset button puts back every field of its form, in a cell or not, wherever the button
// itself stands, and leaves the next form alone.
TEST(PageObjectsInCells, AResetButtonResetsTheFieldsOfItsFormInTableCells) {
    // One row with two columns, each with a width entry of 50, in a table 100 % wide. A column's
    // mode takes one byte and its width two, hence the steps of + 1 and + 2.
    aehbuild::ObjectPlan table =
        object(8, std::nullopt,
               {Patch::byte(L::table::Rows, 1), Patch::byte(L::table::Columns, 2),
                Patch::byte(L::table::ColumnModes, 0), Patch::byte(L::table::ColumnModes + 1, 0),
                Patch::int16(L::table::ColumnWidths, 50), Patch::int16(L::table::ColumnWidths + 2, 50),
                Patch::byte(L::table::WidthInPercent, 1), Patch::byte(L::table::WidthPercentage, 100)});
    aehbuild::BookPlan plan;
    // Fields are numbered in list order: $14000000 is in the text, $14000001 and $14000002 are in
    // the two cells, and $14000003 follows the second form start. Of the reset buttons, $16000000
    // stands in the text and $16000001 in the second cell, so both lie in the first form.
    plan.objects = {
        pageSpec("Form in cells",
                 z("<Z S0 ><$17000000>Name <$14000000> <$16000000>"
                   "<Z S0 ><$08000000><Z S1 >Street <$14000001><T><Z S1 >Town <$14000002> <$16000001><T>"
                   "<Z S0 ><$17000001>Next form <$14000003>")),
        field(1, 10, 1, "name"),
        field(1, 10, 1, "street"),
        field(1, 10, 1, "town"),
        field(1, 10, 1, "other"),
        button(3, "Reset here", -1),
        button(3, "Reset in cell", -1),
        object(FormStartKind, std::nullopt, {}),
        object(FormStartKind, std::nullopt, {}),
        table,
    };
    // Declared before the frame set, so that the book outlives the windows showing it.
    engine::TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(engine::testing::writeBook(QStringLiteral("formcells.aeh"), plan)));
    frames::TInsiemeCornici frames;
    frames.resize(700, 300);
    frames.SetReadOnly(true);
    frames.SetLinkedAEHset(&set);
    frames.SetMainPageNumber(0);
    frames.show();
    TAEHpage* page = frames.PageWindows().at(0);
    // Compares the stored content instead of the shown value, so a field is still found once all
    // four read "typed".
    auto findEdit = [&](const QString& stored) -> TMyyEdit* {
        for (TMyyEdit* edit : page->findChildren<TMyyEdit*>()) {
            if (edit->Object() && edit->Object()->ContentBytes() == stored.toLatin1()) {
                return edit;
            }
        }
        return nullptr;
    };
    auto findButton = [&](const QString& caption) -> TMyyButton* {
        for (TMyyButton* button : page->findChildren<TMyyButton*>()) {
            if (button->PushButton()->text() == caption) {
                return button;
            }
        }
        return nullptr;
    };
    const QStringList stored = {"name", "street", "town", "other"};
    // Both buttons work on the same page. All four fields are typed into again in each round, so
    // the second round cannot pass on what the first reset left behind.
    for (const QString& caption : {QStringLiteral("Reset here"), QStringLiteral("Reset in cell")}) {
        SCOPED_TRACE(caption.toStdString());
        QStringList shown;
        for (const QString& field : stored) {
            TMyyEdit* edit = findEdit(field);
            // Checked here for each field, before the loop after the click uses the same lookups
            // without a check.
            ASSERT_NE(edit, nullptr) << field.toStdString();
            edit->SetValue(QStringLiteral("typed"));
        }
        TMyyButton* reset = findButton(caption);
        ASSERT_NE(reset, nullptr);
        QTest::mouseClick(reset->PushButton(), Qt::LeftButton);
        for (const QString& field : stored) {
            shown << findEdit(field)->GetValue();
        }
        // Same order as `stored`. The fourth field belongs to the next form and has to keep its
        // typed text.
        EXPECT_EQ(shown, (QStringList{"name", "street", "town", "typed"}));
    }
}

TEST_F(PageObjectsTest, CopyingAnObjectCopiesItsCharacterFromTheBox) {
    // Cleared so that content left by an earlier test cannot pass for this copy.
    QApplication::clipboard()->clear();
    TMyyButton* push = button(QStringLiteral("Go to the target"));
    ASSERT_NE(push, nullptr);
    push->CopyToClipboard();
    const QMimeData* copied = QApplication::clipboard()->mimeData();
    ASSERT_NE(copied, nullptr);
    // filter() accepts names that merely contain the format's name, so text that a platform puts
    // around it does no harm.
    EXPECT_FALSE(copied->formats().filter(QString::fromLatin1(ObjectsFormat)).isEmpty());
    // Copying goes through the text: the object's place is selected in the box, and there the
    // whole button counts as a single blank.
    EXPECT_EQ(page->ContentBox()->SelectedText(), QStringLiteral(" "));  // the object's one character
}

}  // namespace
}  // namespace render::testing
