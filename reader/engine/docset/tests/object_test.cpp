/*
 * Tests single objects: fields, stream form, the upgrade of old text, the copy made for display,
 * link texts, page order, search and equality. Some tests use NewObject, which needs no file;
 * others load a book whose records were patched at layout offsets. A mark in a text names an
 * object by two hex digits of kind and six of index, so <$10000001> is kind 16, index 1. Display
 * copies swap such marks for ones starting with 6F or FF, which count within the copy.
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/engine/format/layout.h"

#include <QBuffer>
#include <QtEndian>

#include <gtest/gtest.h>

namespace engine {
namespace {

using namespace engine::testing;
using aehbuild::Patch;
using platform::dialogs::Kind;
namespace L = layout;

// Field names ignore case, so "other" and "OTHER" are one field and the last value wins. A value
// may hold double or single quotes but not both: that one is refused with an Error and the block
// keeps its bytes.
TEST(ObjectFields, ValuesWithQuotesAndLineBreaksSurvive) {
    TAEHset set;
    auto page = set.NewObject(0);
    const QByteArray values[] = {"plain", "say \"hi\"", "it's", "two\r\nlines", ""};
    for (const QByteArray& value : values) {
        SCOPED_TRACE(value.toStdString());
        ASSERT_TRUE(page->SetField("Note", value));
        // The fallback text tells a missing field from one stored with an empty value, as the last
        // round does.
        EXPECT_EQ(page->GetField("note").value_or("<none>"), value);
    }
    EXPECT_TRUE(page->SetField("other", "x"));
    EXPECT_TRUE(page->SetField("OTHER", "y"));
    EXPECT_EQ(page->GetFields().size(), 2);
    EXPECT_EQ(page->GetField("other"), "y");
    EXPECT_TRUE(page->GetField("allfields")->contains("other=\"y\""));

    const QByteArray before = page->FieldBlock();
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    EXPECT_FALSE(page->SetField("note", "both \" and '"));
    EXPECT_EQ(page->FieldBlock(), before);
}

TEST(ObjectFields, DataObjectListRoundTrips) {
    TAEHset set;
    TAEHoggetto* settings = set.GetSettingsObject();
    settings->SetDbValue("Title", "A\r\nB");
    settings->SetDbValue("index", "start.htm");
    EXPECT_EQ(settings->DbValue("title"), "A\r\nB");
    EXPECT_EQ(settings->DbValue("INDEX"), "start.htm");
    // An empty value removes the entry here, so one is left; SetField on a page stores the empty
    // value instead.
    settings->SetDbValue("index", "");
    EXPECT_EQ(settings->DbList().size(), 1);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    settings->WriteFieldList(out);
    // A line break is written as the bytes 2 and 3, so the value stays on one line. The literal is
    // split after \x03 because the B behind it would be read as one more hex digit.
    EXPECT_EQ(out.data(),
              "\r\ntitle=\"A\x02\x03"
              "B\"\r\n_idname=\"db\"");
}

TEST(ObjectSerialise, RoundTripKeepsRecordAndBlocks) {
    TAEHset set;
    auto page = set.NewObject(0);
    page->SetField("a", "1");
    page->Record().setShortString(L::page::Title, L::page::TitleCapacity, "Serial");
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    ASSERT_TRUE(page->SaveToStream(buffer));
    buffer.seek(0);
    TAEHtesto copy;
    ASSERT_TRUE(copy.LoadFromStream(buffer));
    EXPECT_EQ(copy.Kind(), 0);
    EXPECT_EQ(copy.Record(), page->Record());
    EXPECT_EQ(copy.ContentBytes(), page->ContentBytes());
    EXPECT_EQ(copy.GetField("a"), "1");

    QBuffer cut;
    // 700 bytes end before the saved object does. The failed load must also drop what the first
    // load put into copy, so that no block of the earlier object is left behind.
    cut.setData(buffer.data().left(700));
    cut.open(QIODevice::ReadOnly);
    EXPECT_FALSE(copy.LoadFromStream(cut));
    EXPECT_FALSE(copy.HasContent());
    EXPECT_FALSE(copy.HasFieldBlock());
}

TEST(ObjectUpgrade, OldTagTextBecomesCurrentMarkup) {
    // Stops right after the y, so that a case can add its own digit: 1 for bold, 0 for plain text.
    const QByteArray run = "<Y c000000 F\"Times New Roman\" s12 y";
    struct Case {
        const char* old;
        QByteArray markup;
    };
    // A character run is written when text follows: the closing tag after m adds nothing, but the
    // c after a bold b needs a new run. Paragraph marks come at once, so the final <L> leaves one
    // with no text behind it. Line breaks in the source vanish, entities stay, and a < without its
    // > is plain text.
    const Case cases[] = {
        {"Hello", "Hello"},
        {"a<B>b</B>c", "a" + run + "1 p0 >b" + run + "0 p0 >c"},
        {"<I>i", "<Y c000000 F\"Times New Roman\" s12 y2 p0 >i"},
        {"<TT>m</TT>", "<Y c000000 F\"Courier New\" s12 y0 p0 >m"},
        {"<FONT SIZE=5>big", "<Y c000000 F\"Times New Roman\" s19 y0 p0 >big"},
        {"<FONT COLOR=#FF8000>o", "<Y cFF8000 F\"Times New Roman\" s12 y0 p0 >o"},
        {"<C>x", "<Z S0 A2 C0000FF >x"},
        {"<DIV ALIGN=RIGHT>r", "<Z S0 A1 C0000FF >r"},
        {"<U>i</U>j", "<Z S0 A0 l40 C0000FF >i<Z S0 A0 C0000FF >j"},
        {"</U>k", "<Z S0 A0 C0000FF >k"},
        {"<BR>n<L>", "<Z S0 A0 C0000FF >n<Z S0 A0 C0000FF >"},
        {"a\r\nb&amp;<%><HR>", "ab&amp;<%><HR>"},
        {"open <tag", "open <tag"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.old);
        TAEHset set;
        auto page = set.NewObject(0);
        page->Record().setByte(L::page::TextFormat, 1);
        page->SetContent(c.old);
        ASSERT_TRUE(page->UpgradeTextFormat());
        // The result opens with a default paragraph mark and ends in a zero, though the old text
        // was set without one.
        EXPECT_EQ(page->ContentBytes(), "<Z S0 C0000FF >" + c.markup + '\0');
        EXPECT_EQ(page->Record().byteAt(L::page::TextFormat), 2);
        EXPECT_FALSE(page->UpgradeTextFormat());
    }
}

// Slot 0 of kind 3 is taken, so the mark of the moved object becomes <$03000001>. The image mark
// turns into one for a new placement, which takes over the image's width and title. The table,
// patched to alignment 7, gets a paragraph mark with A2 before it, and <$02000005>, which names
// nothing, becomes all zeros.
TEST(ObjectUpgrade, MarksAreRenumberedAndImagesGetPlacements) {
    aehbuild::BookPlan plan;
    plan.formatVersion = 1;
    aehbuild::ObjectPlan page = pageSpec("Old", "<$02000000><$05000000><$08000000><$02000005>");
    page.patches = {Patch::byte(L::page::TextFormat, 1)};
    aehbuild::ObjectPlan table = objectSpec(8);
    table.patches = {Patch::byte(L::table::Alignment, 7)};
    aehbuild::ObjectPlan image = objectSpec(5, "Photo");
    image.patches = {Patch::int16(L::image::Width, 30), Patch::int16(L::image::Height, 20)};
    plan.objects = {page, objectSpec(3, "taken"), objectSpec(2, "moved"), image, table};
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("upgrade.aeh", plan)));
    TAEHoggetto* old = set.GetPage(0);
    ASSERT_TRUE(old->UpgradeTextFormat());
    EXPECT_EQ(old->ContentBytes().toStdString(),
              z("<Z S0 C0000FF ><$03000001><$10000000><Z S0 A2 C0000FF ><$08000000><$00000000>").toStdString());
    TAEHoggetto* placement = set.GetObject(16, 0);
    ASSERT_NE(placement, nullptr);
    EXPECT_EQ(placement->Record().int32At(L::placement::Picture), 0);
    EXPECT_EQ(placement->Record().int16At(L::placement::Width), 30);
    EXPECT_EQ(placement->GetTitle(), "Photo");
}

// A page with a link, a picture placement whose zone links to a special link, a table,
// and a sub-text with its own placement.
aehbuild::BookPlan displayBook() {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan main = pageSpec("Main", "<Z S0 >see <$01000000>here<%> <$10000000><$08000000><@>");
    main.patches = {Patch::int32(L::page::FirstSubText, 1)};
    aehbuild::ObjectPlan sub = pageSpec("Footer", z("<Z S0 ><$10000001>"));
    aehbuild::ObjectPlan target = objectSpec(1, "http://example.org");
    aehbuild::ObjectPlan link = objectSpec(10);
    link.subtype = 1;
    link.patches = {Patch::int32(L::specialLink::Target, makeObjectId(1, 0)),
                    Patch::byte(L::specialLink::TargetMode, 0), Patch::int32(L::specialLink::Next, -1)};
    aehbuild::ObjectPlan picture = objectSpec(16, "Map");
    // The first zone names special link 0, which in turn names link target 0; the page text names
    // that same target by its own mark.
    picture.patches = {Patch::int32(L::placement::Zones, makeObjectId(10, 0))};
    aehbuild::ObjectPlan picture2 = objectSpec(16, "Logo");
    plan.objects = {main, sub, target, link, picture, picture2, objectSpec(8)};
    return plan;
}

TEST(ObjectDisplayCopy, EmbeddedObjectsAreCopiedAndMarksRenumbered) {
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("display.aeh", displayBook())));
    TAEHtesto* page = set.GetPage(0);
    const QByteArray stored = page->ContentBytes();
    std::unique_ptr<TAEHtesto> copy = page->MakeDisplayCopy(false, nullptr, nullptr);

    // The link mark becomes a local id, 6F with the target's index 0, while the picture and the
    // table become FF marks numbered by their place in EmbeddedObjects.
    EXPECT_EQ(copy->ContentBytes(), z("<Z S0 >see <$6F000000>here<%> <$FF000000><$FF000001><@>"));
    EXPECT_EQ(page->ContentBytes(), stored);  // the stored page is untouched

    ASSERT_EQ(copy->EmbeddedObjects().size(), 3u);
    EXPECT_EQ(copy->EmbeddedObjects()[0]->Kind(), 16);
    EXPECT_EQ(copy->EmbeddedObjects()[1]->Kind(), 8);
    EXPECT_EQ(copy->EmbeddedObjects()[2]->GetTitle(), "Logo");
    // A position is where the mark starts in its own text. In the page, "<Z S0 >see " fills 11
    // characters, the link mark 11, "here" 4, "<%>" 3 and the space 1, which gives 30; the next
    // mark starts 11 later at 41. The third is at 7 in the sub-text.
    EXPECT_EQ(copy->EmbeddedMarkPositions(), (QList<qint64>{30, 41, 7}));
    ASSERT_NE(copy->SubText(0), nullptr);
    // Numbering runs on from the page into its sub-text, so the footer's picture is number 2 and
    // sits in the page copy's list.
    EXPECT_EQ(copy->SubText(0)->ContentBytes(), z("<Z S0 ><$FF000002>"));
    EXPECT_EQ(copy->SubText(1), nullptr);

    // The link target is copied once although the mark and the zone's link both name it.
    ASSERT_EQ(copy->LocalObjects().size(), 2u);
    EXPECT_EQ(copy->LocalObjects()[0]->Kind(), 1);
    EXPECT_EQ(copy->LocalObjects()[1]->Kind(), 10);
    const TAEHoggetto& placement = *copy->EmbeddedObjects()[0];
    // Ids inside the copied records are rewritten as well: the zone names local object 1, the
    // special link, and that one names local object 0, the target.
    EXPECT_EQ(placement.Record().int32At(L::placement::Zones), makeLocalObjectId(1));
    EXPECT_EQ(copy->LocalObjects()[1]->Record().int32At(L::specialLink::Target), makeLocalObjectId(0));
    EXPECT_EQ(copy->ResolveObjectId(makeLocalObjectId(1))->GetLinkDescription(copy.get()),
              "http://example.org|Link to: http://example.org");
    EXPECT_FALSE(set.GetObject(1, 0)->LocalId() >= 0);  // the stored link stays unnumbered
}

// Marks that cannot be copied are left byte for byte: a table index that does not exist, a kind 5
// mark, and one whose digits are not hex. UpgradeTextFormat, by contrast, zeroes a mark that names
// nothing.
TEST(ObjectDisplayCopy, MissingAndForeignMarksStayAsTheyAre) {
    aehbuild::BookPlan plan;
    plan.objects = {pageSpec("Odd", "<Z S0 ><$08000009><$05000000><$0800zz00>")};
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("odd.aeh", plan)));
    auto copy = set.GetPage(0)->MakeDisplayCopy(false, nullptr, nullptr);
    EXPECT_EQ(copy->ContentBytes(), z("<Z S0 ><$08000009><$05000000><$0800zz00>"));
    EXPECT_TRUE(copy->EmbeddedObjects().empty());
}

TEST(ObjectDescriptions, TitlesAndHints) {
    aehbuild::BookPlan plan;
    const QString other = writeBook("other.aeh", [] {
        aehbuild::BookPlan o;
        o.objects = {pageSpec("Zero", z("<Z S0 >")), pageSpec("Far page", z("<Z S0 >"))};
        return o;
    }());
    auto speclink = [](int subtype, QList<Patch> patches = {}) {
        aehbuild::ObjectPlan link = objectSpec(10);
        link.subtype = subtype;
        link.patches = patches;
        return link;
    };
    aehbuild::ObjectPlan anchor = objectSpec(11);
    anchor.subtype = 14;
    anchor.patches = {Patch::int32(L::shortObject::Target, 7)};
    plan.objects = {
        pageSpec("Home", z("<Z S0 >")),
        objectSpec(1, "mailto:ann@example.org"),
        objectSpec(1, "run:calc"),
        objectSpec(1, "vexo:other.aeh|1"),
        objectSpec(3, "manual.pdf"),
        speclink(1, {Patch::int32(L::specialLink::Target, 0), Patch::byte(L::specialLink::TargetMode, 0)}),
        speclink(2, {Patch::shortString(L::specialLink::WindowName, "side", 19)}),
        speclink(5),
        anchor,
        objectSpec(4, "-"),
    };
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("describe.aeh", plan)));
    struct Case {
        int kind, index;
        QByteArray title, hint;
    };
    // A hint is a short and a long text with a bar between. Titles show a stored address as it is,
    // while hints drop the mailto: or use the linked page's title. The run link, the close-window
    // link and the anchor have an empty hint. The special link with target 0 names kind 0, index
    // 0, which is Home.
    const Case cases[] = {
        {0, 0, "Home", "Home|Link to: Home"},
        {1, 0, "mailto:ann@example.org", "ann@example.org|Link to e-mail: ann@example.org"},
        {1, 1, "run:calc", ""},
        {1, 2, "vexo:other.aeh|1", "Far page|Link to: Far page"},
        {3, 0, "manual.pdf", "manual.pdf|Link to file: manual.pdf"},
        {10, 0, "Home", "Home|Link to: Home"},
        {10, 1, "Close window: side", ""},
        {10, 2, "next page", "next page|Link to: next page"},
        {11, 0, "Anchor: a7", ""},
        {4, 0, "-", "Undefined."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.kind << "/" << c.index);
        const TAEHoggetto* object = set.GetObject(c.kind, c.index);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetTitle(), c.title);
        EXPECT_EQ(object->GetLinkDescription(), c.hint);
    }
    (void)other;
}

TEST(ObjectPages, PreviousAndNextFollowTheSequenceWithinTheGroup) {
    aehbuild::BookPlan plan;
    auto page = [](int group, int sequence) {
        aehbuild::ObjectPlan p = pageSpec("p", z("<Z S0 >"));
        p.patches = {Patch::int16(L::page::Group, group), Patch::int16(L::page::Sequence, sequence)};
        return p;
    };
    // Group 1 runs by sequence as page 1 (2), page 0 (5), page 3 (9), so page 0 lies between 1 and
    // 3. Page 2 has number 3, between 2 and 5, but belongs to another group and must not turn up.
    plan.objects = {page(1, 5), page(1, 2), page(2, 3), page(1, 9), page(3, -1)};
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("sequence.aeh", plan)));
    EXPECT_EQ(set.GetPage(0)->PreviousPageIndex(), 1);
    EXPECT_EQ(set.GetPage(0)->NextPageIndex(), 3);
    EXPECT_EQ(set.GetPage(1)->PreviousPageIndex(), 1);  // none before: its own index
    EXPECT_EQ(set.GetPage(3)->NextPageIndex(), 3);
    EXPECT_EQ(set.GetPage(2)->NextPageIndex(), 2);  // alone in its group
    EXPECT_EQ(set.GetPage(4)->NextPageIndex(), 4);  // negative sequence number
}

// The terms form two pairs, t1 with t2 or else t3 with t4, and a pair needs both of its words
// unless one is empty. The answer is the term as the caller wrote it, not as the page has it:
// "alpha" comes back for "Alpha".
TEST(ObjectSearch, TermsAreFoundInTheTextBetweenTags) {
    TAEHset set;
    auto page = set.NewObject(0);
    page->SetContent(z("<Z S0 >Alpha <F>hidden<f>Beta<Y s12 >Gamma &amp; more \xE9t\xE9"));
    struct Case {
        QByteArray t1, t2, t3, t4;
        // 2 asks for matching case; 0 folds it, accented letters included.
        int options;
        QByteArray found;
    };
    const Case cases[] = {
        {"alpha", "", "", "", 0, "alpha"},
        {"Alpha", "", "", "", 2, "Alpha"},
        {"alpha", "", "", "", 2, ""},
        {"hidden", "", "", "", 0, ""},
        {"alpha", "beta", "", "", 0, "alpha"},
        {"alpha", "zeta", "gamma", "", 0, "gamma"},
        {"", "", "", "& more", 0, "& more"},
        {"s12", "", "", "", 0, ""},
        {"", "", "", "", 0, ""},
        // A word without its "and" word is no hit, nor is the "or" word without its own.
        {"alpha", "zeta", "", "", 0, ""},
        {"zeta", "", "gamma", "zeta", 0, ""},
        {"zeta", "", "gamma", "beta", 0, "gamma"},
        // Accented capitals fold like plain ones.
        {"\xC9T\xC9", "", "", "", 0, "\xC9T\xC9"},
        {"", "", "", "zeta", 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t1.toStdString() + "/" + c.t3.toStdString());
        EXPECT_EQ(page->SearchText(c.t1, c.t2, c.t3, c.t4, c.options), c.found);
    }
}

TEST(ObjectEquality, StylesImagesAndKeywords) {
    TAEHset set;
    const int style = kindNumber(TOggettiHel::stileParagrafo);
    auto a = set.NewObject(style);
    auto b = set.NewObject(style);
    EXPECT_TRUE(a->IsEqualTo(*b));
    b->Record().setInt16(L::style::FontSize, 20);
    EXPECT_FALSE(a->IsEqualTo(*b));
    a->Record().setInt16(L::style::FontSize, 20);
    a->Record().setShortString(L::style::FontName, L::style::FontNameCapacity, "Arial");
    EXPECT_FALSE(a->IsEqualTo(*b));
    // The set takes b over, so b must not be used after this; a new set already holds two styles,
    // which puts it at index 2.
    set.RegisterObject(std::move(b), style, -1);
    EXPECT_EQ(set.FindEqualObject(*a), nullptr);
    // The registered style never had its font set, so a match with this name shows what a new
    // style starts with.
    a->Record().setShortString(L::style::FontName, L::style::FontNameCapacity, "Times New Roman");
    EXPECT_EQ(set.FindEqualObject(*a), set.GetObject(style, 2));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// Reads four bytes, low byte first, and moves the stream on by as many; a short read leaves the
// missing bytes at 0.
qint32 readInt32(QBuffer& in) {
    char bytes[4] = {};
    in.read(bytes, 4);
    return qFromLittleEndian<qint32>(bytes);
}

// Walks the stream in the order it was written: a leading 3, the counted links, the counted
// images, the placement, and last the text that runs to the end. A read starts where the one
// before stopped, so one number too many or too few spoils what follows.
TEST(ObjectImageCopy, PlacementStreamHoldsLinksImagesPlacementAndText) {
    aehbuild::BookPlan plan;
    aehbuild::ObjectPlan target = objectSpec(1, "http://example.org");
    aehbuild::ObjectPlan link = objectSpec(10);
    link.subtype = 1;
    link.patches = {Patch::int32(L::specialLink::Target, makeObjectId(1, 0)), Patch::int32(L::specialLink::Next, -1)};
    aehbuild::ObjectPlan placement = objectSpec(16, "Map");
    // Pictures 0 and 1 are named and -1 means none, so two images follow in the stream. The second
    // zone names the target directly and the first reaches it through the special link, yet it is
    // written once.
    placement.patches = {Patch::int32(L::placement::Picture, 0), Patch::int32(L::placement::SecondPicture, -1),
                         Patch::int32(L::placement::LinkedPicture, 1),
                         Patch::int32(L::placement::Zones, makeObjectId(10, 0)),
                         Patch::int32(L::placement::Zones + L::zone::Size, makeObjectId(1, 0))};
    plan.objects = {target, link, placement, objectSpec(5, "Big"), objectSpec(5, "Small"), pageSpec("p", z("<Z S0 >"))};
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("imagecopy.aeh", plan)));

    QBuffer out;
    out.open(QIODevice::ReadWrite);
    ASSERT_TRUE(set.GetObject(16, 0)->WriteImageCopy(out));
    out.seek(0);
    EXPECT_EQ(readInt32(out), 3);
    ASSERT_EQ(readInt32(out), 2);  // the special link, then the target it names (once)
    TAEHoggetto loaded;
    for (int expected : {10, 1}) {
        EXPECT_EQ(readInt32(out), expected);
        // Skips the number between kind and object, which link entries have and image entries do
        // not.
        readInt32(out);
        ASSERT_TRUE(loaded.LoadFromStream(out));
        EXPECT_EQ(loaded.Kind(), expected);
    }
    ASSERT_EQ(readInt32(out), 2);
    for (const QByteArray title : {"Big", "Small"}) {
        EXPECT_EQ(readInt32(out), 5);
        ASSERT_TRUE(loaded.LoadFromStream(out));
        EXPECT_EQ(loaded.GetTitle(), title);
    }
    EXPECT_EQ(readInt32(out), 1);
    EXPECT_EQ(readInt32(out), 16);
    EXPECT_EQ(readInt32(out), 1);
    ASSERT_TRUE(loaded.LoadFromStream(out));
    EXPECT_EQ(loaded.GetTitle(), "Map");
    EXPECT_EQ(readInt32(out), 1);
    EXPECT_EQ(out.readAll(), z("<Z S0 ><$FF000001>"));

    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    EXPECT_FALSE(set.GetPage(0)->WriteImageCopy(out));
    EXPECT_EQ(dialogs.seen()[0].text, "Allowed only for immagine");
}

}  // namespace
}  // namespace engine
