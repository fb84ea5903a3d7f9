/*
 * Checks how input fields read their stored content, give and take values, and react to clicks,
 * and how buttons reset a form or follow a link. Most tests embed objects in the fixture's text,
 * fill their records, show them as controls and then act on those controls as a user would. The
 * order of embedding matters for the form tests, because form starts divide the text into forms.
 * The list parser is tested alone, without controls.
 */
#include "reader/render/objects/button.h"
#include "reader/render/objects/fields.h"
#include "reader/render/objects/tests/object_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace render::testing {
namespace {

// Each item takes three lines: label, value and mark. In these cases an empty mark, n or N leaves
// the item unselected, while y, X and 1 select it.
TEST(ListItems, MarksAndShortBlocks) {
    struct Case {
        QByteArray block;
        std::vector<bool> selected;
        QStringList values;
    };
    const Case cases[] = {
        {"A\na\ny\nB\nb\nn\nC\nc\nN\nD\nd\n\n", {true, false, false, false}, {"a", "b", "c", "d"}},
        {"A\na\nX\n", {true}, {"a"}},
        {"A\na\n1\nB", {true, false}, {"a", ""}},  // short of three: empty lines
        {"", {}, {}},
    };
    for (const Case& c : cases) {
        // Names the failing block in the test output, since all cases share the same two checks.
        SCOPED_TRACE(c.block.constData());
        const std::vector<ListItem> items = ParseListItems(c.block);
        std::vector<bool> selected;
        QStringList values;
        for (const ListItem& item : items) {
            selected.push_back(item.selected);
            values << item.value;
        }
        EXPECT_EQ(selected, c.selected);
        EXPECT_EQ(values, c.values);
    }
}

// Adds nothing to the shared fixture; it only gives these tests their own suite name.
class FieldsTest : public ObjectTest {};

TEST_F(FieldsTest, FieldsGiveAndTakeTheirValues) {
    engine::TAEHoggetto* password = embed(20, 2);
    password->Record().setByte(L::input::HasDefaultText, 1);
    // The stored text ends in a zero byte, which must not become part of the value: three
    // characters are expected back.
    password->SetContent(QByteArray("abc") + '\0');
    auto* edit = qobject_cast<TMyyEdit*>(show(password));
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->GetValue(), "abc");
    // The password is masked on screen only; GetValue still gives the real text.
    EXPECT_EQ(edit->Editor()->displayText(), "###");
    edit->SetValue("new");
    EXPECT_EQ(edit->GetValue(), "new");

    engine::TAEHoggetto* combo = embed(20, 9);
    for (engine::TAEHoggetto* list : {password, combo}) {
        list->Record().setInt16(L::input::Width, 10);
    }
    // One and Three are both marked as selected, and a combo box can show just one item, so the
    // later one wins. The value comes from the second line of the item and the display value from
    // its first.
    combo->SetContent("One\n1\ny\nTwo\n2\n\nThree\n3\nyes\n");
    TMyyVisual* comboControl = show(combo);
    EXPECT_EQ(comboControl->GetValue(), "3");  // the last selected item
    EXPECT_EQ(comboControl->GetDisplayValue(), "Three");

    engine::TAEHoggetto* single = embed(20, 8);
    // The same control class answers both lists: one selected item gives its value 2, two selected
    // items give an empty string.
    single->SetContent("One\n1\n\nTwo\n2\ny\n");
    EXPECT_EQ(show(single)->GetValue(), "2");
    engine::TAEHoggetto* multiple = embed(20, 8);
    multiple->SetContent("One\n1\ny\nTwo\n2\ny\n");
    EXPECT_EQ(show(multiple)->GetValue(), "");  // several selections give no value

    engine::TAEHoggetto* check = embed(20, 7);
    check->Record().setShortString(L::input::Value, L::input::ValueCapacity, "agreed");
    // An unchecked box gives an empty value even though its record stores one.
    check->Record().setByte(L::input::Checked, 0);
    auto* box = qobject_cast<TMyyCheckedControl*>(show(check));
    ASSERT_TRUE(box);
    EXPECT_EQ(box->size(), QSize(13, 13));
    EXPECT_EQ(box->GetValue(), "");
    // The word checks the box and does not replace the stored value, so GetValue then gives the
    // record's text.
    box->SetValue("Checked");
    EXPECT_EQ(box->GetValue(), "agreed");
    // The box was checked by SetValue above, so one click must leave it unchecked.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, 5));  // a check box toggles
    EXPECT_FALSE(box->Checked());

    engine::TAEHoggetto* radio = embed(20, 6);
    radio->Record().setByte(L::input::Checked, 1);
    auto* radioControl = qobject_cast<TMyyCheckedControl*>(show(radio));
    EXPECT_TRUE(radioControl->Checked());
    QTest::mouseClick(radioControl, Qt::LeftButton, {}, QPoint(5, 5));  // never unchecks itself
    EXPECT_TRUE(radioControl->Checked());
}

// A reset button must reach the fields on both sides of it, but neither the next form nor fields
// that come before its own form start.
TEST_F(FieldsTest, ResetPutsBackOnlyItsOwnForm) {
    // Form 1: edit a, reset button, edit b; form 2: edit c. An edit d before any form.
    engine::TAEHoggetto* d = embed(20, 1);
    // An object of kind 23 starts a form, which runs until the next such object.
    embed(23, 0);
    engine::TAEHoggetto* a = embed(20, 1);
    engine::TAEHoggetto* reset = embed(22, 3);
    engine::TAEHoggetto* b = embed(20, 1);
    embed(23, 0);
    engine::TAEHoggetto* c = embed(20, 1);
    std::vector<TMyyVisual*> edits;
    for (engine::TAEHoggetto* field : {a, b, c, d}) {
        field->Record().setByte(L::input::HasDefaultText, 1);
        field->SetContent(QByteArray("stored"));
        edits.push_back(show(field));
        // Typing over the stored text makes a reset visible: only a field that was reset can read
        // as stored again.
        edits.back()->SetValue("typed");
    }
    auto* button = qobject_cast<TMyyButton*>(show(reset));
    ASSERT_TRUE(button);
    QTest::mouseClick(button->PushButton(), Qt::LeftButton);
    QStringList values;
    for (TMyyVisual* edit : edits) {
        values << edit->GetValue();
    }
    // The values follow the order of the loop, a, b, c, d, and not the order in the text, where d
    // comes first.
    EXPECT_EQ(values, (QStringList{"stored", "stored", "typed", "typed"}));
}

TEST_F(FieldsTest, AResetButtonBeforeAnyFormStartResetsUpToTheFirst) {
    engine::TAEHoggetto* a = embed(20, 1);
    engine::TAEHoggetto* reset = embed(22, 3);
    engine::TAEHoggetto* b = embed(20, 1);
    embed(23, 0);
    engine::TAEHoggetto* c = embed(20, 1);
    // The list includes the button itself but not the form start that ends the range.
    EXPECT_EQ(FormObjectsOf(*text, reset), (std::vector<engine::TAEHoggetto*>{a, reset, b}));
    // A field after the form start belongs to that form alone, and the start is again left out.
    EXPECT_EQ(FormObjectsOf(*text, c), (std::vector<engine::TAEHoggetto*>{c}));
}

TEST_F(FieldsTest, AButtonFollowsItsLink) {
    auto target = set.NewObject(1);
    // The set takes ownership here, so the target is looked up by its index from now on.
    const qint32 index = set.RegisterObject(std::move(target), 1, -1);
    engine::TAEHoggetto* button = embed(22, 1);
    button->Record().setShortString(L::button::Title, L::button::TitleCapacity, "Go");
    button->Record().setInt32(L::button::Picture, -1);
    button->Record().setInt32(L::button::Link, engine::makeObjectId(1, index));
    auto* control = qobject_cast<TMyyButton*>(show(button));
    EXPECT_GE(control->width(), 70);
    QTest::mouseClick(control->PushButton(), Qt::LeftButton);
    // Stops the test if no request was queued, because the next check reads the first one.
    ASSERT_EQ(frameSet.links.size(), 1u);
    EXPECT_EQ(frameSet.links[0].link, set.GetObject(1, index));
    control->SetReadOnly(false);  // editing: no link
    QTest::mouseClick(control->PushButton(), Qt::LeftButton);
    // The count stays at the one request from the first click, so the second click queued nothing.
    EXPECT_EQ(frameSet.links.size(), 1u);
}

}  // namespace
}  // namespace render::testing
