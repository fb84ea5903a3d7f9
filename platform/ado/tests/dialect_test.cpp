/*
 * Runs a table of SQL statements through translateSql for both dialects and compares each result
 * with the expected text, character for character. Both dialects must give the same output, so a
 * rewrite that suits only one of them fails here. Many rows are there to show what must stay
 * unchanged.
 */
#include "platform/ado/dialect.h"

#include <gtest/gtest.h>

namespace platform::ado {
namespace {

struct Case {
    const char* in;
    const char* out;
};

TEST(DialectTest, TranslatesTheOriginalFormsOutsideLiterals) {
    // Dates are read month first: #12/05/2026# is 5 December and becomes '2026-12-05'. Missing
    // seconds become 00, so 14:05 gives 14:05:00. Of the three spaces around the star in "Delete
    // * from" two remain, because only the star and one space go; a star after Select or inside
    // count() stays.
    const Case cases[] = {
        {"Delete * from Menus", "Delete from Menus"},
        {"DELETE * From RelationContactsAndCompanies WHERE x = 1",
         "DELETE From RelationContactsAndCompanies WHERE x = 1"},
        {"Delete  * from Contacts where User_Id = 3", "Delete  from Contacts where User_Id = 3"},
        {"Delete from Contacts", "Delete from Contacts"},
        {"Select * from Contacts", "Select * from Contacts"},
        {"Select count(*) from t where a = 1", "Select count(*) from t where a = 1"},
        {"and datum = #12/05/2026#", "and datum = '2026-12-05'"},
        {"Values(#1/2/2026#,'x')", "Values('2026-01-02','x')"},
        {"when = #12/31/2026 9:05:07#", "when = '2026-12-31 09:05:07'"},
        {"when = #12/31/2026 14:05#", "when = '2026-12-31 14:05:00'"},
        {"Values(#14:33:10#, #9:05#)", "Values('14:33:10', '09:05:00')"},
        {"set Template_Id = [Id] where [template_Name] = 'a'", "set Template_Id = Id where template_Name = 'a'"},
        {"set Deleted = True where Deleted = FALSE", "set Deleted = true where Deleted = false"},
        {"where TrueName = 1 and Falsehood = 2", "where TrueName = 1 and Falsehood = 2"},
        // Nothing changes inside a string literal, doubled apostrophes included.
        {"Values('Delete * from [x] #1/2/2026# True')", "Values('Delete * from [x] #1/2/2026# True')"},
        {"Values('O''Brien [Id]', [Id])", "Values('O''Brien [Id]', Id)"},
        {"'a''' + [b]", "'a''' + b"},
        // Not a date literal: left alone.
        {"where a = '#' and b = #x#", "where a = '#' and b = #x#"},
        // Unterminated forms do not lose text.
        {"where a = 'open", "where a = 'open"},
        {"where [a = 1", "where [a = 1"},
        {"Delete *", "Delete *"},
    };
    for (const auto& c : cases) {
        for (Dialect d : {Dialect::SQLite, Dialect::PostgreSQL}) {
            // The input is printed on failure because it is the only thing that tells which row
            // broke.
            EXPECT_EQ(translateSql(QString::fromUtf8(c.in), d).toStdString(), c.out) << c.in;
        }
    }
}

}  // namespace
}  // namespace platform::ado
