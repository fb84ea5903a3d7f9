/*
 * Exercises copying a stretch of paragraphs into a byte stream and pasting that stream into other
 * paragraphs, with two fake pages standing for the two ends. Copying asks the source page to
 * serialize its links, shared objects and controls; pasting hands them to the target page, which
 * stores them under ids of its own. The tests then compare the resulting markup and the target's
 * maps, so a mark that kept its source id shows up as a difference. Refused streams must leave
 * both the paragraphs and the page as they were.
 */
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/markup/formatted_text.h"

#include "platform/testsupport/test_env.h"

#include <QBuffer>
#include <gtest/gtest.h>

#include <map>

namespace render {
namespace {

using engine::SerializedObject;

// A page of a book without a book: its styles and controls live in a FakeMarkupContext,
// its link objects and pictures in maps. New links and controls are numbered from the
// given starts, so that a paste shows its translations.
class FakePage : public FormattedTextObjects {
public:
    FakePage(qint32 firstLocal, int firstControl) : nextLocal_(firstLocal), nextControl_(firstControl) {}

    FakeMarkupContext context;
    // Keyed by local id; the pair holds the kind and the serialized object.
    std::map<qint32, std::pair<qint32, SerializedObject>> links;
    // Keyed by the full id with the kind in its top byte, as in 0x05000002 for kind 5.
    std::map<qint32, SerializedObject> pictures;
    std::map<int, std::pair<qint32, SerializedObject>> controls;
    QStringList undo;
    int styleChanges = 0;

    // Keeps a control twice: serialized for copying, and in the context so that ReadText can
    // resolve its mark. The record holds the width at 0, the height at 4 and a picture id at 8, -1
    // meaning none.
    void addControlObject(int index, qint32 kind, int width, int height) {
        SerializedObject o;
        o.kind = static_cast<quint8>(kind);
        o.index = index;
        o.record.setInt32(0, width);
        o.record.setInt32(4, height);
        o.record.setInt32(8, kind == 8 ? 0x05000002 : -1);  // a table's background picture
        controls[index] = {kind, o};
        if (kind == 8) {
            context.addTable(index, 2, 1, width, height);
        } else {
            context.addObject(index, width, height);
        }
    }

    // An unknown id answers false and leaves both outputs untouched.
    bool serializeLink(qint32 localId, qint32& kind, SerializedObject& object) override {
        const auto it = links.find(localId);
        if (it == links.end()) return false;
        kind = it->second.first;
        object = it->second.second;
        return true;
    }
    bool serializeShared(qint32 id, SerializedObject& object) override {
        // A style object's id has 17 in its top byte and the style's index in the other three:
        // 0x11000002 is style 2. The cast keeps the shift free of sign bits when the top bit is
        // set.
        if ((static_cast<quint32>(id) >> 24) == 17) {
            const StyleObject* style = context.styleObject(id & 0xFFFFFF);
            if (!style) return false;
            object.kind = 17;
            object.index = style->index;
            object.record.fill(0);
            style->toRecord(object.record);
            return true;
        }
        const auto it = pictures.find(id);
        if (it == pictures.end()) return false;
        object = it->second;
        return true;
    }
    bool serializeControl(int index, int, qint32& kind, SerializedObject& object) override {
        const auto it = controls.find(index);
        if (it == controls.end()) return false;
        kind = it->second.first;
        object = it->second.second;
        return true;
    }
    // Only a table names another object, and only when full is set; that is how its background
    // picture gets into the stream.
    std::vector<qint32> references(qint32 kind, const SerializedObject& object, bool full) override {
        const qint32 picture = object.record.int32At(8);
        return kind == 8 && full && picture != -1 ? std::vector<qint32>{picture} : std::vector<qint32>{};
    }
    std::optional<qint32> addLink(qint32 kind, const SerializedObject& object) override {
        links[nextLocal_] = {kind, object};
        return nextLocal_++;
    }
    std::optional<qint32> addShared(qint32 kind, const SerializedObject& object) override {
        if (kind == 17) {
            // An equal style object is used again.
            for (int i = 0; context.styleObject(i); ++i) {
                // The record is read under the candidate's own index, so that a different index
                // alone cannot make equal styles compare unequal.
                if (StyleObject::fromRecord(i, object.record) == *context.styleObject(i)) return 0x11000000 | i;
            }
            // The first free index is taken, so indices stay without gaps, which the search above
            // relies on because it stops at the first missing one.
            int index = 0;
            while (context.styleObject(index)) ++index;
            context.addStyle(StyleObject::fromRecord(index, object.record));
            return 0x11000000 | index;
        }
        // The fixed low part gives picture 0x05000002 the new id 0x05000007, so translated and
        // untranslated references can be told apart.
        const qint32 id = (kind << 24) | 7;
        pictures[id] = object;
        return id;
    }
    std::optional<int> addControl(qint32 kind, const SerializedObject& object,
                                  const PasteTranslation& translation) override {
        SerializedObject copy = object;
        // The picture must already have been added, or the translation has no new id for it.
        copy.record.setInt32(8, PasteTranslation::translate(translation.ids, object.record.int32At(8)));
        const int index = nextControl_++;
        addControlObject(index, kind, object.record.int32At(0), object.record.int32At(4));
        // Has to follow addControlObject, which writes 0x05000002 at offset 8 of a table's record;
        // storing the copy last keeps the translated id.
        controls[index].second = copy;
        return index;
    }
    void makeUndoRecord(const QString& caption) override { undo << caption; }
    void stylesChanged() override { ++styleChanges; }

private:
    qint32 nextLocal_;
    int nextControl_;
};

class FormattedTextTest : public ::testing::Test {
protected:
    // The target's numbers start apart from the ids used in the source, so a mark copied without
    // translation cannot match by chance.
    FormattedTextTest() : source(0x6F000001, 3), target(0x6F000004, 10) {
        StyleObject heading;
        heading.index = 2;
        heading.fontName = "Arial";
        heading.fontSize = 16;
        source.context.addStyle(heading);
        SerializedObject link;
        link.kind = 1;
        source.links[0x6F000001] = {1, link};
        SerializedObject picture;
        picture.kind = 5;
        picture.index = 2;
        picture.content = "GIF89a";
        source.pictures[0x05000002] = picture;
        source.addControlObject(3, 16, 40, 30);
        source.addControlObject(5, 8, 100, 40);
        // Read last, since its marks refer to the style and controls registered above. Each object
        // counts as one character, so "link" starts at character 6 of the first paragraph.
        page = ReadText(
            "<Z S2 A2 >intro <$6F000001>link<%> pic <$FF000003> tab <$FF000005><Z S1 >c1<T><Z S1 >c<Y y1 >2<T> "
            "end<Z S0 >second line",
            source.context);
    }

    QByteArray copy(TextPosition start, TextPosition end, int mode = 0) {
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        EXPECT_TRUE(WriteFormattedText(buffer, CopyToFormattedText(page, start, end, mode, source)));
        return buffer.data();
    }

    // The bytes are taken by value because QBuffer needs an array it may point to and change; this
    // lets constant streams be passed.
    PasteResult paste(QByteArray bytes, ParagraphList& into, TextPosition caret) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return PasteFormattedText(buffer, into, caret, "Paste", false, target, target.context);
    }

    FakePage source;
    FakePage target;
    ParagraphList page;
};

TEST_F(FormattedTextTest, ASelectionWithLinkPictureAndTablePastesIntoAnEmptyPage) {
    const QByteArray stream = copy({0, 6}, {1, 6});
    ParagraphList into = ReadText("<Z S0 >", target.context);
    const PasteResult r = paste(stream, into, {0, 0});
    ASSERT_EQ(r.status, FormattedTextStatus::Ok);
    // The empty caret paragraph stays at index 0, the pasted ones become 1 and 2, and what
    // followed the caret ends up as the last, empty paragraph.
    EXPECT_EQ(r.firstParagraph, 1);
    EXPECT_EQ(r.paragraphCount, 2);
    // The empty caret paragraph takes the pasted style; the link, the picture and the
    // table were made anew and their marks follow them; the table's cells came along, and
    // so did its background picture and the style object. The copy started inside a
    // paragraph, so it opens with the font in force there (here the paragraph's own).
    EXPECT_EQ(WriteTextToBytes(into).toStdString(),
              "<Z S2 >"
              "<Z S2 A2 ><Y ><$6F000004>link<%> pic <$FF00000A> tab <$FF00000B><Z S1 >c1<T><Z S1 >c<Y y1 >2<T> end"
              "<Z S0 >second"
              "<Z S0 >");
    EXPECT_EQ(target.undo, QStringList{"Paste"});
    EXPECT_EQ(target.styleChanges, 1);
    ASSERT_TRUE(target.context.styleObject(2));
    EXPECT_EQ(target.context.styleObject(2)->fontName, "Arial");
    ASSERT_EQ(target.pictures.count(0x05000007), 1u);
    EXPECT_EQ(target.pictures[0x05000007].content, "GIF89a");
    // Controls are numbered from 10 in text order, so the picture control became 10 (0x0A in its
    // mark) and the table 11 (0x0B).
    EXPECT_EQ(target.controls[11].second.record.int32At(8), 0x05000007);
    EXPECT_EQ(target.links.count(0x6F000004), 1u);
}

TEST_F(FormattedTextTest, PastingInsideAParagraphSplitsItAtTheCaret) {
    const QByteArray stream = copy({1, 0}, {1, 6});  // "second", one paragraph
    ParagraphList into = ReadText("<Z S0 >ab<Y s20 >cd", target.context);
    ASSERT_EQ(paste(stream, into, {0, 3}).status, FormattedTextStatus::Ok);
    // The caret stands between "c" and "d". The split-off "d" must restate s20, or it would fall
    // back to its paragraph's own font.
    EXPECT_EQ(WriteTextToBytes(into), "<Z S0 >ab<Y s20 >c<Z S0 >second<Z S0 ><Y s20 >d");
}

TEST_F(FormattedTextTest, AStreamThatCannotBePastedChangesNothing) {
    testsupport::ScriptedDialogs dialogs;
    dialogs.expect(platform::dialogs::Kind::Information)
        .expect(platform::dialogs::Kind::Information)
        .expect(platform::dialogs::Kind::Error);
    const QByteArray good = copy({0, 0}, {1, 6});
    QByteArray otherVersion = good;
    otherVersion[0] = 2;
    QByteArray unknownKind = copy({1, 0}, {1, 3});  // no links, then one style object
    // Guards the offset patched next: if the stream's layout moves, the test stops here instead of
    // damaging some other field. The kind is stored low byte first, so changing one byte turns 17
    // into 9.
    ASSERT_EQ(unknownKind.mid(12, 4), QByteArray("\x11\0\0\0", 4));
    unknownKind[12] = 9;
    // The stream short of a single byte is the strictest case: a paste that changed the page
    // before reading to the end would be caught by it.
    const QByteArray cases[] = {otherVersion, good.left(good.size() - 40), good.left(good.size() - 1), unknownKind};
    const FormattedTextStatus expected[] = {FormattedTextStatus::OtherVersion, FormattedTextStatus::Damaged,
                                            FormattedTextStatus::Damaged, FormattedTextStatus::UnknownKind};
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Fresh paragraphs for each case, with the caret between "x" and "y", so even a bare split
        // would show as a second opener.
        ParagraphList into = ReadText("<Z S0 >xy", target.context);
        const PasteResult r = paste(cases[i], into, {0, 1});
        EXPECT_EQ(r.status, expected[i]) << i;
        EXPECT_EQ(WriteTextToBytes(into), "<Z S0 >xy") << i;
    }
    // The target is shared by all four cases, so these checks cover every refused paste at once.
    EXPECT_TRUE(target.undo.isEmpty());
    EXPECT_TRUE(target.links.empty());
    EXPECT_TRUE(target.controls.empty());
}

}  // namespace
}  // namespace render
