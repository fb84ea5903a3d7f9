#include "platform/ado/dialect.h"

#include <QRegularExpression>

namespace platform::ado {
namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

// Copies a literal that starts at sql[i] with the quote character q, up to and including
// its closing quote (a doubled quote stays inside). Returns the index after it.
qsizetype copyQuoted(const QString& sql, qsizetype i, QChar q, QString& out) {
    const qsizetype n = sql.size();
    out += sql[i++];
    while (i < n) {
        out += sql[i];
        if (sql[i] == q) {
            if (i + 1 < n && sql[i + 1] == q) {
                out += sql[i + 1];
                i += 2;
                continue;
            }
            return i + 1;
        }
        ++i;
    }
    return i;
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
    QString out;
    out.reserve(sql.size() + 8);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == u'\'' || c == u'"') {
            i = copyQuoted(sql, i, c, out);
        } else if (c == u'#') {
            i = dateLiteral(sql, i, out);
        } else if (c == u'[') {
            const qsizetype close = sql.indexOf(u']', i + 1);
            if (close < 0) {
                out += sql.mid(i);
                break;
            }
            out += sql.mid(i + 1, close - i - 1);
            i = close + 1;
        } else if (isWordChar(c)) {
            qsizetype end = i;
            while (end < n && isWordChar(sql[end])) {
                ++end;
            }
            const QString word = sql.mid(i, end - i);
            out += word;
            i = end;
            if (word.compare(u"true", Qt::CaseInsensitive) == 0 || word.compare(u"false", Qt::CaseInsensitive) == 0) {
                out.chop(word.size());
                out += word.toLower();
            } else if (word.compare(u"delete", Qt::CaseInsensitive) == 0) {
                // "Delete * from": drop the star and the blanks after it.
                const qsizetype star = skipSpace(sql, i);
                if (star < n && sql[star] == u'*') {
                    const qsizetype from = skipSpace(sql, star + 1);
                    if (sql.mid(from, 4).compare(u"from", Qt::CaseInsensitive) == 0 &&
                        (from + 4 >= n || !isWordChar(sql[from + 4]))) {
                        out += sql.mid(i, star - i);
                        i = from;
                    }
                }
            }
        } else {
            out += c;
            ++i;
        }
    }
    return out;
}

}  // namespace platform::ado
