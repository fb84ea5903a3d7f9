// Type-ahead search: which item the typed text selects, and that the list hears it.
#include "addin/core/state/state.h"
#include "addin/office/lookup/fast_lookup.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

using namespace addin;
using namespace addin::office;

TEST(FastLookup, TypedTextSelectsTheFirstItemItBegins) {
    QListWidget list;
    list.addItems({"Zeta offer", "acme letter", "Acme fax", "Brief 2", "Brief 10"});
    struct Case {
        QString typed;
        int row;
    };
    const std::vector<Case> cases = {
        {"a", 1},          {"ACME F", 2},  // case ignored; the first that begins with it
        {"acme ", -1},                      // the last character must be a letter
        {"  brie", 3},                      // the typed text is trimmed for the comparison
        {"brief 1", -1},   {"x", -1},       {"", -1},
        {"zeta offer and more", -1},        // longer than every item
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FastLookupMatch(list, c.typed), c.row) << c.typed.toStdString();
    }
}

TEST(FastLookup, TypingMovesTheSelectionAndEnterLeavesIt) {
    resetState();
    QListWidget list;
    list.addItems({"Offer", "Letter", "Leaflet"});
    list.setCurrentRow(0);
    QSignalSpy clicks(&list, &QListWidget::currentRowChanged);
    frmFastLookup window;
    window.strLookupStart = "l";
    window.objLookupList = &list;
    window.show();  // the first letter already searches
    QApplication::processEvents();
    EXPECT_EQ(list.currentRow(), 1);
    EXPECT_EQ(clicks.count(), 1);
    QTest::keyClicks(window.txt_Lookup, "ea");
    EXPECT_EQ(list.currentRow(), 2);
    QTest::keyClicks(window.txt_Lookup, "7");  // not a letter: the selection stays
    EXPECT_EQ(list.currentRow(), 2);
    EXPECT_EQ(window.txt_Lookup->cursorPosition(), 4);
    window.txt_Lookup->clear();  // an empty box leaves it too
    EXPECT_EQ(list.currentRow(), 2);
    QTest::keyClick(window.txt_Lookup, Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(list.currentRow(), 2);
}
