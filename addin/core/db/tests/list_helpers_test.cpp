/*
 * Checks the list helpers in two groups. The FillList tests run on each database backend against
 * three freshly inserted contacts, while the removal and selection tests need only a list widget
 * filled by hand.
 */
#include "addin/core/db/testing/database_fixture.h"

#include <QListWidget>
#include <gtest/gtest.h>

namespace duruduz {
namespace {

class FillListTest : public testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function only, so without this test the
        // inserts would run on a connection that was never opened.
        if (IsSkipped()) {
            return;
        }
        // Inserted out of alphabetical order and in mixed case, so that the sorted result must
        // come from the query.
        for (const char* name : {"Bakker", "akkerman", "Zwart"}) {
            InsertAndNumber(connection(),
                            QStringLiteral("Insert into Contacts (Fullname,User_Id) Values('%1',7)").arg(name),
                            "Contacts", "Contact_Id");
        }
    }
    qint32 idOf(const QString& name) {
        // The name goes into the literal unquoted, so it must not contain an apostrophe.
        return connection()
            .execute("Select Contact_Id from Contacts where Fullname = '" + name + "'")["Contact_Id"]
            .toInt();
    }
    QListWidget list_;
};

TEST_P(FillListTest, FillsInQueryOrderAndSelectsTheGivenId) {
    // An item left from before shows that filling replaces the contents: the count must be 3, not
    // 4.
    list_.addItem("stale");
    const int n = FillList(
        connection(), "Select Contact_Id, Fullname from Contacts where User_Id  =7 and not deleted order by fullname ",
        &list_, "Fullname", "Contact_Id", idOf("Bakker"));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(list_.item(0)->text(), "akkerman");  // order ignores case
    EXPECT_EQ(list_.item(1)->text(), "Bakker");
    EXPECT_EQ(list_.item(2)->text(), "Zwart");
    EXPECT_EQ(ListItemData(&list_, 2), idOf("Zwart"));
    EXPECT_EQ(list_.currentRow(), 1);
}

TEST_P(FillListTest, EmptyResultOrUnknownIdSelectsNothing) {
    // No contact has user id 8, so this covers the empty result; the next call finds all three
    // rows but no id 9999 to select.
    EXPECT_EQ(FillList(connection(), "Select * from Contacts where User_Id = 8", &list_, "Fullname", "Contact_Id", 0),
              0);
    EXPECT_EQ(list_.count(), 0);
    EXPECT_EQ(list_.currentRow(), -1);
    EXPECT_EQ(
        FillList(connection(), "Select * from Contacts where User_Id = 7", &list_, "Fullname", "Contact_Id", 9999), 3);
    EXPECT_EQ(list_.currentRow(), -1);
    EXPECT_TRUE(list_.selectedItems().isEmpty());
}

TEST_P(FillListTest, ABadQueryOrColumnRaisesAndCrashesNothing) {
    EXPECT_THROW(FillList(connection(), "Select * from Nowhere", &list_, "Fullname", "Contact_Id", 0),
                 platform::ado::Error);
    // The column error depends on the rows from SetUp, because FillList does not look up columns
    // when the result is empty.
    EXPECT_THROW(FillList(connection(), "Select * from Contacts", &list_, "NoColumn", "Contact_Id", 0),
                 platform::ado::Error);
}

INSTANTIATE_TEST_SUITE_P(Backends, FillListTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

TEST(ListHelpersTest, RemoveListItemSelectsTheNeighbour) {
    // Items are named by their starting index, so the expected text shows which one became
    // current. In the first case row 0 is removed and "1" moves up: the row stays 0 but the text
    // changes.
    const struct {
        int count;
        int selected;
        int expectedRow;  // -1: nothing selected
        const char* expectedText;
    } cases[] = {
        {3, 0, 0, "1"},  // first of three: the next one moves up into its place
        {3, 1, 1, "2"},  // middle
        {3, 2, 1, "1"},  // last: the one before it
        {2, 0, -1, ""},  // first of two: nothing
        {2, 1, 0, "0"},  // last of two
        {1, 0, -1, ""},  // the only one: empty list
    };
    for (const auto& c : cases) {
        QListWidget list;
        for (int i = 0; i < c.count; ++i) {
            list.addItem(QString::number(i));
        }
        list.setCurrentRow(c.selected);
        RemoveListItem(&list);
        EXPECT_EQ(list.count(), c.count - 1);
        // The count and the selected row are printed on failure, to tell which case broke.
        EXPECT_EQ(list.currentRow(), c.expectedRow) << c.count << "/" << c.selected;
        if (c.expectedRow >= 0) {
            EXPECT_EQ(list.currentItem()->text().toStdString(), c.expectedText);
        } else {
            EXPECT_TRUE(list.selectedItems().isEmpty());
        }
    }
}

TEST(ListHelpersTest, SelectFirstListItemOnlyWhenNothingIsSelected) {
    QListWidget list;
    // An empty list must be left alone, without a current row.
    SelectFirstListItem(&list, 0);
    EXPECT_EQ(list.currentRow(), -1);
    list.addItems({"a", "b", "c"});
    list.setCurrentRow(-1);
    SelectFirstListItem(&list, 0);
    EXPECT_EQ(list.currentRow(), 0);
    // With row 2 already current, the requested index 0 must be ignored.
    list.setCurrentRow(2);
    SelectFirstListItem(&list, 0);
    EXPECT_EQ(list.currentRow(), 2);
}

}  // namespace
}  // namespace duruduz
