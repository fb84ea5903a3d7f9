/*
 * Turns database rows into the lines of a set's table files and back, and into the SQL or bound
 * values that insert them again. One static table list fixes file names, columns and kinds, and
 * the encoder, the parser, the manifest and the insert builders walk it by position. A row holds
 * its Id at index 0 and column i at i + 1, so code that mixes the two shifts a field. Reading
 * splits a line into tokens, parses each by its column's kind, and collects bad lines with a cause
 * instead of stopping. A file's leading marker selects both its character set and its escape
 * rules.
 */
#include "addin/admin/backup/table_file.h"

#include "addin/core/db/database.h"
#include "platform/text/cp1252.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <limits>

namespace duruduz::backup {

namespace {

// Stands between the fields of a line. Both this character and the break mark take two bytes in
// UTF-8, C2 BB and C2 BC, which the byte-wise writers further down spell out by hand.
constexpr char16_t kSeparator = u'\u00BB';  // »
constexpr char16_t kBreakMark = u'\u00BC';  // ¼

using K = ColumnKind;

// The order of this list matters: ReadManifest expects the manifest lines in the same order. Its
// pattern also takes one digit before ".txt", so a file called "10.txt" would be refused. The last
// argument need not be unique: DocumentHistory and Menus both carry 7.
std::vector<TableLayout> makeTables() {
    auto layout = [](const char* table, const char* file, const char* columns, std::vector<K> kinds, int mark) {
        TableLayout s;
        s.table = QString::fromLatin1(table);
        s.fileName = QString::fromLatin1(file);
        // Split without trimming, so a blank after a comma would become part of a column name.
        // Where a list runs over several literals, each piece but the last must end in a comma, or
        // two names run together.
        s.columns = QString::fromLatin1(columns).split(u',');
        s.kinds = std::move(kinds);
        s.mark = mark;
        // Kinds pair with columns by position alone. The assertion catches a list of the wrong
        // length in debug builds, but not two kinds that were swapped.
        Q_ASSERT(s.columns.size() == static_cast<qsizetype>(s.kinds.size()));
        return s;
    };
    const K I = K::Integer, B = K::Boolean, T = K::Text, M = K::Memo;
    return {
        layout("Mailing_Definition", "2.txt",
             "Mailing_Id,Template_Id,Mailing_Name,Standard,Fax,Email,Email_Attm,EmailSubject,EmailBody,User_Id",
             {I, I, T, B, B, B, B, T, M, I}, 1),
        layout("Template_Definition", "3.txt", "Template_Id,Template_Name,Deleted,User_Id", {I, T, B, I}, 2),
        layout("RelationContactsAndMailing", "4.txt", "Mailing_Id,Contact_Id", {I, I}, 3),
        layout("RelationContactsAndCompanies", "5.txt", "Contact_Id,Company_Id", {I, I}, 4),
        layout("Companies", "6.txt",
             "Company_Id,Bedrijfsnaam,Zoekcode,PostAdres,PostPostcode,PostPlaats,ZakelijkAdres,ZakelijkPostcode,"
             "ZakelijkPlaats,TelefoonNummer,FaxNummer,BTWNummer,Land,District,Contact_Id,User_Id,Deleted",
             {I, T, T, T, T, T, T, T, T, T, T, T, T, T, I, I, B}, 5),
        layout("Contacts", "7.txt",
             "Contact_Id,FirstName,MiddleName,LastName,Fullname,Attn,Salutation,Function,Department,Phone,Mobile,Fax,"
             "EmailAddress,Company_Id,User_Id,Deleted",
             {I, T, T, T, T, T, T, T, T, T, T, T, T, I, I, B}, 6),
        layout("DocumentHistory", "8.txt",
             "Doc_Id,DateCreated,TimeCreated,Location,Description,Contact_Id,Company_Id,Template_Id,User_Id,Company_Doc",
             {I, K::Date, K::Time, T, T, I, I, I, I, B}, 7),
        layout("Menus", "9.txt",
             "MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,"
             "Checked",
             {T, I, T, I, I, T, B, I, B, T, B}, 7),
    };
}

// Splits a line at "»" outside apostrophes. An apostrophe inside a quoted text is doubled,
// which toggles the quote state twice, so counting apostrophes is enough.
std::vector<QStringView> tokenise(QStringView line) {
    // The views point into the caller's text, which must outlive them. A text that is never closed
    // swallows the separators after it, so such a line normally shows up as one with too few
    // fields.
    std::vector<QStringView> fields;
    bool quoted = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == u'\'') {
            quoted = !quoted;
        } else if (c == kSeparator && !quoted) {
            fields.push_back(line.mid(start, i - start));
            start = i + 1;
        }
    }
    // The last field has no separator after it. An empty line therefore gives one empty token, and
    // a line ending in a separator gives an empty last field.
    fields.push_back(line.mid(start));
    return fields;
}

// The outcome of parsing one token. A database Null is a success and is held as a null Value
// inside the optional; only an empty optional means a fault, with its reason in the text.
struct Parsed {
    std::optional<Value> value;
    QString fault;
};

Parsed fault(const QString& why) { return {std::nullopt, why}; }

// An unquoted Null is accepted whatever allowEmpty says; the flag governs only a token with
// nothing in it. A caller that cannot take Null, as with the Id, must test for it afterwards.
Parsed parseInteger(QStringView token, bool allowEmpty) {
    if (token.isEmpty())
        return allowEmpty ? Parsed{Value::null(), {}} : fault(QStringLiteral("empty number"));
    if (token == u"Null")
        return {Value::null(), {}};
    qsizetype i = token.startsWith(u'-') ? 1 : 0;
    // Ten digits are as many as a 32-bit number needs, and the sign is not counted: "-2147483648"
    // passes. "9999999999" passes here too and is stopped by the range test below. A lone "-" has
    // no digits and is refused.
    if (i == token.size() || token.size() - i > 10)
        return fault(QStringLiteral("not a number"));
    // Checked digit by digit, since toLongLong also takes a leading plus sign and surrounding
    // blanks, which a table file may not hold.
    for (qsizetype j = i; j < token.size(); ++j)
        if (token[j] < u'0' || token[j] > u'9')
            return fault(QStringLiteral("not a number"));
    bool ok = false;
    const qint64 v = token.toLongLong(&ok);
    if (!ok || v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return fault(QStringLiteral("number out of range"));
    return {Value::ofInteger(v), {}};
}

Parsed parseBoolean(QStringView token) {
    // Older sets written on a Dutch system hold "Waar" and "Onwaar"; only unquoted words
    // are Booleans, so a text holding them is never touched.
    if (token == u"True" || token == u"Waar")
        return {Value::ofBoolean(true), {}};
    if (token == u"False" || token == u"Onwaar")
        return {Value::ofBoolean(false), {}};
    // Null and an empty token end here as well. EncodeField writes a null Boolean as False for
    // this reason.
    return fault(QStringLiteral("not True or False"));
}

// In a marked file the break mark starts a two-character escape in text and memo alike. In an
// unmarked one it stands for a line break in a memo and for itself in a plain text.
Parsed parseText(QStringView token, bool marked, bool memo) {
    if (token == u"Null")
        return {Value::null(), {}};
    // The length test is needed because a single apostrophe both starts and ends with one, and
    // would leave a negative length for the inner text.
    if (token.size() < 2 || !token.startsWith(u'\'') || !token.endsWith(u'\''))
        return fault(QStringLiteral("text not between apostrophes"));
    const QStringView inner = token.mid(1, token.size() - 2);
    QString out;
    out.reserve(inner.size());
    // The alternation runs over the whole memo, not per pair: "a¼¼b" gives a, CR, LF, b, and a
    // third mark later on would be a CR again.
    bool nextBreakIsCr = true;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == QChar(0))
            return fault(QStringLiteral("NUL character in text"));
        if (c == u'\'') {
            // Inside the outer apostrophes each one must be followed by its double: it''s gives
            // it's, and the second is skipped. A single one means that the text was ended too
            // early or never doubled.
            if (i + 1 >= inner.size() || inner[i + 1] != u'\'')
                return fault(QStringLiteral("lone apostrophe in text"));
            out += u'\'';
            ++i;
        } else if (c == kBreakMark && marked) {
            if (i + 1 >= inner.size())
                return fault(QStringLiteral("unfinished escape in text"));
            // Steps past the escape letter too, so the second mark of "¼¼" is not taken for the
            // start of another escape.
            const QChar e = inner[++i];
            if (e == u'r')
                out += u'\r';
            else if (e == u'n')
                out += u'\n';
            else if (e == kSeparator || e == kBreakMark)
                out += e;
            else
                return fault(QStringLiteral("unknown escape in text"));
        } else if (c == kBreakMark && memo) {
            // Older sets wrote every CR and LF of a memo as "¼": decoded alternately.
            out += nextBreakIsCr ? u'\r' : u'\n';
            nextBreakIsCr = !nextBreakIsCr;
        } else {
            out += c;
        }
    }
    return {Value::ofText(out), {}};
}

// The date and time forms a set may hold between "#": ours ("#yyyy-mm-dd#", "#hh:mm:ss#"),
// and what older versions wrote through the running system's own conversion, a date and
// a time each optional: "m/d/yyyy" or "d-m-yyyy" (read month first, as the database reads
// a "#" literal, and day first only where month first is no date), "yyyy-mm-dd"; a time
// "h:mm" or "h:mm:ss", with " AM" or " PM" after it.
struct Moment {
    // At least one of the two is set when the fault is empty. The callers decide whether the
    // missing half matters: parseDate refuses a moment without a date, parseTime takes one without
    // a time as midnight.
    std::optional<QDate> date;
    std::optional<QTime> time;
    QString fault;
};

// The backreference \5 makes both separators of a day-and-month date the same, so "3/4-2001" is
// refused. Groups 4, 6 and 7 are then the first number, the second and the year.
Moment parseMoment(QStringView token) {
    static const QRegularExpression dateForm(
        QStringLiteral(R"(^(?:(\d{4})-(\d{1,2})-(\d{1,2})|(\d{1,2})([/-])(\d{1,2})\5(\d{4}))$)"));
    static const QRegularExpression timeForm(QStringLiteral(R"(^(\d{1,2}):(\d{2})(?::(\d{2}))?(?: ([AP]M))?$)"));
    Moment out;
    // Fewer than three characters leave nothing between the signs, as in "##".
    if (token.size() < 3 || !token.startsWith(u'#') || !token.endsWith(u'#')) {
        out.fault = QStringLiteral("not a date");
        return out;
    }
    const QStringView inner = token.mid(1, token.size() - 2);
    QStringView datePart, timePart;
    bool timed = true, dated = true;
    // The whole text is tried as a time before it is split at a blank, because "1:05 PM" has a
    // blank of its own and would otherwise be cut into a date "1:05" and a time "PM".
    if (timeForm.match(inner.toString()).hasMatch()) {
        timePart = inner;
        dated = false;
    } else if (const qsizetype blank = inner.indexOf(u' '); blank >= 0) {
        // Only the first blank splits, so "3/4/2001 1:05 PM" leaves "1:05 PM" whole for the time
        // form.
        datePart = inner.left(blank);
        timePart = inner.mid(blank + 1);
    } else {
        timed = false;
        datePart = inner;
    }
    if (dated) {
        const auto d = dateForm.match(datePart.toString());
        if (!d.hasMatch()) {
            out.fault = QStringLiteral("not a date");
            return out;
        }
        QDate date;
        if (d.hasCaptured(1)) {
            date = QDate(d.capturedView(1).toInt(), d.capturedView(2).toInt(), d.capturedView(3).toInt());
        } else {
            const int first = d.capturedView(4).toInt(), second = d.capturedView(6).toInt(),
                      y = d.capturedView(7).toInt();
            // "3/4/2001" becomes 4 March. "25-12-2001" has no month 25, so the second attempt
            // makes it 25 December. If neither order gives a date, the token is refused below.
            date = QDate(y, first, second);
            if (!date.isValid()) date = QDate(y, second, first);
        }
        if (!date.isValid() || date.year() < 1) {
            out.fault = QStringLiteral("no such date");
            return out;
        }
        out.date = date;
    }
    if (timed) {
        const auto t = timeForm.match(timePart.toString());
        if (!t.hasMatch()) {
            out.fault = QStringLiteral("not a date");
            return out;
        }
        int h = t.capturedView(1).toInt();
        const int mi = t.capturedView(2).toInt();
        const int s = t.hasCaptured(3) ? t.capturedView(3).toInt() : 0;
        // With AM or PM the hour must be 1 to 12. The remainder turns 12 into 0 before the half
        // day is added: 12:30 AM is 0:30, 12:30 PM is 12:30 and 1:05 PM is 13:05.
        if (t.hasCaptured(4)) {
            if (h < 1 || h > 12) {
                out.fault = QStringLiteral("no such time");
                return out;
            }
            h = (h % 12) + (t.capturedView(4) == u"PM" ? 12 : 0);
        }
        const QTime time(h, mi, s);
        if (!time.isValid()) {
            out.fault = QStringLiteral("no such time");
            return out;
        }
        out.time = time;
    }
    return out;
}

// A date column keeps the date of a moment (its time of day has no place there).
Parsed parseDate(QStringView token) {
    if (token == u"Null" || token.isEmpty())
        return {Value::null(), {}};
    const Moment m = parseMoment(token);
    if (!m.fault.isEmpty()) return fault(m.fault);
    if (!m.date) return fault(QStringLiteral("not a date"));
    return {Value::ofDate(*m.date), {}};
}

// A time column keeps the time of a moment; a moment that is only a date (older versions
// wrote midnight so) is midnight.
Parsed parseTime(QStringView token) {
    if (token == u"Null" || token.isEmpty())
        return {Value::null(), {}};
    const Moment m = parseMoment(token);
    // Compares against the exact wording that parseMoment uses, so a change of that text must be
    // made here as well, or a bad time is reported as a bad date.
    if (!m.fault.isEmpty()) return fault(m.fault == u"not a date" ? QStringLiteral("not a time") : m.fault);
    return {Value::ofTime(m.time.value_or(QTime(0, 0))), {}};
}

// The marker changes three kinds only: an empty number is Null in an unmarked file but a fault in
// a marked one, and text and memo follow their own escape rules. Booleans, dates and times are
// read alike in both.
Parsed parseField(ColumnKind kind, QStringView token, bool marked) {
    switch (kind) {
    case K::Integer: return parseInteger(token, !marked);
    case K::Boolean: return parseBoolean(token);
    case K::Text: return parseText(token, marked, false);
    case K::Memo: return parseText(token, marked, true);
    case K::Date: return parseDate(token);
    case K::Time: return parseTime(token);
    }
    return fault(QStringLiteral("unknown column"));
}

}  // namespace

// Gives the position in the layout, or -1 when there is no such column. The value in a Row is one
// further on, after the Id.
int TableLayout::columnIndex(const QString& name) const {
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// Built at the first call and not changed afterwards, so the pointers that FindTable returns stay
// valid while the program runs.
const std::vector<TableLayout>& BackupTables() {
    static const std::vector<TableLayout> tables = makeTables();
    return tables;
}

const TableLayout* FindTable(const QString& table) {
    for (const TableLayout& layout : BackupTables())
        if (layout.table.compare(table, Qt::CaseInsensitive) == 0)
            return &layout;
    return nullptr;
}

// Compares only the member that the kind selects; what the others hold is ignored. Two nulls are
// equal here, unlike in SQL, and an Integer 1 does not equal a Boolean true.
bool Value::operator==(const Value& o) const {
    if (kind != o.kind)
        return false;
    switch (kind) {
    case Kind::Null: return true;
    case Kind::Integer: return integer == o.integer;
    case Kind::Boolean: return boolean == o.boolean;
    case Kind::Text: return text == o.text;
    case Kind::Date: return date == o.date;
    case Kind::Time: return time == o.time;
    }
    return false;
}

// The form follows the kind of the value, not that of the column, which matters only for a null. A
// value whose kind does not suit its column is thus written in a form that the reader may reject.
QByteArray EncodeField(ColumnKind kind, const Value& value) {
    if (value.isNull())
        return kind == K::Boolean ? QByteArrayLiteral("False") : QByteArrayLiteral("Null");
    switch (value.kind) {
    case Value::Kind::Integer: return QByteArray::number(value.integer);
    case Value::Kind::Boolean: return value.boolean ? QByteArrayLiteral("True") : QByteArrayLiteral("False");
    case Value::Kind::Text: {
        std::string out;
        AppendText(out, value.text);
        return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
    }
    case Value::Kind::Date: return '#' + value.date.toString(Qt::ISODate).toLatin1() + '#';
    // Whole seconds only; a fraction of a second is dropped.
    case Value::Kind::Time: return '#' + value.time.toString(QStringLiteral("hh:mm:ss")).toLatin1() + '#';
    case Value::Kind::Null: break;
    }
    return QByteArrayLiteral("Null");
}

// Missing values at the end of a short row are written as nulls, so the number of separators
// always equals the number of columns, which ReadTableFile insists on. An empty row gets the Id
// Null, which that reader rejects.
QByteArray EncodeLine(const TableLayout& layout, const Row& row) {
    static const QByteArray separator = QString(QChar(kSeparator)).toUtf8();
    QByteArray line = EncodeField(K::Integer, row.empty() ? Value::null() : row[0]);
    for (int i = 0; i < layout.fieldCount(); ++i) {
        line += separator;
        const std::size_t at = static_cast<std::size_t>(i) + 1;
        line += EncodeField(layout.kinds[static_cast<std::size_t>(i)], at < row.size() ? row[at] : Value::null());
    }
    return line;
}

// A table without rows still gives the marker, so its file is not empty and reads back as marked
// with no rows.
QByteArray WriteTableFile(const TableLayout& layout, const std::vector<Row>& rows) {
    QByteArray out(kUtf8Marker);
    for (const Row& row : rows) {
        out += EncodeLine(layout, row);
        out += "\r\n";
    }
    return out;
}

// Digits are written from the end of the buffer backwards, as the lowest comes out first: for -42
// the 2, the 4, then the sign. The longest 64-bit value takes 20 characters, so 24 are enough.
void AppendInteger(std::string& out, qint64 value) {
    char digits[24];
    char* end = digits + sizeof digits;
    char* at = end;
    // Through the unsigned magnitude, so the most negative value has one too.
    quint64 magnitude = value < 0 ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value);
    // Tested at the end of the loop so that zero still gives one digit.
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = '-';
    out.append(at, static_cast<std::size_t>(end - at));
}

// Text inside apostrophes: apostrophes doubled, and the characters that would end or
// split a line, or that serve as the escape, written as "¼" + letter.
void AppendText(std::string& out, QStringView text) {
    out += '\'';
    // Runs of characters beyond ASCII other than the two escaped ones are converted
    // whole, so a surrogate pair is never split.
    qsizetype run = -1;
    // Writes out the pending run up to the given position and closes it. Without an open run it
    // adds nothing, so it can be called before every ASCII or escaped character and once more
    // after the loop, for a run that reaches the end.
    auto endRun = [&](qsizetype at) {
        if (run >= 0) {
            const QByteArray bytes = text.mid(run, at - run).toUtf8();
            out.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        }
        run = -1;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= 0x80 && c != kSeparator && c != kBreakMark) {
            if (run < 0)
                run = i;
            continue;
        }
        endRun(i);
        switch (c) {
        case u'\'': out += "''"; break;
        case u'\r': out += "\xC2\xBCr"; break;
        case u'\n': out += "\xC2\xBCn"; break;
        case kSeparator: out += "\xC2\xBC\xC2\xBB"; break;
        case kBreakMark: out += "\xC2\xBC\xC2\xBC"; break;
        default: out += static_cast<char>(c);
        }
    }
    endRun(text.size());
    out += '\'';
}

// Gives the bytes that AppendText would give for the same text, but works on the UTF-8 directly. A
// change to the escapes must be made in both, or a file would depend on the route its text took.
void AppendUtf8Text(std::string& out, QByteArrayView utf8) {
    if (!utf8.isValidUtf8()) {
        // Decoded as the database connection decodes such a text (a leading U+FEFF kept).
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        AppendText(out, QString(decoder(utf8)));
        return;
    }
    out += '\'';
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    const char* copied = p;  // bytes before this are in out
    while (p < end) {
        const char c = *p;
        const char* escape = nullptr;
        qsizetype length = 1;
        // Comparing single bytes is sound because the text is valid UTF-8: the ASCII bytes never
        // occur inside a longer character, and C2 occurs only as the first byte of a two-byte one.
        // Both bytes of such a character are replaced together, hence the length of 2.
        if (c == '\'')
            escape = "''";
        else if (c == '\r')
            escape = "\xC2\xBCr";
        else if (c == '\n')
            escape = "\xC2\xBCn";
        else if (c == '\xC2' && p + 1 < end && (p[1] == '\xBB' || p[1] == '\xBC'))
            escape = p[1] == '\xBB' ? "\xC2\xBC\xC2\xBB" : "\xC2\xBC\xC2\xBC", length = 2;
        if (!escape) {
            ++p;
            continue;
        }
        // Everything since the last escape goes out in one piece. For ab'cd this adds ab at the
        // apostrophe, then the doubled apostrophe, and cd follows after the loop.
        out.append(copied, static_cast<std::size_t>(p - copied));
        out += escape;
        p += length;
        copied = p;
    }
    out.append(copied, static_cast<std::size_t>(end - copied));
    out += '\'';
}

// Lines rejected for their number of fields do not count here; only those with the right number of
// fields and an unreadable one do.
bool TableFileContent::hasGrammarFault() const {
    for (const RejectedLine& r : rejected)
        if (r.cause == RejectedLine::Cause::Grammar)
            return true;
    return false;
}

TableFileContent ReadTableFile(const TableLayout& layout, const QByteArray& bytes) {
    TableFileContent content;
    // Chooses the decoding here and the grammar in parseField further down. An unmarked file is
    // read as code page 1252, in which the separator and the break mark are single bytes.
    content.marked = bytes.startsWith(kUtf8Marker);
    const QString text = content.marked ? QString::fromUtf8(bytes.mid(3)) : platform::text::decodeCp1252(bytes);
    // The rest, the line and its tokens are all views into the decoded text, which therefore has
    // to stay alive and unchanged during the loop.
    QStringView rest(text);
    int lineNumber = 0;
    while (!rest.isEmpty()) {
        qsizetype end = rest.indexOf(u'\n');
        QStringView line = end < 0 ? rest : rest.left(end);
        // After a final line break nothing is left and the loop ends, so no empty line is
        // reported. A last line without a break is still read.
        rest = end < 0 ? QStringView() : rest.mid(end + 1);
        if (line.endsWith(u'\r'))
            line.chop(1);
        ++lineNumber;
        const std::vector<QStringView> tokens = tokenise(line);
        // The Id is not counted. A line of RelationContactsAndMailing such as "7»3»12" has three
        // tokens and so two fields, as its layout asks.
        const int found = static_cast<int>(tokens.size()) - 1;
        if (found != layout.fieldCount()) {
            content.rejected.push_back({RejectedLine::Cause::FieldCount, lineNumber, found, {}});
            continue;
        }
        Row row;
        row.reserve(tokens.size());
        QString faultText;
        // Strict even in an unmarked file: an empty Id is a fault, and Null, which parses, is
        // turned away by the test below.
        const Parsed id = parseInteger(tokens[0], false);
        if (!id.value || id.value->isNull())
            faultText = QStringLiteral("Id: ") + (id.fault.isEmpty() ? QStringLiteral("Null") : id.fault);
        else
            row.push_back(*id.value);
        // Stops at the first fault, so the report names the leftmost bad column. The row built so
        // far is dropped with the line.
        for (int i = 0; faultText.isEmpty() && i < layout.fieldCount(); ++i) {
            const Parsed p = parseField(layout.kinds[static_cast<std::size_t>(i)], tokens[static_cast<std::size_t>(i) + 1],
                                        content.marked);
            if (!p.value)
                faultText = layout.columns[i] + QStringLiteral(": ") + p.fault;
            else
                row.push_back(*p.value);
        }
        if (!faultText.isEmpty()) {
            content.rejected.push_back({RejectedLine::Cause::Grammar, lineNumber, found, faultText});
            continue;
        }
        content.rows.push_back(std::move(row));
    }
    return content;
}

namespace {
// Two literals because a hexadecimal escape takes in every hex digit that follows: joined up, the
// 1 would become part of the character code.
constexpr char kManifestHead[] =
    "Backup set\xC2\xBB"
    "1";
}

// Writes the entries as given. To be accepted by ReadManifest they must cover every table of
// BackupTables once, in that order.
QByteArray WriteManifest(const std::vector<ManifestEntry>& entries) {
    QByteArray out(kUtf8Marker);
    out += kManifestHead;
    out += "\r\n";
    for (const ManifestEntry& e : entries) {
        out += e.fileName.toUtf8() + kFieldSeparatorUtf8 + e.table.toUtf8() + kFieldSeparatorUtf8 +
               QByteArray::number(e.rows) + kFieldSeparatorUtf8 + QByteArray::number(e.bytes) + "\r\n";
    }
    return out;
}

// Accepts only the exact form that WriteManifest produces. It checks the text of the manifest, not
// whether the table files agree with it. The fault text is set on refusal only.
std::optional<std::vector<ManifestEntry>> ReadManifest(const QByteArray& bytes, QString& fault) {
    auto refuse = [&](const QString& why) {
        fault = why;
        return std::nullopt;
    };
    if (!bytes.startsWith(kUtf8Marker)) return refuse(QStringLiteral("no marker"));
    if (!bytes.endsWith("\r\n")) return refuse(QStringLiteral("cut short"));
    // Leaves out the three marker bytes and the final CR LF. Splitting at LF then keeps a CR on
    // every line but the last, which the checks below rely on.
    const QList<QByteArray> lines = bytes.mid(3, bytes.size() - 5).split('\n');
    if (lines.value(0) != QByteArray(kManifestHead) + '\r')
        return refuse(QStringLiteral("not a manifest of this format"));
    const std::vector<TableLayout>& tables = BackupTables();
    // One heading and one line per table: with the eight tables, nine lines.
    if (lines.size() != static_cast<qsizetype>(tables.size()) + 1)
        return refuse(QStringLiteral("%1 table files listed, %2 expected").arg(lines.size() - 1).arg(tables.size()));
    // Counts only as written (no leading zeros): a manifest in any other form is damage.
    static const QRegularExpression form(
        QStringLiteral("^(\\d\\.txt)\u00BB([A-Za-z_]+)\u00BB(0|[1-9]\\d{0,14})\u00BB(0|[1-9]\\d{0,14})$"));
    std::vector<ManifestEntry> entries;
    for (std::size_t i = 0; i < tables.size(); ++i) {
        QByteArray line = lines[static_cast<qsizetype>(i) + 1];
        // The CR of the last line went with the final CR LF above, so only the earlier ones are
        // tested and shortened.
        if (i + 1 < tables.size()) {
            if (!line.endsWith('\r')) return refuse(QStringLiteral("line %1 does not end with CR LF").arg(i + 2));
            line.chop(1);
        }
        // The name and the table must be those at this position, so a swapped or repeated line is
        // refused. Messages use i + 2 because lines count from 1 and the heading is the first.
        const auto m = form.match(QString::fromUtf8(line));
        if (!m.hasMatch() || m.captured(1) != tables[i].fileName || m.captured(2) != tables[i].table)
            return refuse(QStringLiteral("line %1 is not %2 of %3 with its rows and size")
                              .arg(i + 2)
                              .arg(tables[i].fileName, tables[i].table));
        // The pattern allows at most 15 digits, so neither conversion can overflow.
        entries.push_back(
            {tables[i].fileName, tables[i].table, m.captured(3).toLongLong(), m.captured(4).toLongLong()});
    }
    return entries;
}

// Unlike EncodeField, this keeps a null Boolean as Null, having no column kind to go by.
QString SqlLiteral(const Value& value) {
    switch (value.kind) {
    case Value::Kind::Null: return QStringLiteral("Null");
    case Value::Kind::Integer: return QString::number(value.integer);
    case Value::Kind::Boolean: return value.boolean ? QStringLiteral("True") : QStringLiteral("False");
    case Value::Kind::Text: return u'\'' + SqlQuote(value.text) + u'\'';
    case Value::Kind::Date:
        // Month first, as the database reads such a literal: 4 March 2001 is #03/04/2001#. The
        // table files use year-month-day instead, so the two forms must not be exchanged.
        return QString::asprintf("#%02d/%02d/%04d#", value.date.month(), value.date.day(), value.date.year());
    case Value::Kind::Time:
        return QString::asprintf("#%02d:%02d:%02d#", value.time.hour(), value.time.minute(), value.time.second());
    }
    return QStringLiteral("Null");
}

// The old Id in row[0] is left out. For RelationContactsAndMailing the row 7, 3, 12 ends in
// "(Mailing_Id,Contact_Id) Values (3,12)".
QString InsertStatement(const TableLayout& layout, const Row& row) {
    QString sql = QStringLiteral("Insert into ") + layout.table + QStringLiteral(" (") + layout.columns.join(u',') +
                  QStringLiteral(") Values (");
    for (int i = 0; i < layout.fieldCount(); ++i) {
        if (i > 0)
            sql += u',';
        const std::size_t at = static_cast<std::size_t>(i) + 1;
        sql += SqlLiteral(at < row.size() ? row[at] : Value::null());
    }
    return sql + u')';
}

// The same values in the same order as InsertStatement, but for binding. The vector is cleared
// first, so a caller can reuse one for many rows.
void InsertValues(const TableLayout& layout, const Row& row, std::vector<QVariant>& values) {
    values.clear();
    for (int i = 0; i < layout.fieldCount(); ++i) {
        const std::size_t at = static_cast<std::size_t>(i) + 1;
        const Value& v = at < row.size() ? row[at] : Value();
        switch (v.kind) {
        // A null still adds an entry, an invalid QVariant, so that the later values stay with
        // their own columns.
        case Value::Kind::Null: values.emplace_back(); break;
        case Value::Kind::Integer: values.emplace_back(v.integer); break;
        case Value::Kind::Boolean: values.emplace_back(v.boolean); break;
        case Value::Kind::Text: values.emplace_back(v.text); break;
        case Value::Kind::Date: values.emplace_back(v.date); break;
        case Value::Kind::Time: values.emplace_back(v.time); break;
        }
    }
}

}  // namespace duruduz::backup
