/*
 * Checks how LinkDispatcher turns a clicked link into a LinkAction, or passes it to the Shell when
 * it names a program, document or address. The fixture writes a book holding the links, opens it
 * in a TAEHset and gives each click the event that describes where it happened. The dispatcher's
 * answer is compared for actions inside the reader, and the RecordingShell's lists for whatever
 * would leave it. Links are addressed by kind and by index within that kind, so the order of
 * objects in the book is part of the tests.
 */
#include "reader/app/link_dispatch.h"

#include "platform/registry/registry.h"
#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/format/object_id.h"
#include "tools/aehbuild/aehbuild.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace readerapp {
namespace {

using aehbuild::ObjectPlan;
using aehbuild::Patch;
using Type = LinkAction::Type;
namespace special = engine::layout::specialLink;

// Reports success for every call, so the dispatcher goes on as if the desktop had obeyed, while
// nothing is really started.
class RecordingShell final : public Shell {
public:
    bool open(const QString& target) override {
        opened.append(target);
        return true;
    }
    bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) override {
        started.append({program, arguments, workingFolder});
        return true;
    }
    // Program and arguments are kept apart, which lets a test see that a path was not split or
    // joined into one command line.
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    QStringList opened;
    QList<Start> started;
};

// All pages share group 1 and take n as their sequence, so previous and next follow the page
// numbers.
ObjectPlan page(int n) {
    ObjectPlan plan;
    plan.kind = 0;
    plan.title = "Page " + QByteArray::number(n);
    plan.content = "<Z S0 >text";
    // The text ends with a zero byte, which assigning the literal does not bring along.
    plan.content->append('\0');
    plan.patches = {Patch::int16(engine::layout::page::Group, 1), Patch::int16(engine::layout::page::Sequence, n)};
    return plan;
}

// The title carries the link's text, and its prefix, such as "run:" or "prog:", decides how the
// link is followed.
ObjectPlan target(const QByteArray& text) {
    ObjectPlan plan;
    plan.kind = 1;
    plan.title = text;
    return plan;
}

// The subtype picks the action and the destination says where a "show" link opens. An anchor of -1
// stands for none, and the name is the window or frame to use.
ObjectPlan action(int subtype, int destination, qint64 targetId, int anchor = -1, const QByteArray& name = {}) {
    ObjectPlan plan;
    plan.kind = 10;
    plan.subtype = subtype;
    plan.patches = {Patch::int32(special::Target, targetId), Patch::byte(special::TargetMode, destination),
                    Patch::int32(9, anchor),
                    Patch::shortString(special::WindowName, name, special::WindowNameCapacity)};
    return plan;
}

class LinkDispatchTest : public ::testing::Test {
protected:
    // New objects belong at the end of their kind: one put in between shifts the indexes after it,
    // which the tests and the icon's target use as plain numbers.
    void SetUp() override {
        folder_ = testsupport::scratchDir() + "/links";
        QDir().mkpath(folder_ + "/tools dir");
        aehbuild::BookPlan plan;
        for (int n = 0; n < 5; ++n) plan.objects.append(page(n));
        const qint64 page2 = engine::makeObjectId(0, 2);
        const qint64 page4 = engine::makeObjectId(0, 4);
        // Kind 1, in order: 0 book link, 1 relative program, 2 missing, 3 registry program,
        // 4 a document by extension, 5 an address.
        plan.objects.append(target("vexo://Other.aeh|3"));
        plan.objects.append(target("run:tools dir/run;me.sh"));
        plan.objects.append(target("run:missing.sh"));
        plan.objects.append(target("prog:Software\\Tarn\\viewer"));
        plan.objects.append(target("prog:sheet.csv"));
        plan.objects.append(target("https://example.org/help"));
        // Kind 10, in order: destinations 0 to 6 of "show", then hide, close, keyword
        // search, previous page, next page, and a subtype beyond the table.
        plan.objects.append(action(1, 0, page2, 5));
        plan.objects.append(action(1, 1, page2, -1, "side"));
        plan.objects.append(action(1, 2, page2, -1, "Help"));
        plan.objects.append(action(1, 3, page2));
        plan.objects.append(action(1, 4, page2));
        plan.objects.append(action(1, 5, page4, 7));
        plan.objects.append(action(1, 6, -1, 9));
        // Two links of subtype 2: the one with anchor -2 and no name hides the main window, while
        // the named one closes the window "Help".
        plan.objects.append(action(2, 0, -1, -2));
        plan.objects.append(action(2, 0, -1, 0, "Help"));
        plan.objects.append(action(3, 0, -1));
        plan.objects.append(action(4, 0, -1));
        plan.objects.append(action(5, 0, -1));
        plan.objects.append(action(6, 0, -1));
        // Kind 11: an icon standing for the "next page" link (kind 10, index 11).
        ObjectPlan icon;
        icon.kind = 11;
        // The icon does nothing of its own; it stores the id of the link to follow.
        icon.patches = {Patch::int32(5, engine::makeObjectId(10, 11))};
        plan.objects.append(icon);
        ObjectPlan program;
        program.kind = 7;
        plan.objects.append(program);
        book_ = folder_ + "/Links.aeh";
        QFile file(book_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(aehbuild::build(plan).bytes);
        file.close();
        set_.SetAEHFileName(book_);
        ASSERT_EQ(set_.AEHFileName(), book_);
    }

    // An event without a book gets the test's book, so the click counts as made inside the open
    // book. Each click has its own dispatcher, so nothing carries over except what the shell
    // recorded.
    LinkAction click(int kind, int index, LinkEvent event = {}) {
        event.link = set_.GetObject(kind, index);
        EXPECT_NE(event.link, nullptr) << kind << "/" << index;
        if (event.frameBook.isEmpty()) event.frameBook = book_;
        LinkDispatcher dispatcher(set_, shell_);
        return dispatcher.Dispatch(event);
    }

    QString folder_;
    QString book_;
    engine::TAEHset set_;
    RecordingShell shell_;
};

TEST_F(LinkDispatchTest, KindsAndActionsGiveTheirEffects) {
    // The box shows page 3, so previous must give page 2 and next page 4; both neighbours exist in
    // a book of pages 0 to 4.
    LinkEvent inBox;
    inBox.boxKnown = true;
    inBox.boxPage = 3;
    LinkEvent fromPageWindow;
    fromPageWindow.source = LinkSource::PageWindow;
    fromPageWindow.boxKnown = true;
    fromPageWindow.boxPage = 3;
    LinkEvent editing = inBox;
    editing.readOnly = false;
    // The same click from a frame showing another book: the page number means nothing there, and
    // the expected answer for "next page" is OpenBook.
    LinkEvent otherBook = inBox;
    otherBook.frameBook = "/books/Other.aeh";

    // A page of -1 or an empty name means the case does not check that field. In 10/0 the expected
    // page is 3, the page of the box that was clicked, and not the link's target, page 2.
    const struct {
        int kind, index;
        LinkEvent event;
        Type type;
        int page;
        QString name;
    } cases[] = {
        {0, 2, {}, Type::ShowPage, 2, ""},
        {1, 0, {}, Type::FollowBookLink, -1, ""},
        {10, 0, inBox, Type::ShowInBoxFrame, 3, ""},
        {10, 0, {}, Type::None, -1, ""},  // no box known
        {10, 0, editing, Type::None, -1, ""},
        {10, 1, {}, Type::ShowInNamedFrame, -1, "side"},
        {10, 2, {}, Type::ShowInNamedWindow, -1, "Help"},
        {10, 3, {}, Type::ShowInNewWindow, -1, ""},
        {10, 4, inBox, Type::ShowPopup, -1, ""},
        {10, 4, {}, Type::None, -1, ""},
        {10, 5, {}, Type::ShowPage, 4, ""},  // the target page's own link
        {10, 6, {}, Type::ScrollMain, -1, ""},
        {10, 7, {}, Type::HideMain, -1, ""},
        {10, 8, {}, Type::CloseWindow, -1, "Help"},
        {10, 9, {}, Type::KeywordSearch, -1, ""},
        {10, 10, inBox, Type::SetMainPage, 2, ""},
        {10, 11, inBox, Type::SetMainPage, 4, ""},
        {10, 11, otherBook, Type::OpenBook, -1, ""},
        {10, 12, inBox, Type::None, -1, ""},
        {11, 0, fromPageWindow, Type::SetMainPage, 4, ""},
        {11, 0, inBox, Type::None, -1, ""},  // icons act only from a page window
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + "/" + std::to_string(c.index));
        const LinkAction result = click(c.kind, c.index, c.event);
        EXPECT_EQ(result.type, c.type);
        if (c.page >= 0) {
            EXPECT_EQ(result.page, c.page);
        }
        if (!c.name.isEmpty()) {
            EXPECT_EQ(result.name, c.name);
        }
    }
    // Anchors are checked apart from the table: 9 for the link that only scrolls, 7 for the one
    // that shows page 4.
    EXPECT_EQ(click(10, 6).anchor, 9);
    EXPECT_EQ(click(10, 5).anchor, 7);
    EXPECT_EQ(click(1, 0).text, "vexo://Other.aeh|3");
    // Not one of the clicks so far may reach the shell; even the book link 1/0 comes back as an
    // action for the caller.
    EXPECT_TRUE(shell_.started.isEmpty());
    EXPECT_TRUE(shell_.opened.isEmpty());

    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Information);
    EXPECT_EQ(click(7, 0).type, Type::None);
    EXPECT_EQ(dialogs.seen().at(0).text, "Undefined or unsupported.");
}

TEST_F(LinkDispatchTest, ProgramLinksStartWithArgumentListsNeverAShell) {
    // A shell would split this name at the blank and at the semicolon, so it arrives whole only if
    // it is passed as a program path.
    const QString tool = folder_ + "/tools dir/run;me.sh";
    {
        // The inner block closes the script before the click, so its content is on disk and no
        // write handle stays open on it.
        QFile file(tool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.setPermissions(file.permissions() | QFile::ExeOwner);
    }
    click(1, 1);
    ASSERT_EQ(shell_.started.size(), 1);
    EXPECT_EQ(shell_.started[0].program, tool);
    EXPECT_TRUE(shell_.started[0].arguments.isEmpty());
    // A relative program is looked up from the book's folder, which also becomes its working
    // folder.
    EXPECT_EQ(shell_.started[0].workingFolder, folder_);

    {
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(platform::dialogs::Kind::Error);
        click(1, 2);
        EXPECT_EQ(dialogs.seen().at(0).text, "Error in file opening: " + folder_ + "/missing.sh");
    }

    // The registry names the program; the link's content goes to it as a file.
    {
        // With the registry value missing, two messages appear in this order, and the content
        // still goes to the desktop as a text file instead of being dropped.
        testsupport::ScriptedDialogs dialogs;
        dialogs.expect(platform::dialogs::Kind::Information).expect(platform::dialogs::Kind::Information);
        click(1, 3);
        ASSERT_EQ(dialogs.seen().size(), 2u);
        EXPECT_TRUE(dialogs.seen().at(0).text.startsWith("Key not found in registry:"));
        EXPECT_EQ(dialogs.seen().at(1).text, "The registry key is empty! (Software\\Tarn\\viewer)");
    }
    ASSERT_EQ(shell_.opened.size(), 1);
    EXPECT_TRUE(shell_.opened[0].endsWith("/params.txt"));
    // The last part of "Software\Tarn\viewer" is a value name, so the key to create is
    // "Software\Tarn". With the value in place the same link starts the program, with the
    // parameter file as its only argument.
    auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, "Software\\Tarn", true);
    ASSERT_TRUE(key);
    key->writeString("viewer", tool);
    click(1, 3);
    ASSERT_EQ(shell_.started.size(), 2);
    EXPECT_EQ(shell_.started[1].program, tool);
    ASSERT_EQ(shell_.started[1].arguments.size(), 1);
    EXPECT_TRUE(shell_.started[1].arguments[0].endsWith("/params.txt"));
    EXPECT_TRUE(QFile::exists(shell_.started[1].arguments[0]));

    // "prog:sheet.csv" names no registry path: only its extension is used, for the parameter file,
    // and the desktop picks the program.
    click(1, 4);
    ASSERT_EQ(shell_.opened.size(), 2);
    EXPECT_TRUE(shell_.opened[1].endsWith("/params.csv"));
    // An address goes to the desktop unchanged, with no file written for it.
    click(1, 5);
    EXPECT_EQ(shell_.opened.last(), "https://example.org/help");
}

}  // namespace
}  // namespace readerapp
