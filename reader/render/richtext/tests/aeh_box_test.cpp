/*
 * Drives a TAEHbox with synthetic mouse, key and drop events and checks its selection, its layout,
 * its clipboard output and what it reports to a fake page and a recording frame set. The fixture
 * wires these together, and load() parses marked-up bytes, shows the window and runs the event
 * loop, after which places can be read from the layout. Link requests from the box are only
 * recorded; the queue that carries them out is tested on its own near the end, with the real event
 * loop.
 */
#include "reader/render/clipboard/zd_clipboard.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/aeh_box.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPainter>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <map>

namespace render {
namespace {

// A page whose answers are plain fields that a test can change at any time. It adds up scrolling
// without limits, so negative positions stay visible to the test.
class FakePage : public BoxPage {
public:
    int ClientWidth() const override { return clientWidth; }
    int ClientHeight() const override { return 400; }
    quint32 Generation() const override { return generation; }
    QPoint ScrollPosition() const override { return scroll; }
    void ScrollBy(int dx, int dy) override { scroll += QPoint(dx, dy); }
    void SetScrollRanges(int horizontal, int vertical) override { ranges = {horizontal, vertical}; }
    void EnsureVisible(const QRect&) override {}
    std::optional<LinkInfo> ResolveLink(qint32 link) const override {
        // A link without an entry resolves to nothing; the map starts empty, so a test has to
        // register the links it wants followed or described.
        const auto it = links.find(link);
        return it == links.end() ? std::nullopt : std::optional<LinkInfo>(it->second);
    }

    int clientWidth = 300;
    quint32 generation = 7;
    QPoint scroll;
    QSize ranges;
    std::map<qint32, LinkInfo> links;
};

// Stores what the box reports and acts on none of it. The lists and counters grow for the whole
// test, so an expectation sees all earlier reports too, not just the last one.
class RecordingFrameSet : public BoxFrameSet {
public:
    void QueueFollowLink(const FollowLinkRequest& request) override { followed.push_back(request); }
    void SelectionChanged(quint64) override { ++selectionReports; }
    void Clicked(quint64) override { ++clicks; }
    void OpenDroppedBook(const QString& path) override { openedBooks << path; }
    void FilesDropped(const QStringList& files, quint64 target) override {
        dropped << files;
        dropTarget = target;
    }
    void OpenExternal(const QString& target) override { external << target; }
    bool WrapperMode() const override { return wrapper; }

    std::vector<FollowLinkRequest> followed;
    int selectionReports = 0;
    int clicks = 0;
    QStringList openedBooks;
    QStringList dropped;
    quint64 dropTarget = 0;
    QStringList external;
    bool wrapper = false;
};

// Fixed metrics: Times New Roman 12 is 7 pixels a character, lines 16 high; the first
// paragraph's text starts at y 8.
class BoxTest : public ::testing::Test {
protected:
    BoxTest() {
        holder.resize(300, 400);
        box = new TAEHbox(&holder);
        box->SetPage(&page);
        box->SetBoxFrameSet(&frameSet);
        box->setGeometry(0, 0, 300, 400);
    }

    void load(const QByteArray& stored) {
        // The paragraphs go in before the window is shown; running the events afterwards handles
        // the showing and activation before a test sends input.
        box->SetParagraphs(ReadText(stored, context));
        holder.show();
        holder.activateWindow();
        QCoreApplication::processEvents();
    }

    // The second press of a double click and its release; the release acts on it.
    void doubleClick(const QPoint& point) {
        // The first press and release are left out on purpose: on a link in a read-only box they
        // would queue a request of their own, and the tests expect exactly one.
        QMouseEvent press(QEvent::MouseButtonDblClick, point, box->mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(box, &press);
        QTest::mouseRelease(box, Qt::LeftButton, {}, point);
    }

    // The middle of a character's box. Painting corrects the stored widths to the drawn
    // font's, so places are taken from the layout rather than from the fixed metrics.
    QPoint at(int paragraph, int ch) const {
        // The middle stays inside the character even if its width changes a little, which an edge
        // would not.
        const TAEHposition pos = box->Layout().PositionOf(paragraph, ch);
        return {(pos.left + pos.right) / 2, pos.top + pos.height / 2};
    }

    // Reads the link value from the loaded paragraph, so the tests register links under the same
    // value the box will look up, however the number in the markup was read.
    qint32 linkOf(int paragraph, int ch) const { return box->Paragraphs()[paragraph]->linkAt(ch); }

    // Members are destroyed in reverse order: the holder goes first and deletes its child box, so
    // the page, frame set and context are still there while the box is being destroyed.
    FakeMarkupContext context;
    FakePage page;
    RecordingFrameSet frameSet;
    QWidget holder;
    TAEHbox* box;
};

// "see this and that.": "this" is characters 4..7, "and" 9..11, "that" 13..16.
const QByteArray LinkText = "<Z S0 >see <$02000003>this<%> and <$02000004>that<%>.";

TEST_F(BoxTest, HoveringALinkShowsTheHandAndItsDescription) {
    load(LinkText);
    box->SetReadOnly(true);
    // The fields are kind, description and target; the target stays empty because only a kind-1
    // link carries an address.
    page.links[linkOf(0, 4)] = {3, "first link", {}};
    page.links[linkOf(0, 13)] = {3, "second link", {}};

    QTest::mouseMove(box, at(0, 4));
    EXPECT_EQ(box->CurrentCursor(), BoxCursor::Link);
    EXPECT_EQ(box->Hint(), "first link");
    // The mouse goes from one link to the other with no stop between them, so the hint has to
    // change with the link and not just on entering or leaving one.
    QTest::mouseMove(box, at(0, 13));
    EXPECT_EQ(box->Hint(), "second link");
    QTest::mouseMove(box, at(0, 10));
    EXPECT_EQ(box->Hint(), "");
    EXPECT_EQ(box->CurrentCursor(), BoxCursor::Default);

    // The same two places now give the editing cursors: EditLink over the link and Text beside it,
    // in place of Link and Default.
    box->SetReadOnly(false);
    QTest::mouseMove(box, at(0, 4));
    EXPECT_EQ(box->CurrentCursor(), BoxCursor::EditLink);
    QTest::mouseMove(box, at(0, 10));
    EXPECT_EQ(box->CurrentCursor(), BoxCursor::Text);
}

TEST_F(BoxTest, ALinkIsFollowedOnlyAfterTheRelease) {
    load(LinkText);
    box->SetReadOnly(true);
    page.links[linkOf(0, 4)] = {3, "first", {}};

    QTest::mousePress(box, Qt::LeftButton, {}, at(0, 4));
    EXPECT_TRUE(frameSet.followed.empty());
    QTest::mouseRelease(box, Qt::LeftButton, {}, at(0, 4));
    ASSERT_EQ(frameSet.followed.size(), 1u);
    // The request has to name this box, the page's generation at the click (7 in the fake page)
    // and the link; the generation is what lets a later check notice a replaced page.
    EXPECT_EQ(frameSet.followed[0], (FollowLinkRequest{box->Id(), 7, linkOf(0, 4)}));

    // A click beside the links follows nothing; a link that resolves to nothing neither.
    QTest::mouseClick(box, Qt::LeftButton, {}, at(0, 10));
    QTest::mouseClick(box, Qt::LeftButton, {}, at(0, 13));
    EXPECT_EQ(frameSet.followed.size(), 1u);
}

TEST_F(BoxTest, DraggingOverALinkSelectsInsteadOfFollowing) {
    load(LinkText);
    QTest::mousePress(box, Qt::LeftButton, {}, at(0, 0));
    QTest::mouseMove(box, at(0, 5));
    QTest::mouseRelease(box, Qt::LeftButton, {}, at(0, 5));
    EXPECT_TRUE(frameSet.followed.empty());
    EXPECT_TRUE(box->HasSelection());
    // The middle of a character counts as the place before it, so pressing on 0 and releasing on 5
    // selects characters 0 to 4.
    EXPECT_EQ(box->SelectedText(), "see t");
}

// The first double click lands on plain text and selects a word, the second on a registered link
// in a read-only box and follows it.
TEST_F(BoxTest, DoubleClickSelectsTheWordOrFollowsALink) {
    load(LinkText);
    page.links[linkOf(0, 13)] = {3, "second", {}};
    doubleClick(at(0, 10));  // in "and"
    EXPECT_EQ(box->SelectedText(), "and");
    EXPECT_TRUE(frameSet.followed.empty());

    box->SetReadOnly(true);
    doubleClick(at(0, 13));
    ASSERT_EQ(frameSet.followed.size(), 1u);
    EXPECT_EQ(frameSet.followed[0].link, linkOf(0, 13));
}

TEST_F(BoxTest, KeysMoveAndSelect) {
    // Bytes 0x93 and 0x94 are curly quotes in Windows-1252. The first paragraph has 15 characters:
    // the quotes at 4 and 8, "two" at 5 to 7 and "three" at 10 to 14.
    load("<Z S0 >one \x93two\x94 three<Z S0 >next");
    box->setFocus();
    struct Step {
        int key;
        Qt::KeyboardModifiers modifiers;
        // Compared only when the step leaves no selection; a row that selects is checked through
        // its text.
        int paragraph, ch;
        QString selected;
    };
    // The steps share one box, so each starts where the one before ended and their order matters.
    // Backspace at 1:0 only moves the caret to 0:15: the second paragraph is still there for the
    // last rows, where Ctrl+End reaches 1:4.
    const Step steps[] = {
        {Qt::Key_Right, Qt::ControlModifier, 0, 4, ""},
        {Qt::Key_Right, Qt::ControlModifier, 0, 5, ""},  // the opening quote is a word of its own
        {Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier, 0, 8, "two"},
        {Qt::Key_Right, Qt::ShiftModifier, 0, 9, QString::fromUtf8("two\u201d")},
        {Qt::Key_Left, Qt::NoModifier, 0, 5, ""},  // collapses to the start
        {Qt::Key_End, Qt::ShiftModifier, 0, 15, QString::fromUtf8("two\u201d three")},
        {Qt::Key_Down, Qt::NoModifier, 0, 15, ""},  // collapses to the end
        {Qt::Key_Right, Qt::NoModifier, 1, 0, ""},
        {Qt::Key_Backspace, Qt::NoModifier, 0, 15, ""},
        {Qt::Key_Home, Qt::ControlModifier, 0, 0, ""},
        {Qt::Key_Down, Qt::NoModifier, 1, 0, ""},
        {Qt::Key_End, Qt::ControlModifier, 1, 4, ""},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "key " << s.key << " to " << s.paragraph << ":" << s.ch);
        QTest::keyClick(box, static_cast<Qt::Key>(s.key), s.modifiers);
        // Either branch catches a wrong state: an unwanted selection differs from the empty text,
        // and a missing one fails the check that the row expected none.
        if (box->HasSelection()) {
            EXPECT_EQ(box->SelectedText(), s.selected);
        } else {
            EXPECT_EQ(s.selected, "");
            EXPECT_EQ(box->CaretPosition().paragraphIndex, s.paragraph);
            EXPECT_EQ(box->CaretPosition().charIndex, s.ch);
        }
    }
    EXPECT_TRUE(box->Caret().CaretVisible());
}

TEST_F(BoxTest, ArrowKeysScrollAReadOnlyBox) {
    load("<Z S0 >text");
    box->SetReadOnly(true);
    box->setFocus();
    const TAEHposition before = box->CaretPosition();
    QTest::keyClick(box, Qt::Key_Right);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Down);
    QTest::keyClick(box, Qt::Key_Left);
    QTest::keyClick(box, Qt::Key_Left);
    // Each key scrolls by 10 pixels: one Right and two Lefts give -10 across, two Downs give 20
    // down.
    EXPECT_EQ(page.scroll, QPoint(-10, 20));
    EXPECT_EQ(box->CaretPosition().charIndex, before.charIndex);
    EXPECT_FALSE(box->Caret().CaretVisible());
}

TEST_F(BoxTest, DroppedFiles) {
    load("<Z S0 >text");
    const auto drop = [&](const QString& name) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(name)});
        // The event keeps only a pointer to the data, so both have to live until the direct call
        // below returns.
        QDropEvent event(QPointF(10, 12), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Straight to the box: the application routes drops only during a real drag.
        static_cast<QObject*>(box)->event(&event);
    };
    box->SetReadOnly(true);
    drop("/tmp/x.AEH");
    drop("/tmp/x.txt");
    // In a read-only box the book is opened, while the text file is neither opened nor passed on
    // as a dropped file.
    EXPECT_EQ(frameSet.openedBooks, QStringList{"/tmp/x.AEH"});
    EXPECT_TRUE(frameSet.dropped.isEmpty());

    box->SetReadOnly(false);
    drop("/tmp/x.txt");
    EXPECT_EQ(frameSet.dropped, QStringList{"/tmp/x.txt"});
    EXPECT_EQ(frameSet.dropTarget, box->Id());

    frameSet.wrapper = true;
    drop("/tmp/y.txt");
    // The list still holds x.txt from the editable drop, so a size of 1 means that wrapper mode
    // added nothing.
    EXPECT_EQ(frameSet.dropped.size(), 1);
}

TEST_F(BoxTest, CopyPutsTheSelectedTextOnTheClipboard) {
    load("<Z S0 >caf\xe9 one<Z S0 >two three");
    // The end is exclusive: from 0:2 to 1:3 takes everything after "ca" in the first paragraph and
    // "two" from the second. The paragraph break is copied as a carriage return and line feed.
    box->UpdateSelection(0, 2, 1, 3);
    box->CopyToClipboard();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromUtf8("f\u00e9 one\r\ntwo"));
    EXPECT_GE(frameSet.selectionReports, 1);
}

TEST_F(BoxTest, BoundsFollowTheTextAndThePage) {
    load("<Z S0 >abcdefghijklmnopqrstuvwxyz<Z S0 >short");
    page.clientWidth = 100;
    // The height asked for, 10, is less than the text needs, so the box grows to 40; the later
    // call asks for 300, which is more than the text, and gets it.
    box->SetBoxBounds(0, 0, 100, 10);
    // The long word overflows the 100 pixels; two paragraphs of 16 from y 8.
    const int wide = box->Layout().At(0).lines[0].usedWidth;
    ASSERT_GT(wide, 100);
    EXPECT_EQ(box->width(), wide);
    EXPECT_EQ(box->height(), 8 + 16 + 16);
    EXPECT_EQ(page.ranges, QSize(wide, 40));
    box->SetBoxBounds(0, 0, 100, 300);
    EXPECT_EQ(box->height(), 300);
    // A direct resize does not widen the box to its text, but the width never falls below 20.
    box->resize(5, 50);
    EXPECT_EQ(box->width(), 20);
}

// A book without link, style or picture objects to copy or add.
class NoObjects : public FormattedTextObjects {
public:
    // Each call here declines or returns an empty result, so the copy and paste below have to
    // manage with text and style marks alone.
    bool serializeLink(qint32, qint32&, engine::SerializedObject&) override { return false; }
    bool serializeShared(qint32, engine::SerializedObject&) override { return false; }
    bool serializeControl(int, int, qint32&, engine::SerializedObject&) override { return false; }
    std::vector<qint32> references(qint32, const engine::SerializedObject&, bool) override { return {}; }
    std::optional<qint32> addLink(qint32, const engine::SerializedObject&) override { return std::nullopt; }
    std::optional<qint32> addShared(qint32, const engine::SerializedObject&) override { return std::nullopt; }
    std::optional<int> addControl(qint32, const engine::SerializedObject&, const PasteTranslation&) override {
        return std::nullopt;
    }
};

TEST_F(BoxTest, CopyAndPasteFormattedText) {
    NoObjects objects;
    const QString objectsFormat = QString::fromLatin1(ObjectsFormat);
    load("<Z S0 >one <Y y1 >bold<Y > two");
    box->UpdateSelection(0, 4, 0, 8);
    box->CopyToClipboard();
    EXPECT_FALSE(Clipboard().HasFormat(objectsFormat));  // no book: plain text only
    EXPECT_EQ(Clipboard().Text(), "bold");

    // With a book set a formatted copy becomes possible, so in the next copy only wrapper mode can
    // be what holds it back.
    box->SetBook(&context, &objects);
    frameSet.wrapper = true;
    box->CopyToClipboard();
    EXPECT_FALSE(Clipboard().HasFormat(objectsFormat));
    frameSet.wrapper = false;
    box->CopyToClipboard();
    EXPECT_TRUE(Clipboard().HasFormat(objectsFormat));
    EXPECT_EQ(Clipboard().Text(), "bold");

    // Pasting into the middle of a word splits its paragraph around the pasted one.
    TAEHbox target(&holder);
    target.SetPage(&page);
    target.SetBoxFrameSet(&frameSet);
    target.setGeometry(0, 100, 300, 200);
    target.SetParagraphs(ReadText("<Z S0 >abcdef", context));
    target.SetBook(&context, &objects);
    // Equal ends make an empty selection, a caret between "abc" and "def", so the paste replaces
    // nothing.
    target.UpdateSelection(0, 3, 0, 3);
    ASSERT_TRUE(target.PasteFromClipboard());
    EXPECT_EQ(WriteTextToBytes(target.Paragraphs()), "<Z S0 >abc<Z S0 ><Y y1 >bold<Z S0 >def");
    EXPECT_EQ(target.Layout().Count(), 3);
    // A paragraph's bottom is its last pixel row, so the next one starts one below it without a
    // gap.
    EXPECT_EQ(target.Layout().At(1).top, target.Layout().At(0).bottom + 1);
    // The selection afterwards spans the pasted paragraph and the breaks on both sides, from
    // behind "abc" to before "def".
    EXPECT_EQ(target.GetSelStart(), std::make_pair(0, 3));
    EXPECT_EQ(target.GetSelEnd(), std::make_pair(2, 0));

    target.SetReadOnly(true);  // shown books are read-only: nothing is pasted
    EXPECT_FALSE(target.PasteFromClipboard());
    EXPECT_EQ(target.Paragraphs().size(), 3u);
}

TEST_F(BoxTest, AFocusedBoxCanBeDestroyed) {
    load("<Z S0 >text");
    auto* other = new TAEHbox(&holder);
    other->show();
    other->setFocus();
    QCoreApplication::processEvents();
    // The deletion tests something only if the box really has the focus, so the test stops here
    // otherwise.
    ASSERT_EQ(QApplication::focusWidget(), other);
    delete other;  // the focus leaves while the box is being destroyed
    EXPECT_NE(QApplication::focusWidget(), other);
}

TEST_F(BoxTest, LinkedTextsAreShownButNotSaved) {
    // The arguments are main, leading and trailing text, but the box shows the leading text first:
    // paragraph 0 is leading, 1 and 2 are main and 3 is trailing. The caret starts in the first
    // main paragraph.
    box->LoadText(context, "<Z S0 >main one<Z S0 >main two", "<Z S0 >before", "<Z S0 >after");
    ASSERT_EQ(box->Paragraphs().size(), 4u);
    EXPECT_EQ(box->LeadingCount(), 1);
    EXPECT_EQ(box->TrailingCount(), 1);
    EXPECT_EQ(box->Paragraphs()[0]->origin, LeadingText);
    EXPECT_EQ(box->Paragraphs()[3]->origin, TrailingText);
    EXPECT_EQ(box->CaretPosition().paragraphIndex, 1);
    // The 30 bytes are two paragraphs of 7 bytes of markup and 8 of text; the zero byte that ends
    // a stored text is added to them.
    EXPECT_EQ(box->SaveText(), QByteArray("<Z S0 >main one<Z S0 >main two", 30) + '\0');
    // The main text's end is the end of its last paragraph, not of the trailing text.
    box->SelectAll();
    EXPECT_EQ(box->GetSelEnd(), std::make_pair(2, 8));
    const TAEHposition before = box->Layout().PositionOf(0, 1);
    // A point inside the leading paragraph's text gives no valid position.
    EXPECT_FALSE(box->PositionAt(before.left + 1, before.top + 1, false).valid());
}

TEST_F(BoxTest, SelectionStateMovesToACopyOfThePage) {
    load("<Z S0 >one two<Z S0 >three");
    box->UpdateSelection(0, 4, 1, 2);
    // The state names places by paragraph and character, so it can be applied to another box with
    // the same text. The boxes below have neither page nor frame set.
    const TAEHbox::SelectionState state = box->SaveSelectionState();
    TAEHbox copy;
    copy.resize(300, 200);
    copy.SetParagraphs(ReadText("<Z S0 >one two<Z S0 >three", context));
    copy.RestoreSelectionState(state);
    EXPECT_EQ(copy.SelectedText(), "two\r\nth");
    TAEHbox shorter;  // a state naming paragraphs the box lacks restores no selection
    shorter.resize(300, 200);
    shorter.SetParagraphs(ReadText("<Z S0 >one", context));
    shorter.RestoreSelectionState(state);
    EXPECT_FALSE(shorter.HasSelection());
}

TEST(FollowLinkQueueTest, RequestsRunLaterAndOnlyForTheCurrentPage) {
    quint32 generation = 1;
    std::vector<qint32> followed;
    // Both functions capture by reference, so the generation is compared as it stands when the
    // request runs, not as it was when posted.
    FollowLinkQueue queue([&](const FollowLinkRequest& r) { return r.pageGeneration == generation; },
                          [&](const FollowLinkRequest& r) { followed.push_back(r.link); });
    queue.Post({1, 1, 10});
    EXPECT_TRUE(followed.empty());
    // The zero-delay timer started by Post fires here; before this call nothing may have been
    // followed.
    QCoreApplication::processEvents();
    EXPECT_EQ(followed, std::vector<qint32>{10});

    queue.Post({1, 1, 11});
    generation = 2;  // the page changed before the request ran
    QCoreApplication::processEvents();
    // Request 11 carries generation 1 while the page is at 2, so it is dropped and the list is
    // unchanged.
    EXPECT_EQ(followed, std::vector<qint32>{10});
}

class FakeObjectHost : public BoxObjectHost {
public:
    // All objects share this one widget, which is enough where a test places a single object or
    // looks only at pictures.
    QWidget* ControlOf(MarkupObject&) override { return &control; }
    int VerticalAlignmentOf(const MarkupObject&) const override { return AlignMiddle; }
    QWidget control;
};

TEST_F(BoxTest, ObjectControlsArePlacedWhenLayoutEnds) {
    FakeObjectHost host;
    host.control.resize(40, 30);
    // The host has to be known before load(), because the layout made there is what places the
    // control.
    box->SetObjectHost(&host);
    context.addObject(3, 40, 30);
    load("<Z S0 >ab <$FF000003>c");
    // Middle alignment: ascent 15; the line's ascent is 15, so the object's top is the
    // line's top.
    EXPECT_EQ(host.control.parentWidget(), box);
    // The three characters of "ab " at 7 pixels each put the object at x 21; y 8 is the top of the
    // first line.
    EXPECT_EQ(host.control.pos(), QPoint(21, 8));
    EXPECT_TRUE(host.control.isVisible());
    page.clientWidth = 20;  // narrower: the object goes to a line of its own
    // The object is 40 pixels wide and no longer fits beside the text in 20, so it starts a line
    // at x 0.
    box->resize(20, 400);
    EXPECT_EQ(host.control.pos().x(), 0);
    // The control is a member of the host, so it is taken out of the box's children, which the box
    // would delete.
    host.control.setParent(nullptr);
}

TEST_F(BoxTest, CopyAcrossAnImageAlsoPutsItsPicture) {
    class PictureHost : public FakeObjectHost {
    public:
        // Only object 3 has a picture; object 2 returns a null image, which lets the test tell
        // apart a selection with an object and one with a picture.
        QImage PictureOf(MarkupObject& object) override { return object.controlIndex() == 3 ? picture : QImage(); }
        QImage picture;
    } host;
    host.picture = QImage(4, 3, QImage::Format_RGB32);
    host.picture.fill(Qt::red);
    box->SetObjectHost(&host);
    context.addObject(2, 10, 10);
    context.addObject(3, 10, 10);
    // Each object takes one character place: "a" is 0, the objects are 1 and 3, "b" is 2 and "c"
    // is 4.
    load("<Z S0 >a<$FF000002>b<$FF000003>c");
    box->UpdateSelection(0, 2, 0, 5);  // "b", the second object and "c"
    box->CopyToClipboard();
    const QImage copied = QGuiApplication::clipboard()->image();
    // The picture is copied in its own size of 4 by 3, not in the 10 by 10 the object takes in the
    // text.
    EXPECT_EQ(copied.size(), QSize(4, 3));
    EXPECT_EQ(copied.pixelColor(0, 0), QColor(Qt::red));

    box->UpdateSelection(0, 0, 0, 2);  // only the first object: no picture
    box->CopyToClipboard();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    frameSet.wrapper = true;  // a wrapper's copy carries text only
    // This selection includes object 3, so its picture is missing from the clipboard only because
    // of wrapper mode.
    box->UpdateSelection(0, 0, 0, 5);
    box->CopyToClipboard();
    EXPECT_TRUE(QGuiApplication::clipboard()->image().isNull());
    frameSet.wrapper = false;
    host.control.setParent(nullptr);
}

}  // namespace
}  // namespace render
