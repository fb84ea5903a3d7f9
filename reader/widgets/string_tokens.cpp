/*
 * Finds words in one forward scan that the three word routines share: forEachToken hands each
 * word's start and length to the caller's lambda, which counts it or ends the scan at the one
 * wanted. Replacing text is a search loop of its own.
 */
#include "reader/widgets/string_tokens.h"

namespace widgets {

QString ReplaceEvery(const QString& text, const QString& pattern, const QString& substitute) {
    // indexOf finds an empty pattern without moving on, so the loop below would never end.
    if (pattern.isEmpty()) return text;
    QString result;
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(pattern, from);
        if (at < 0) break;
        result += QStringView(text).mid(from, at - from);
        result += substitute;
        // Resumes past the match in the source, so matches never overlap: "aa" to "b" turns "aaa"
        // into "ba".
        from = at + pattern.size();
    }
    result += QStringView(text).mid(from);
    return result;
}

namespace {

// Calls visit(start, length) for each word until it answers false.
template <typename Visit>
void forEachToken(const QString& text, const QString& separators, Visit visit) {
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        while (i < n && separators.contains(text.at(i))) ++i;
        // Trailing separators lead here with no word left to report.
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && !separators.contains(text.at(i))) ++i;
        if (!visit(start, i - start)) return;
    }
}

}  // namespace

int CountTokens(const QString& text, const QString& separators) {
    int count = 0;
    forEachToken(text, separators, [&](qsizetype, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

int TokenPosition(int n, const QString& text, const QString& separators) {
    int position = 0;
    int index = 0;
    if (n < 1) return 0;
    forEachToken(text, separators, [&](qsizetype start, qsizetype) {
        if (++index == n) {
            // start counts from 0: in ",,ab" the word starts at 2 and the answer is 3.
            position = int(start) + 1;
            return false;
        }
        return true;
    });
    return position;
}

QString PickToken(int n, const QString& text, const QString& separators) {
    QString word;
    int index = 0;
    if (n < 1) return word;
    forEachToken(text, separators, [&](qsizetype start, qsizetype length) {
        if (++index == n) {
            word = text.mid(start, length);
            return false;
        }
        return true;
    });
    return word;
}

}  // namespace widgets
