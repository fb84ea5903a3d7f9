#include "platform/ado/dialect.h"

#include <QRegularExpression>

namespace platform::ado {
namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// The end of a literal that starts at sql[i] with the quote character q: the index after
// its closing quote (a doubled quote stays inside), or the end of the text.
qsizetype quotedEnd(const QString& sql, qsizetype i, QChar q) {
    const qsizetype n = sql.size();
    qsizetype end = i + 1;
    while (end < n) {
        if (sql[end] == q) {
            if (end + 1 < n && sql[end + 1] == q) {
                end += 2;
                continue;
            }
            return end + 1;
        }
        ++end;
    }
    return end;
}

// A Jet date literal at sql[i] ('#'): month/day/year with an optional time.
qsizetype dateLiteral(const QString& sql, qsizetype i, QString& out) {
    static const QRegularExpression date(
        QStringLiteral(R"(\G#\s*(\d{1,2})/(\d{1,2})/(\d{4})(?:\s+(\d{1,2}):(\d{2})(?::(\d{2}))?)?\s*#)"));
    const auto m = date.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
    if (!m.hasMatch()) {
        // A time on its own: #hh:mm# or #hh:mm:ss#.
        static const QRegularExpression timeOnly(QStringLiteral(R"(\G#\s*(\d{1,2}):(\d{2})(?::(\d{2}))?\s*#)"));
        const auto t =
            timeOnly.match(sql, i, QRegularExpression::NormalMatch, QRegularExpression::AnchorAtOffsetMatchOption);
        if (!t.hasMatch()) {
            out += sql[i];
            return i + 1;
        }
        out += u'\'' + t.captured(1).rightJustified(2, u'0') + u':' + t.captured(2) + u':' +
               (t.captured(3).isEmpty() ? QStringLiteral("00") : t.captured(3)) + u'\'';
        return t.capturedEnd();
    }
    const auto two = [](const QString& s) { return s.rightJustified(2, u'0'); };
    QString iso = m.captured(3) + u'-' + two(m.captured(1)) + u'-' + two(m.captured(2));
    if (!m.captured(4).isEmpty()) {
        iso += u' ' + two(m.captured(4)) + u':' + m.captured(5) + u':' +
               (m.captured(6).isEmpty() ? QStringLiteral("00") : m.captured(6));
    }
    out += u'\'' + iso + u'\'';
    return m.capturedEnd();
}

qsizetype skipSpace(const QString& sql, qsizetype i) {
    while (i < sql.size() && sql[i].isSpace()) {
        ++i;
    }
    return i;
}

}  // namespace

QString translateSql(const QString& sql, Dialect) {
    // Most of a statement passes unchanged: copy it in runs, and only when something is
    // rewritten (a statement with nothing to rewrite comes back as it is).
    QString out;
    qsizetype copied = 0;  // sql[0, copied) is in out
    const auto replace = [&](qsizetype from, qsizetype to, QStringView with) {
        if (out.isEmpty()) {
            out.reserve(sql.size() + 8);
        }
        out.append(QStringView(sql).mid(copied, from - copied));
        out.append(with);
        copied = to;
    };
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = quotedEnd(sql, i, c);
        } else if (c == u'#') {
            QString literal;
            const qsizetype end = dateLiteral(sql, i, literal);
            if (end - i != literal.size() || QStringView(sql).mid(i, end - i) != literal) {
                replace(i, end, literal);
            }
            i = end;
        } else if (c == u'[') {
            const qsizetype close = sql.indexOf(u']', i + 1);
            if (close < 0) {
                break;
            }
            replace(i, close + 1, QStringView(sql).mid(i + 1, close - i - 1));
            i = close + 1;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(sql[end])) {
                ++end;
            }
            const QStringView word = QStringView(sql).mid(i, end - i);
            const qsizetype start = i;
            i = end;
            if ((word.size() == 4 && word.compare(u"true", Qt::CaseInsensitive) == 0) ||
                (word.size() == 5 && word.compare(u"false", Qt::CaseInsensitive) == 0)) {
                if (word != u"true" && word != u"false") {
                    replace(start, end, word.toString().toLower());
                }
            } else if (word.size() == 6 && word.compare(u"delete", Qt::CaseInsensitive) == 0) {
                // "Delete * from": drop the star and the blanks after it.
                const qsizetype star = skipSpace(sql, i);
                if (star < n && sql[star] == u'*') {
                    const qsizetype from = skipSpace(sql, star + 1);
                    if (QStringView(sql).mid(from, 4).compare(u"from", Qt::CaseInsensitive) == 0 &&
                        (from + 4 >= n || !isWordChar(sql[from + 4]))) {
                        replace(i, from, QStringView(sql).mid(i, star - i));
                        i = from;
                    }
                }
            }
        } else {
            ++i;
        }
    }
    if (copied == 0) {
        return sql;
    }
    out.append(QStringView(sql).mid(copied));
    return out;
}

}  // namespace platform::ado
