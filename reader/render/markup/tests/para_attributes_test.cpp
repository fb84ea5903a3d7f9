/*
 * Drives the paragraph and text attribute classes through fake edit targets that keep their
 * paragraphs in memory and record what is asked of them. The paragraph tests read three marked-up
 * paragraphs, select them all and compare pixels, undo captions and layout counts after the
 * setters have run. The text tests place a caret and a selection by hand, then look up fonts, or
 * copy the selection through a byte buffer and paste it back. Where the whole outcome matters, the
 * paragraphs are written back to markup and compared as one string.
 */
#include "platform/sysinfo/sysinfo.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/para_attributes.h"
#include "reader/render/markup/text_attributes.h"

#include <QBuffer>

#include <gtest/gtest.h>

namespace render {
namespace {

// Holds plain pointers to paragraphs owned elsewhere, so the list that owns them must stay alive
// and unchanged while a test uses the box.
class RecordingBox : public ParagraphEditTarget {
public:
    std::vector<TAEHparag*> selectedParagraphs() override { return selected; }
    TAEHparag* caretParagraph() override { return selected.empty() ? nullptr : selected.front(); }
    void makeUndoRecord(const QString& caption) override { captions << caption; }
    void beginUpdate() override { ++depth; }
    void endUpdate() override { --depth; }
    void relayoutSelection() override {
        // Layout has to come after the closing endUpdate: a call between beginUpdate and endUpdate
        // would find a depth of 1 and fail here, whichever setter made it.
        EXPECT_EQ(depth, 0);
        ++layouts;
    }

    std::vector<TAEHparag*> selected;
    QStringList captions;
    int depth = 0;
    int layouts = 0;
};

// The three paragraphs start out different on purpose: the first has only a margin of 40, the
// second is already numbered with a first line hanging 20 back from a margin of 60, and the third
// has neither. One setter call therefore meets all three states.
class ParaAttributesTest : public ::testing::Test {
protected:
    ParaAttributesTest() {
        // The pixel values converted from cm and mm below hold only at this resolution.
        platform::sysinfo::setScreenPixelsPerInch(96);
        paragraphs = ReadText("<Z S0 l40 >a<Z S0 N6 M1 I-20 l60 >b<Z S0 >c", context);
        for (auto& p : paragraphs) {
            box.selected.push_back(p.get());
        }
    }

    FakeMarkupContext context;
    ParagraphList paragraphs;
    // Declared after the paragraphs it points to and before the attributes that are built on it;
    // members are initialized in this order.
    RecordingBox box;
    TAEHParaAttributes attributes{box};
};

TEST_F(ParaAttributesTest, NumberingHangsTheMarkInTheMarginAndBack) {
    attributes.SetNumbering(10);
    EXPECT_EQ(box.captions, QStringList{"Numbering 10"});
    // 10 mm at 96 pixels per inch: 38 pixels (37.8).
    EXPECT_EQ(paragraphs[0]->style.GetFirstIndent(), -38);
    // The margin grows by as much as the first line hangs back, 40 + 38 = 78, so the first line
    // still starts at 78 - 38 = 40.
    EXPECT_EQ(paragraphs[0]->style.GetLeftMargin(), 78);
    // Already numbered: only the kind of numbering changes.
    EXPECT_EQ(paragraphs[1]->style.GetFirstIndent(), -20);
    EXPECT_EQ(paragraphs[1]->style.GetLeftMargin(), 60);
    EXPECT_EQ(paragraphs[1]->style.GetNumbering(), 10);
    EXPECT_EQ(paragraphs[2]->style.GetLeftMargin(), 38);

    // Taking the numbering away gives the hang back to the margin: 78 - 38 = 40, 60 - 20 = 40 and
    // 38 - 38 = 0. The second paragraph does not return to 60, because that margin already
    // included its hang.
    attributes.SetNumbering(0);
    for (const auto& p : paragraphs) {
        EXPECT_EQ(p->style.GetFirstIndent(), 0);
        EXPECT_FALSE(p->style.has(ParaLetter::Numbering));
    }
    EXPECT_EQ(paragraphs[0]->style.GetLeftMargin(), 40);
    EXPECT_EQ(paragraphs[1]->style.GetLeftMargin(), 40);
    // Numbering, indent and a margin of 0 leave no letter in the markup, while M1 stays because
    // removing the numbering does not touch the unit.
    EXPECT_EQ(WriteTextToBytes(paragraphs), "<Z S0 l40 >a<Z S0 M1 l40 >b<Z S0 >c");
    EXPECT_EQ(box.layouts, 2);
}

TEST_F(ParaAttributesTest, EachSetterRecordsItsUndoCaption) {
    attributes.SetAlignment(0);
    attributes.SetAlignment(1);
    attributes.SetAlignment(2);
    attributes.SetAlignment(3);  // no record
    attributes.SetLineHeight(30);
    attributes.SetSpaceAbove(1);
    attributes.SetSpaceBelow(2);
    attributes.SetFirstIndent(-1.5);
    attributes.SetLeftMargin(3);
    attributes.SetRightMargin(4);
    attributes.SetLinkColor(255);
    attributes.SetLinkSize(14);
    attributes.SetLinkStyle(5);
    attributes.SetUnit(2);  // no record, no layout
    EXPECT_EQ(box.captions, (QStringList{"Align to left", "Align to right", "Center", "Line height 30", "Top margin 1",
                                         "Bottom margin 2", "First line indent -1.5", "Left margin 3", "Right margin 4",
                                         "Link color 255", "Link size 14", "Link style5"}));
    // One layout for each of the thirteen setters before SetUnit, against twelve captions:
    // SetAlignment(3) lays out but records nothing.
    EXPECT_EQ(box.layouts, 13);
    EXPECT_EQ(attributes.GetAlignment(), 3);
    EXPECT_EQ(attributes.GetUnit(), 2);
    // Lengths were entered in each paragraph's unit (cm for the first, mm for the second).
    EXPECT_EQ(paragraphs[0]->style.GetLeftMargin(), 113);        // 3 cm
    EXPECT_EQ(paragraphs[1]->style.GetLeftMargin(), 11);         // 3 mm
    // The value comes from the stored pixels of the first paragraph, 113 / 96 = 1.177 inches;
    // SetUnit changes the number shown and not the margin.
    EXPECT_NEAR(attributes.GetLeftMargin(), 2.99 / 2.54, 0.01);  // now shown in inches
}

TEST_F(ParaAttributesTest, FontAtACharacterIsTheNearestRunBefore) {
    ParagraphList ps = ReadText("<Z S0 s20 >ab<Y s9 >c<$02000001>de<%>", context);
    TAEHFontStyle font;
    struct Case {
        int index;
        int size;
        qint32 link;
    };
    // Indexes 0 and 1 are "ab", 2 is "c", and 3 is the "d" inside the link. Index 5 is just past
    // the last character, where the link is already closed, and 99 must answer the same as the
    // end.
    const Case cases[] = {{0, 20, -1}, {1, 20, -1}, {2, 9, -1}, {3, 9, 0x02000001}, {5, 9, -1}, {99, 9, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(FontAtCharacter(*ps[0], c.index, font), c.link) << c.index;
        EXPECT_EQ(font.GetSize(), c.size) << c.index;
    }
}

// A book that holds no objects to copy and refuses new ones.
class NoObjects : public FormattedTextObjects {
public:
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

// Caret and selection are plain fields that a test sets directly. A paste does not move them here;
// only the reported range is noted.
class TextBox : public TextEditTarget {
public:
    std::vector<TAEHparag*> selectedParagraphs() override { return {}; }
    TAEHparag* caretParagraph() override { return nullptr; }
    void makeUndoRecord(const QString&) override {}
    void beginUpdate() override {}
    void endUpdate() override {}
    void relayoutSelection() override {}
    ParagraphList& paragraphs() override { return text; }
    TextPosition caret() override { return caretAt; }
    TextPosition selectionStart() override { return start; }
    TextPosition selectionEnd() override { return end; }
    MarkupContext& markupContext() override { return context; }
    FormattedTextObjects& bookObjects() override { return objects; }
    void pasted(int first, int count) override { pastes.emplace_back(first, count); }

    FakeMarkupContext context;
    NoObjects objects;
    ParagraphList text;
    TextPosition caretAt, start, end;
    std::vector<std::pair<int, int>> pastes;
};

TEST(TextAttributesTest, FontAtTheCaretAndTheSelection) {
    TextBox box;
    box.text = ReadText("<Z S0 s20 >ab<Y s9 >cd<$02000001>ef<%><Z S0 >x", box.context);
    box.caretAt = {0, 3};
    box.start = {0, 2};
    box.end = {1, 1};
    TAEHTextAttributes attributes(box);
    struct Case {
        int which;
        int paragraph;
        int size;
        qint32 link;
    };
    // The caret at 3 looks at "c", "d" and "e", and "e" is the first character of the link. The
    // selection start at 2 looks at "b" and "c", on either side of the size change. The selection
    // end lies in the second paragraph, which has no run style, so both choices there give the
    // paragraph font.
    const Case cases[] = {
        {TAEHTextAttributes::BeforeCaret, 0, 9, -1},         {TAEHTextAttributes::AtCaret, 0, 9, -1},
        {TAEHTextAttributes::AfterCaret, 0, 9, 0x02000001},  {TAEHTextAttributes::BeforeSelectionStart, 0, 20, -1},
        {TAEHTextAttributes::SelectionStart, 0, 9, -1},      {TAEHTextAttributes::SelectionEnd, 1, 12, -1},
        {TAEHTextAttributes::BeforeSelectionEnd, 1, 12, -1},
    };
    for (const Case& c : cases) {
        engine::TMyFont font;
        const auto at = attributes.GetFontAt(font, c.which);
        EXPECT_EQ(at.paragraph, c.paragraph) << c.which;
        EXPECT_EQ(at.link, c.link) << c.which;
        EXPECT_EQ(font.size, c.size) << c.which;
        EXPECT_EQ(font.name, "Times New Roman") << c.which;
    }
}

TEST(TextAttributesTest, CopiedSelectionPastesBackThroughTheBox) {
    TextBox box;
    box.text = ReadText("<Z S0 >one <Y y1 >two<Z S0 >three", box.context);
    // Selects "two" from the first paragraph and "th" from the second, so both ends of the copy
    // are partial paragraphs.
    box.start = {0, 4};
    box.end = {1, 2};
    TAEHTextAttributes attributes(box);
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(attributes.CopyToStream(out, 1));
    out.close();

    attributes.pendingFont = attributes.pendingStyle = true;
    // The caret is at the end of "three", so the tail split off by the paste is an empty
    // paragraph.
    box.caretAt = {1, 5};
    QBuffer in(&bytes);
    in.open(QIODevice::ReadOnly);
    EXPECT_EQ(attributes.PasteFromStream(in, {}, false).status, FormattedTextStatus::Ok);
    EXPECT_FALSE(attributes.pendingFont || attributes.pendingStyle);
    EXPECT_EQ(WriteTextToBytes(box.text), "<Z S0 >one <Y y1 >two<Z S0 >three<Z S0 ><Y y1 >two<Z S0 >th<Z S0 >");
    // The pasted range starts at index 2 and counts two paragraphs; the empty tail after them is
    // not part of it.
    EXPECT_EQ(box.pastes, (std::vector<std::pair<int, int>>{{2, 2}}));

    bytes[0] = 2;  // another version: nothing happens
    QBuffer other(&bytes);
    other.open(QIODevice::ReadOnly);
    EXPECT_EQ(attributes.PasteFromStream(other, {}, false).status, FormattedTextStatus::OtherVersion);
    // Still the five paragraphs and the one report from the first paste.
    EXPECT_EQ(box.text.size(), 5u);
    EXPECT_EQ(box.pastes.size(), 1u);
}

}  // namespace
}  // namespace render
