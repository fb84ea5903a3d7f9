/*
 * Checks the text form of the backup tables in both directions: rows written and read back must be
 * equal, older cp1252 lines must still be understood, and malformed lines must be refused. The
 * tests take a layout by table name, build rows or raw bytes, and compare the rows and rejected
 * lines that ReadTableFile gives back. A row is a plain list of values, so the positions used in
 * the checks follow the column order of the layout.
 */
#include "addin/admin/backup/table_file.h"

#include "platform/text/cp1252.h"

#include <gtest/gtest.h>

using namespace duruduz::backup;

namespace {

const TableLayout& table(const char* name) {
    const TableLayout* layout = FindTable(QString::fromLatin1(name));
    EXPECT_NE(layout, nullptr);
    return *layout;
}

Value text(const QString& s) {
    return Value::ofText(s);
}
Value num(qint64 v) {
    return Value::ofInteger(v);
}

// A Mailing_Definition row: Id, Mailing_Id, Template_Id, Mailing_Name, four Booleans,
// EmailSubject, EmailBody (memo), User_Id.
Row mailing(qint64 id, const Value& name, const Value& subject, const Value& body) {
    // Counted from 0, the name sits at 3, the Booleans at 4 to 7, the subject at 8, the memo at 9
    // and User_Id at 10. The checks below index by these positions, so a change of order here has
    // to be followed there.
    return {num(id),
            num(id),
            num(3),
            name,
            Value::ofBoolean(true),
            Value::ofBoolean(false),
            Value::ofBoolean(true),
            Value::ofBoolean(false),
            subject,
            body,
            num(-1)};
}

}  // namespace

TEST(TableFile, HardValuesComeBackExactly) {
    // Eleven characters repeated 300 times make a memo of 3300, with both special characters in
    // every repeat.
    const QString memo3000 = (u"Waarborg\u00BB\u00BC "_qs).repeated(300);
    // The values imitate the format's own syntax: apostrophes, the » separator, the ¼ escape, lone
    // and paired CR and LF, edge blanks and Boolean words. The third row has an empty subject
    // where the fourth has Null.
    const std::vector<Row> rows = {
        mailing(1, text(u"O'Neill"_qs), text(u"'x'"_qs), text(u"line one\r\nline two"_qs)),
        mailing(2, text(u"a\u00BBb"_qs), text(u"\u00BC\u00BC"_qs), text(u"lone\nLF and lone\rCR"_qs)),
        mailing(3, text(u"   "_qs), text(QString()), text(memo3000)),
        mailing(4, Value::null(), Value::null(), Value::null()),
        mailing(5, text(u"Waarborg Onwaar True"_qs), text(u"\u0416\u4E2D \U0001F600 \U00010348"_qs),
                text(u"  leading and trailing  "_qs)),
    };
    const TableLayout& layout = table("Mailing_Definition");
    const QByteArray bytes = WriteTableFile(layout, rows);
    EXPECT_TRUE(bytes.startsWith(kUtf8Marker));
    // The first memo holds a CRLF of its own, so writing it raw would bring this count to 6.
    EXPECT_EQ(bytes.count("\r\n"), 5) << "one line per row, nothing inside a field breaks it";

    const TableFileContent back = ReadTableFile(layout, bytes);
    EXPECT_TRUE(back.marked);
    EXPECT_TRUE(back.rejected.empty());
    // Has to stop the test on a mismatch, because the loop below indexes back.rows by the
    // positions of rows.
    ASSERT_EQ(back.rows.size(), rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r)
        for (std::size_t f = 0; f < rows[r].size(); ++f)
            EXPECT_TRUE(back.rows[r][f] == rows[r][f]) << "row " << r << " field " << f;
    EXPECT_EQ(back.rows[2][9].text.size(), memo3000.size());
}

TEST(TableFile, DatesAndTimesUseOneFixedForm) {
    const TableLayout& layout = table("DocumentHistory");
    const Row row = {num(7),
                     num(7),
                     Value::ofDate(QDate(2026, 12, 9)),
                     Value::ofTime(QTime(14, 5, 9)),
                     text(u"C:\\Docs\\12\\7.Doc"_qs),
                     text(u"Brief"_qs),
                     num(4),
                     num(12),
                     num(3),
                     num(2),
                     Value::ofBoolean(false)};
    const QByteArray line = EncodeLine(layout, row);
    // The line is UTF-8 bytes, so the » between the two fields is C2 BB. Day 9 and minute 5 are
    // padded to two digits and the hour runs to 24.
    EXPECT_TRUE(line.contains("#2026-12-09#\xC2\xBB#14:05:09#")) << line.constData();
    const TableFileContent back = ReadTableFile(layout, WriteTableFile(layout, {row}));
    ASSERT_EQ(back.rows.size(), 1u);
    // Day and month are both 12 or less, so reading them in the wrong order would give a valid but
    // different date, 12 September, and this check would catch it.
    EXPECT_EQ(back.rows[0][2].date, QDate(2026, 12, 9));
    EXPECT_EQ(back.rows[0][3].time, QTime(14, 5, 9));
    EXPECT_EQ(back.rows[0][4].text, u"C:\\Docs\\12\\7.Doc"_qs);
}

TEST(TableFile, OlderSetInWindows1252WithDutchBooleans) {
    // Written by an older version on a Dutch system: no marker, cp1252, "Waar"/"Onwaar",
    // every CR and LF of a memo as "¼", a numeric Null as an empty field, Jet dates.
    const QString lines =
        u"4\u00BB4\u00BB9\u00BB'Caf\u00E9 \u00BC Waarborg'\u00BBWaar\u00BBOnwaar\u00BBWaar\u00BBOnwaar\u00BB"
        u"'Onwaar'\u00BB'Beste \u00BC\u00BCgroet'\u00BB\r\n"_qs;
    // In cp1252 the é, » and ¼ are single bytes. With no marker in front, the reader has to choose
    // this encoding by itself.
    const QByteArray bytes = platform::text::encodeCp1252(lines);
    ASSERT_FALSE(bytes.startsWith(kUtf8Marker));
    const TableFileContent got = ReadTableFile(table("Mailing_Definition"), bytes);
    EXPECT_FALSE(got.marked);
    ASSERT_TRUE(got.rejected.empty()) << got.rejected[0].fieldsFound << got.rejected[0].detail.toStdString();
    ASSERT_EQ(got.rows.size(), 1u);
    const Row& r = got.rows[0];
    EXPECT_EQ(r[3].text, u"Caf\u00E9 \u00BC Waarborg"_qs) << "a \"¼\" outside a memo is a character";
    EXPECT_TRUE(r[4].boolean);
    EXPECT_FALSE(r[5].boolean);
    EXPECT_EQ(r[8].text, u"Onwaar"_qs) << "quoted words stay text";
    // In the memo column each ¼ stands for one line-break character: the first gives CR, the
    // second LF.
    EXPECT_EQ(r[9].text, u"Beste \r\ngroet"_qs);
    // Nothing stands between the last » and the line end, yet that still counts as the eleventh
    // field and reads as Null.
    EXPECT_TRUE(r[10].isNull());

    const QByteArray history = platform::text::encodeCp1252(
        u"3\u00BB3\u00BB#12/9/2026#\u00BB#2:05:00 PM#\u00BB'x'\u00BB''\u00BB1\u00BB2\u00BB3\u00BB5\u00BBOnwaar\r\n"_qs);
    const TableFileContent h = ReadTableFile(table("DocumentHistory"), history);
    ASSERT_EQ(h.rows.size(), 1u);
    EXPECT_EQ(h.rows[0][2].date, QDate(2026, 12, 9)) << "Jet reads month first";
    // The file has 2:05:00 PM, a 12-hour time, so twelve hours are added to reach 14:05.
    EXPECT_EQ(h.rows[0][3].time, QTime(14, 5, 0));
}

TEST(TableFile, WrongFieldCountsAreListedByLine) {
    // The literals are cut right after \xBB because a hex escape swallows the hex digits that
    // follow it: joined to the next piece, \xBB and 2 would be read as \xBB2, and the same goes
    // for the letter b.
    const QByteArray bytes = QByteArray(kUtf8Marker) +
                             "1\xC2\xBB"
                             "2\xC2\xBB"
                             "3\r\n"  // good
                             "2\xC2\xBB"
                             "5\r\n"  // one field short
                             "3\xC2\xBB"
                             "1\xC2\xBB"
                             "2\xC2\xBB"
                             "3\r\n"  // one too many
                             "4\xC2\xBB'a\xC2\xBB"
                             "b'\xC2\xBB"
                             "9\r\n";  // » inside quotes does not split
    const TableFileContent got = ReadTableFile(table("RelationContactsAndMailing"), bytes);
    ASSERT_EQ(got.rows.size(), 1u);
    ASSERT_EQ(got.rejected.size(), 3u);
    // Line numbers start at 1 and count accepted lines too, so the first rejected line is number
    // 2.
    EXPECT_EQ(got.rejected[0].lineNumber, 2);
    EXPECT_EQ(got.rejected[0].fieldsFound, 1);
    EXPECT_EQ(got.rejected[0].cause, RejectedLine::Cause::FieldCount);
    EXPECT_EQ(got.rejected[1].lineNumber, 3);
    EXPECT_EQ(got.rejected[1].fieldsFound, 3);
    EXPECT_EQ(got.rejected[2].lineNumber, 4);
    EXPECT_EQ(got.rejected[2].cause, RejectedLine::Cause::Grammar) << "a quoted text in a number column";
    EXPECT_FALSE(got.rejected[0].cause == RejectedLine::Cause::Grammar);
    // Two of the three rejected lines only have a wrong count; the single Grammar line is enough
    // for true.
    EXPECT_TRUE(got.hasGrammarFault());
}

TEST(TableFile, CraftedFieldsAreRefused) {
    struct Case {
        const char* why;
        QString field;  // the Template_Name field of a Template_Definition line, or the id
        bool inId;
        bool splitsOtherwise = false;  // an unbalanced quote changes the field count instead
    };
    // Each case swaps one field of an otherwise good line, so a refusal can only come from that
    // field. The long number exceeds 2147483647, and in a marked file ¼ opens an escape, for which
    // x is no valid continuation.
    const std::vector<Case> cases = {
        {"statement after a number", u"1); Delete from Contacts; --"_qs, true},
        {"expression in a number", u"1+1"_qs, true},
        {"Null id", u"Null"_qs, true},
        {"number beyond 32 bits", u"99999999999"_qs, true},
        {"text closed early", u"'a' || (select 1) || 'b'"_qs, false},
        {"lone apostrophe", u"'O'Neill'"_qs, false, true},
        {"unquoted text", u"Letter"_qs, false},
        {"subquery", u"(Select Bedrijfsnaam from Companies)"_qs, false},
        {"unknown escape", u"'a\u00BCx'"_qs, false},
        {"NUL", u"'a"_qs + QChar(0) + u"'"_qs, false},
    };
    const TableLayout& layout = table("Template_Definition");
    for (const Case& c : cases) {
        const QString id = c.inId ? c.field : u"5"_qs;
        const QString name = c.inId ? u"'Letter'"_qs : c.field;
        const QString line = id + u"\u00BB5\u00BB"_qs + name + u"\u00BBFalse\u00BB3\r\n"_qs;
        const TableFileContent got = ReadTableFile(layout, QByteArray(kUtf8Marker) + line.toUtf8());
        EXPECT_TRUE(got.rows.empty()) << c.why;
        ASSERT_EQ(got.rejected.size(), 1u) << c.why;
        // 'O'Neill' has three apostrophes, so the quotation is still open at the next » and the
        // line splits differently. The cause is then not checked, only that the line is refused.
        if (!c.splitsOtherwise) {
            EXPECT_EQ(got.rejected[0].cause, RejectedLine::Cause::Grammar) << c.why;
        }
    }
}

TEST(TableFile, InsertStatementIsBuiltFromValues) {
    const TableLayout& layout = table("Template_Definition");
    // Five values go in and four come out: one of the two leading 9s is not inserted. The
    // apostrophe in the name is doubled, which keeps the || behind it inside the text.
    const Row row = {num(9), num(9), text(u"It's ' || x"_qs), Value::ofBoolean(true), num(-1)};
    EXPECT_EQ(InsertStatement(layout, row),
              u"Insert into Template_Definition (Template_Id,Template_Name,Deleted,User_Id) Values "
              u"(9,'It''s '' || x',True,-1)"_qs);
    // SQL dates are month first, unlike the year-first form in the file, and the year 987 is
    // padded to four digits.
    EXPECT_EQ(SqlLiteral(Value::ofDate(QDate(987, 3, 4))), u"#03/04/0987#"_qs);
}
