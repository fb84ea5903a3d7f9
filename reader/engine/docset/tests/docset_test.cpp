/*
 * Tests the document set from the outside: opening sound, damaged, cut and empty books, finding
 * and replacing objects, parsing links, caching pictures and cleaning up. The usual course is to
 * build a plan, let writeBook put it on disk, load it with LoadEbookFile and compare what the set
 * answers. A ScriptedDialogs object has to exist, with its expected kinds queued, before the call
 * that shows a message; the texts are then read back from seen(). Objects are numbered within
 * their kind, in the order the plan lists them.
 */
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/field_block.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/docset/tests/book_fixture.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace engine {
namespace {

using namespace engine::testing;
using platform::dialogs::Kind;
namespace L = layout;

aehbuild::BookPlan twoPageBook() {
    aehbuild::BookPlan plan;
    plan.title = "Guide";
    plan.coverPage = 1;
    plan.objects = {pageSpec("Intro", z("<Z S0 >Hello")), pageSpec("Second", z("<Z S0 >World"))};
    return plan;
}

// Opens the book by setting its file name, which has to fire OnBeforeNew and OnAfterNew once each
// and leave the set unmodified. ContentInFile is true for the embedded file, yet ContentBytes and
// ExtractFile both give its bytes.
TEST(DocsetOpen, ReadsObjectsAndLeavesFileContentsInTheFile) {
    aehbuild::BookPlan plan = twoPageBook();
    aehbuild::ObjectPlan file = objectSpec(3, "notes.txt");
    file.content = "file bytes";
    plan.objects.append(file);
    aehbuild::ObjectPlan style = objectSpec(17, "[no style]");
    plan.objects.append(style);
    plan.objects.append(objectSpec(17, "[no style intab]"));
    plan.objects.append(objectSpec(17, "Heading"));
    const QString path = writeBook("open.aeh", plan);

    TAEHset set;
    int before = 0, after = 0;
    set.OnBeforeNew = [&](TAEHset&) { ++before; };
    set.OnAfterNew = [&](TAEHset&) { ++after; };
    set.SetAEHFileName(path);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(set.AEHFileName(), path);
    EXPECT_FALSE(set.Modified());
    ASSERT_EQ(set.GetObjectCount(0), 2);
    EXPECT_EQ(set.GetPage(1)->GetTitle(), "Second");
    EXPECT_EQ(set.GetPage(0)->ContentBytes(), z("<Z S0 >Hello"));
    EXPECT_EQ(set.GetCoverPage(), 1);
    EXPECT_EQ(set.GetObjectCount(17), 3);
    EXPECT_EQ(set.DefaultStyle(1)->GetTitle(), "[no style intab]");

    TAEHoggetto* embedded = set.GetObject(3, 0);
    ASSERT_NE(embedded, nullptr);
    EXPECT_TRUE(embedded->ContentInFile());
    EXPECT_EQ(embedded->ContentBytes(), "file bytes");
    EXPECT_EQ(embedded->FileName(), "notes.txt");
    // The copy goes into the set's work folder, which is removed with the set, so it has to be
    // read while the set is alive.
    const QString extracted = embedded->ExtractFile();
    QFile out(extracted);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "file bytes");
    EXPECT_TRUE(extracted.startsWith(set.GetWorkFolder()));
}

// Loads a good book first, then a bad one into the same set. The failed open does not bring the
// good book back: it leaves a new one with no pages, two objects of kind 17 and the title
// "Untitled".
TEST(DocsetOpen, BadFilesGiveTheirMessagesAndLeaveAValidSet) {
    const QString good = writeBook("good.aeh", twoPageBook());
    struct Case {
        const char* name;
        QByteArray bytes;
        QList<Kind> messages;
    };
    QByteArray wrongMagic = aehbuild::build(twoPageBook()).bytes;
    wrongMagic.replace(0, 4, "XXXX");
    aehbuild::BookPlan oneStyle = twoPageBook();
    oneStyle.objects.append(objectSpec(17, "only"));
    // Turned off so that the builder writes the single style as planned; a book with one object of
    // kind 17 has to be refused.
    oneStyle.completeStyles = false;
    const Case cases[] = {
        {"short.aeh", QByteArray(100, 'x'), {Kind::Information}},
        {"magic.aeh", wrongMagic, {Kind::Information, Kind::Information}},
        {"onestyle.aeh", aehbuild::build(oneStyle).bytes, {Kind::Information}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TAEHset set;
        ASSERT_TRUE(set.LoadEbookFile(good));
        testsupport::ScriptedDialogs dialogs;
        for (Kind kind : c.messages) {
            dialogs.expect(kind);
        }
        const QString path = writeBytes(c.name, c.bytes);
        EXPECT_FALSE(set.LoadEbookFile(path));
        EXPECT_TRUE(dialogs.seen().back().text.startsWith("Error reading file: "));
        // A new, empty book stands.
        EXPECT_EQ(set.GetObjectCount(0), 0);
        EXPECT_EQ(set.GetObjectCount(17), 2);
        EXPECT_EQ(set.Header().shortString(L::header::Title, 255), "Untitled");
    }
}

// A book cut short still opens with what it holds, and one warning names the file and
// how many objects lost a block; a cut inside the records is a file that cannot be read.
TEST(DocsetOpen, ABookCutShortOpensWithOneWarningCountingWhatIsMissing) {
    // Three objects have contents: page 0 a text, page 1 a text and a field block, and the file
    // its bytes. An object that lost several blocks counts once, so a cut inside "World" costs
    // page 1 its text and fields and the file its bytes, yet unread is 2.
    aehbuild::BookPlan plan = twoPageBook();
    plan.objects[1].fields = {{"author", "Ann"}};
    aehbuild::ObjectPlan file = objectSpec(3, "notes.txt");
    file.content = "file bytes";
    plan.objects.append(file);
    const aehbuild::Built built = aehbuild::build(plan);
    const QByteArray whole = built.bytes;
    // The content area holds, in this order: the first page's text, the second's and its
    // field block, the file's bytes.
    ASSERT_TRUE(whole.endsWith("file bytes"));
    // The cut offsets below rest on this order; if the builder laid the contents out otherwise,
    // the test would stop here and not with misleading counts.
    ASSERT_LT(whole.indexOf("Hello"), whole.indexOf("World"));
    ASSERT_LT(whole.indexOf("World"), whole.indexOf("author"));
    const struct {
        const char* name;
        qint64 size;
        int unread;  // -1: the book does not open
        int texts;   // the page texts still there (the first, then the second)
    } cases[] = {
        {"whole", whole.size(), 0, 2},
        {"one byte short", whole.size() - 1, 1, 2},
        {"in the second page's field block", whole.indexOf("author") + 2, 2, 2},
        {"in the second page's text", whole.indexOf("World") + 1, 2, 1},
        {"at the start of the contents", built.contentBase, 3, 0},
        {"in the records", built.contentBase - 1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = writeBytes(QStringLiteral("cut.aeh"), whole.left(c.size));
        testsupport::ScriptedDialogs dialogs;
        if (c.unread != 0) {
            dialogs.expect(c.unread > 0 ? Kind::Warning : Kind::Information);
        }
        TAEHset set;
        EXPECT_EQ(set.LoadEbookFile(path), c.unread >= 0);
        if (c.unread < 0) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].text, QStringLiteral("Error reading file: ") + path);
            continue;
        }
        if (c.unread > 0) {
            ASSERT_EQ(dialogs.seen().size(), 1u);
            EXPECT_EQ(dialogs.seen()[0].text, DamagedBookText(path, c.unread));
            EXPECT_TRUE(dialogs.seen()[0].text.startsWith(
                path + QStringLiteral(" is damaged or cut short: ") +
                (c.unread == 1 ? QStringLiteral("1 object could") : QStringLiteral("%1 objects could").arg(c.unread))));
        }
        ASSERT_EQ(set.GetObjectCount(0), 2);
        // A text that lost a byte reads as empty, not as its remainder: the cut after the W leaves
        // "<Z S0 >W" on disk, but page 1 answers nothing.
        EXPECT_EQ(set.GetPage(0)->ContentBytes(), c.texts >= 1 ? z("<Z S0 >Hello") : QByteArray());
        EXPECT_EQ(set.GetPage(1)->ContentBytes(), c.texts >= 2 ? z("<Z S0 >World") : QByteArray());
        EXPECT_EQ(getField(set.GetPage(1)->FieldBlock(), "author"),
                  c.unread < 2 ? std::optional<QByteArray>("Ann") : std::nullopt);
        EXPECT_EQ(set.GetObject(3, 0)->ContentBytes(), c.unread == 0 ? QByteArray("file bytes") : QByteArray());
    }
}

// Page texts and field blocks are parts of the buffer the book was read into: what was
// handed out stays whole after the book is cleared and the set is gone, and a change to a
// page copies its text rather than writing into bytes that others share.
TEST(DocsetOpen, HandedOutTextsOutliveTheBookAndChangesCopyThem) {
    aehbuild::BookPlan plan = twoPageBook();
    plan.objects[0].fields = {{"author", "Ann"}};
    const QString path = writeBook("slices.aeh", plan);
    QByteArray text;
    QByteArray fields;
    {
        TAEHset set;
        ASSERT_TRUE(set.LoadEbookFile(path));
        text = set.GetPage(0)->ContentBytes();
        fields = set.GetPage(0)->FieldBlock();
        // While secondBefore shares the page's bytes, the write below must first give the page a
        // copy of its own; done in place, it would show up in secondBefore too.
        const QByteArray secondBefore = set.GetPage(1)->ContentBytes();
        // Index 7 is the W, since "<Z S0 >" fills 0 to 6.
        set.GetPage(1)->MemoryContent()[7] = 'w';
        EXPECT_EQ(set.GetPage(1)->ContentBytes(), z("<Z S0 >world"));
        EXPECT_EQ(secondBefore, z("<Z S0 >World"));
        set.NewEbook();
        EXPECT_EQ(text, z("<Z S0 >Hello"));
        ASSERT_TRUE(set.LoadEbookFile(path));
        EXPECT_EQ(set.GetPage(1)->ContentBytes(), z("<Z S0 >World")) << "the change never reached the file";
    }
    EXPECT_EQ(text, z("<Z S0 >Hello"));
    EXPECT_EQ(getField(fields, "author"), QByteArray("Ann"));
    // The last holder of the buffer may change and grow its part.
    text.append("!");
    text[0] = '[';
    EXPECT_EQ(text, z("[Z S0 >Hello") + "!");
}

// The file is read once: a page first looked up, and an embedded file extracted, after
// the book's file was cut short on disk give what the book held when it was opened.
TEST(DocsetOpen, ObjectsBuiltAfterTheFileChangedOnDiskGiveWhatWasOpened) {
    aehbuild::BookPlan plan = twoPageBook();
    aehbuild::ObjectPlan file = objectSpec(3, "notes.txt");
    file.content = "file bytes";
    plan.objects.append(file);
    const QString path = writeBook("changed.aeh", plan);
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(path));
    // Ten bytes end before the page texts and the embedded file, so a later read from disk would
    // come up short. Page 1 and the file are first asked for after this.
    QFile(path).resize(10);
    EXPECT_EQ(set.GetPage(1)->ContentBytes(), z("<Z S0 >World"));
    QFile out(set.GetObject(3, 0)->ExtractFile());
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), "file bytes");
}

// Objects are built on first access, but every record is checked at open: a page whose
// field block is damaged fails the open though nothing asked for that page.
TEST(DocsetOpen, DamagedObjectsFailTheOpenBeforeAnyIsBuilt) {
    const struct {
        const char* what;
        // The blocks hold zero bytes, so their lengths, 3 and 7, are passed along; a plain C
        // string would end at the first zero.
        QByteArray block;
    } cases[] = {
        {"field block of 3 bytes", QByteArray("\0\0\0", 3)},
        {"sub-block longer than its block", QByteArray("\x10\0\0\0a=1", 7)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        aehbuild::BookPlan plan = twoPageBook();
        // Pages 2 to 51 are filler and the last of them gets the damaged block, so the failure has
        // to come from checking the records at open and not from building a page that was asked
        // for.
        for (int i = 0; i < 50; ++i) {
            plan.objects.append(pageSpec("Filler", z("<Z S0 >x")));
        }
        plan.objects.last().rawFieldBlock = c.block;
        const QString path = writeBook("damaged-field.aeh", plan);
        TAEHset set;
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::Information);
        EXPECT_FALSE(set.LoadEbookFile(path));
        ASSERT_EQ(dialogs.seen().size(), 1u);
        EXPECT_EQ(dialogs.seen()[0].text, "Error reading file: " + path);
        EXPECT_EQ(set.GetObjectCount(0), 0);
    }
}

// Free slots of an opened book are found without building their objects, and an object
// replaced in its slot is let go as a built one would be.
TEST(DocsetRegister, SlotsOfAnOpenedBookAreReusedBeforeTheirObjectsAreBuilt) {
    aehbuild::BookPlan plan = twoPageBook();
    const int kind = kindNumber(TOggettiHel::keyword);
    plan.objects += {objectSpec(kind, "alpha"), objectSpec(kind, "-"), objectSpec(kind, "beta")};
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("slots.aeh", plan)));
    auto named = [&](const QByteArray& name) {
        auto object = set.NewObject(kind);
        object->Record().setShortString(L::keyword::Name, L::keyword::NameCapacity, name);
        return object;
    };
    // The opened slots are alpha, the free "-" and beta. An index of -1 takes the free slot 1, an
    // explicit 2 replaces beta, and a further -1 finds nothing free and appends slot 3.
    EXPECT_EQ(set.RegisterObject(named("gamma"), kind, -1), 1);
    EXPECT_EQ(set.RegisterObject(named("delta"), kind, 2), 2);
    EXPECT_EQ(set.RegisterObject(named("omega"), kind, -1), 3);
    const QByteArray titles[] = {"alpha", "gamma", "delta", "omega"};
    ASSERT_EQ(set.GetObjectCount(kind), 4);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(set.GetObject(kind, i)->GetTitle(), titles[i]);
        EXPECT_EQ(set.GetObject(kind, i)->Index(), i);
    }
}

// Unlike a file that exists but cannot be read, a path that does not exist leaves the open book
// alone: one Warning, and both pages stay.
TEST(DocsetOpen, MissingFileWarnsAndKeepsTheBook) {
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("kept.aeh", twoPageBook())));
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Warning);
    const QString missing = testsupport::scratchDir() + "/none.aeh";
    EXPECT_FALSE(set.LoadEbookFile(missing));
    EXPECT_EQ(dialogs.seen()[0].text, missing + " doesn't exist");
    EXPECT_EQ(set.GetObjectCount(0), 2);
}

// Zero bytes are no error: the set starts a new book. The export prefix is the base name in lower
// case with its space turned into an underscore, while the side password file keeps the base name
// as written and adds .ewp.
TEST(DocsetOpen, EmptyFileIsANewBookWithItsExportPrefix) {
    TAEHset set;
    EXPECT_TRUE(set.LoadEbookFile(writeBytes("My Book.aeh", {})));
    EXPECT_EQ(set.ExpPrefix(), "my_book");
    EXPECT_TRUE(set.SidePasswordFile().endsWith("/My Book.ewp"));
    EXPECT_EQ(set.GetObjectCount(17), 2);
    TAEHoggetto* settings = set.GetSettingsObject();
    EXPECT_EQ(settings->DbValue("index"), "index.htm");
    EXPECT_EQ(set.Header().int32At(L::header::SettingsObject), settings->GetId());
}

// Opening a version 1 book moves the object of kind 2 to kind 3. Slot 0 there is taken by
// "used.bin" and slot 1 is free, so it lands at index 1, while its old id still has to find it.
TEST(DocsetLookup, VersionOneIdsReachTheObjectsThatReplacedThem) {
    aehbuild::BookPlan plan;
    plan.formatVersion = 1;
    plan.kindCount = 8;
    plan.objects = {objectSpec(3, "used.bin"), objectSpec(3), objectSpec(2, "old.bin")};
    plan.objects[1].subtype = 5;  // a free slot takes the moved object
    plan.objects[2].content = "packed";
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("v1.aeh", plan)));
    TAEHoggetto* moved = set.GetObject(2, 0);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->Kind(), 3);
    EXPECT_EQ(moved->Index(), 1);
    EXPECT_EQ(moved->ContentBytes(), "packed");
    EXPECT_EQ(set.GetObjectById(makeObjectId(2, 0)), moved);
    // Null is the answer for an index past the objects of a kind, for kind 25, and for index
    // 0x1000000, one more than fits the six hex digits that marks such as <$08000009> have for it.
    EXPECT_EQ(set.GetObject(2, 1), nullptr);
    EXPECT_EQ(set.GetObject(25, 0), nullptr);
    EXPECT_EQ(set.GetObject(0, 0x1000000), nullptr);
}

// Works on a set that loaded no file. Registering "-" fills slot 1 but leaves it free, so beta
// takes the same slot; index 7 lies past the end, and delta is appended at 2 without leaving a
// gap.
TEST(DocsetRegister, FreeSlotsAreReusedAndTakenSlotsReplaced) {
    TAEHset set;
    const int kind = kindNumber(TOggettiHel::keyword);
    auto named = [&](const QByteArray& name) {
        auto object = set.NewObject(kind);
        object->Record().setShortString(L::keyword::Name, L::keyword::NameCapacity, name);
        return object;
    };
    EXPECT_EQ(set.RegisterObject(named("alpha"), kind, -1), 0);
    EXPECT_EQ(set.RegisterObject(named("-"), kind, -1), 1);  // a free slot itself
    EXPECT_EQ(set.RegisterObject(named("beta"), kind, -1), 1);
    EXPECT_EQ(set.RegisterObject(named("gamma"), kind, 0), 0);
    EXPECT_EQ(set.RegisterObject(named("delta"), kind, 7), 2);
    EXPECT_EQ(set.GetObject(kind, 0)->GetTitle(), "gamma");
    EXPECT_EQ(set.GetObject(kind, 1)->GetTitle(), "beta");
    EXPECT_TRUE(set.Modified());
}

TEST(DocsetLinks, ParseBookLinkTable) {
    aehbuild::BookPlan plan = twoPageBook();
    // Differs from the 1 that twoPageBook gives the other book, so the link without a bar, which
    // answers 4 for that book, takes its page from the open one.
    plan.coverPage = 4;
    QDir(testsupport::scratchDir()).mkpath("links");
    const QString open = writeBook("links/Open.aeh", plan);
    const QString other = writeBook("links/Other Book.aeh", twoPageBook());
    const QString folder = QFileInfo(open).path();
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(open));

    struct Case {
        QByteArray link;
        QString file;
        bool namesOpen;
        // An empty page after the bar gives -2, while a negative number or text that is no number
        // gives 0.
        qint32 page;
    };
    // Names match without regard to case and are found in the open book's folder, so OPEN.AEH is
    // the open book itself. The long number keeps its first twelve digits, 000000000007, and gives
    // page 7. A link with an empty file name still gives its page, and one that does not start
    // with vexo: gives the fallback 99.
    const Case cases[] = {
        {"vexo://" + other.toLatin1() + "|12", other, false, 12},
        {"vexo:other book.aeh|", other, false, -2},
        {"vexo:Other Book.aeh", other, false, 4},
        {"vexo:OPEN.AEH|3", open, true, 3},
        {"vexo:" + open.toLatin1() + "|-4", open, true, 0},
        {"vexo:Open.aeh|abc", open, true, 0},
        {"vexo:Open.aeh|0000000000071234", open, true, 7},  // 13 characters: cut to 12
        {"vexo:|5", QString(), false, 5},
        {"http://example.org|5", QString(), false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link.toStdString());
        const BookLink link = set.ParseBookLink(c.link, 99);
        EXPECT_EQ(link.file, c.file);
        EXPECT_EQ(link.namesOpenBook, c.namesOpen);
        EXPECT_EQ(link.page, c.page);
    }
    EXPECT_EQ(folder + "/Other Book.aeh", other);
}

// The folder entered at the first prompt is stored outside any one set, as these static calls
// show, and reused. It ends in a slash: a link with a backslash drops that slash and keeps its
// own, a link with a slash yields one, and a bare name uses the folder's.
TEST(DocsetLinks, CdDriveJoinsTheStoredFolderWithOneSeparator) {
    const QString folder = testsupport::scratchDir() + "/cd/";
    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(Kind::FolderPrompt, platform::dialogs::Reply{platform::dialogs::Button::Ok, folder});
        EXPECT_EQ(TAEHset::ResolveCdDrive("cddrive:\\book.aeh", true), folder.chopped(1) + "\\book.aeh");
    }
    // Stored now: no second prompt.
    EXPECT_EQ(TAEHset::ResolveCdDrive("cddrive:/x.aeh", true), folder + "x.aeh");
    EXPECT_EQ(TAEHset::ResolveCdDrive("cddrive:y.aeh", false), folder + "y.aeh");
}

TEST(DocsetLinks, LinkedPageTitleIsReadFromTheOtherBook) {
    const QString other = writeBook("titles.aeh", twoPageBook());
    EXPECT_EQ(ReadLinkedPageTitle(other, 1), "Second");
    EXPECT_EQ(ReadLinkedPageTitle(other, 2), "");
    EXPECT_EQ(ReadLinkedPageTitle(other, -1), "");
    EXPECT_EQ(ReadLinkedPageTitle(writeBytes("cut.aeh", QByteArray(50, 'x')), 0), "");
}

TEST(DocsetCache, EvictionDropsOnlyTheCachesReference) {
    aehbuild::BookPlan plan;
    for (int i = 0; i < 21; ++i) {
        aehbuild::ObjectPlan image = objectSpec(5, "pic" + QByteArray::number(i));
        plan.objects.append(image);
    }
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("cache.aeh", plan)));
    // This second reference keeps the picture alive after the cache lets it go; the use count of 1
    // below is this one alone.
    std::shared_ptr<TAEHpicture> first = set.GetObject(5, 0)->GetPicture();
    ASSERT_NE(first, nullptr);
    // With picture 0 this makes 21 loads, one more than the cache keeps, so the last one pushes
    // picture 0 out and the count stays at 20.
    for (int i = 1; i < 21; ++i) {
        set.GetObject(5, i)->GetPicture();
    }
    EXPECT_EQ(set.CachedPictureCount(), 20);
    EXPECT_EQ(set.CachedPicture(set.GetObject(5, 0)), nullptr);
    EXPECT_NE(set.CachedPicture(set.GetObject(5, 20)), nullptr);
    EXPECT_EQ(first.use_count(), 1);  // still held by its user
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(Kind::Error);
    set.AddCachedPicture(set.GetPage(0), std::make_shared<TAEHpicture>());
    EXPECT_EQ(dialogs.seen()[0].text, "What happens? Image cache bug?");
}

class RecordingView : public QObject, public SetView {
public:
    void ClearForSet() override { ++clears; }
    int clears = 0;
};

// One load clears a registered view once. The generation is only compared for a change, so how far
// it moves is left open.
TEST(DocsetClear, ViewsAreClearedAndTheGenerationMoves) {
    TAEHset set;
    RecordingView view;
    set.Views().Add(&view);
    const quint64 generation = set.Generation();
    ASSERT_TRUE(set.LoadEbookFile(writeBook("clear.aeh", twoPageBook())));
    EXPECT_EQ(view.clears, 1);
    EXPECT_NE(set.Generation(), generation);
}

TEST(DocsetFiles, WorkFolderIsPrivateAndRemovedWithTheSet) {
    QString folder;
    {
        TAEHset set;
        folder = set.GetWorkFolder();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        TAEHset other;
        EXPECT_NE(other.GetWorkFolder(), folder);
        // Only the part after the last backslash is kept, so a name with folders in it still lands
        // directly in the work folder.
        const QString first = set.MakeTempFileName("a\\b\\pic.gif");
        EXPECT_EQ(first, folder + "/pic.gif");
        // Opening for writing creates pic.gif and so takes the name; the next request must get a
        // fresh one that starts with "re" and keeps .gif.
        QFile(first).open(QIODevice::WriteOnly);
        const QString second = set.MakeTempFileName("pic.gif");
        EXPECT_NE(second, first);
        EXPECT_TRUE(second.endsWith(".gif"));
        EXPECT_TRUE(QFileInfo(second).fileName().startsWith("re"));
    }
    EXPECT_FALSE(QFileInfo::exists(folder));
}

}  // namespace
}  // namespace engine

namespace engine {
namespace {

// The header is patched to name index 40 of kind 11, where no object is, so GetPageTreeObject has
// to make a tree and write its id back. A second call answers that same object, and the custom
// tree is a separate one in the next slot.
TEST(DocsetHeaderObjects, TreesAndSettingsAreMadeOnceAndNamedByTheHeader) {
    aehbuild::BookPlan plan;
    plan.objects = {pageSpec("p", z("<Z S0 >"))};
    plan.headerPatches = {aehbuild::Patch::int32(L::header::PageTreeObject, makeObjectId(11, 40))};  // names nothing
    TAEHset set;
    ASSERT_TRUE(set.LoadEbookFile(writeBook("trees.aeh", plan)));
    TAEHoggetto* tree = set.GetPageTreeObject();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->Kind(), 11);
    EXPECT_EQ(tree->Subtype(), 1);
    EXPECT_EQ(set.Header().int32At(L::header::PageTreeObject), tree->GetId());
    EXPECT_EQ(set.GetPageTreeObject(), tree);
    TAEHoggetto* custom = set.GetCustomTreeObject();
    EXPECT_NE(custom, tree);
    EXPECT_EQ(custom->Index(), tree->Index() + 1);
    TAEHoggetto* settings = set.GetSettingsObject();
    EXPECT_EQ(settings->Kind(), 13);
    EXPECT_EQ(settings->Record().byteAt(L::dataObject::ListFlag), 1);
}

}  // namespace
}  // namespace engine
