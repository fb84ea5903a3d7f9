/*
 * Checks the text SqlQuote and SqlDate supply for a statement: doubled apostrophes, numbers as
 * plain digits, and month-first dates.
 */
#include "addin/core/db/database.h"

#include <gtest/gtest.h>

namespace duruduz {
namespace {

TEST(LiteralsTest, SqlQuoteDoublesApostrophesSoTheStoredTextIsWhatWasTyped) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Jansen", "Jansen"}, {"", ""},    {"O'Brien", "O''Brien"},    {"'t Hoen's", "''t Hoen''s"},
        {"''", "''''"},       {"'", "''"}, {"'quoted'", "''quoted''"}, {"'it's'", "''it''s''"},
        {"end'", "end''"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SqlQuote(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
    }
    EXPECT_EQ(SqlQuote(-1), "-1");
    EXPECT_EQ(SqlQuote(1234567), "1234567");
}

TEST(LiteralsTest, SqlDateIsMonthDayYearWithoutTime) {
    // 5 January tells the orders apart: day first would give 05/01/2026. Month and day keep their
    // leading zeros.
    EXPECT_EQ(SqlDate(QDate(2026, 1, 5)), "01/05/2026");
    EXPECT_EQ(SqlDate(QDate(1999, 12, 31)), "12/31/1999");
}

}  // namespace
}  // namespace duruduz
