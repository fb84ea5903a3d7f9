#pragma once
// Finding pages of a book by words: the page test shared by the book search and the
// criteria list, and the book search that steps from page to page and starts again from
// the top once it ran past the last page.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>

#include <array>
#include <vector>

namespace engine {
class TAEHset;
}

namespace readerapp {

// The four word boxes of the search window: the word, its "and" word, the "or" word and
// its "and" word.
struct SearchWords {
    QByteArray word;
    QByteArray and1;
    QByteArray orWord;
    QByteArray and2;
};

// Lower-cases every letter of a Windows-1252 text (accented capitals and the capitals
// of 0x8A, 0x8C, 0x8E, 0x9F included).
QByteArray FoldCaseCp1252(QByteArray text);

// The word boxes as the test uses them: an empty word takes the first "and" word, both
// empty take the "or" pair, an empty "or" word takes the second "and" word.
SearchWords NormaliseWords(SearchWords words);

// The page test on a page's plain text: the text holds the word and (no first "and"
// word or the text holds it), or, failing that, the "or" word and (no second "and" word
// or the text holds it). Answers the matching word (the "or" word in the second case,
// in the letters the boxes gave), empty when the page does not match. An empty word
// never matches. Unless `matchCase`, letters are compared case-folded.
QByteArray PageTest(const QByteArray& text, const SearchWords& words, bool matchCase);

// The text a search looks in, made from a page's stored markup: the markup up to its
// first NUL, tags left out (a "<Z" tag gives a line break; "<D", "<F" and "<R" hide
// everything up to "<d>", "<f>", "<r>"; in the old format every tag is only left out),
// then character references decoded. Gives what TAEHoggetto::SearchableText gives for
// the same markup, in two passes over buffers kept from page to page.
class SearchText {
public:
    // The text of the markup, valid until the next call.
    QByteArrayView Make(const QByteArray& markup, bool oldFormat);
    // The two passes of Make: the markup with its tags left out, and then that with its
    // references decoded.
    QByteArrayView Strip(const QByteArray& markup, bool oldFormat);
    QByteArrayView Decode();
    // False when the text Strip made holds no "#" (true may also mean one in a tag).
    bool HasHash() const { return hasHash_; }

private:
    static constexpr qsizetype Slack = 16;
    QByteArray stripped_;
    qsizetype strippedSize_ = 0;
    bool hasHash_ = false;
    std::vector<qsizetype> ampersands_;
    QByteArray text_;
};

// A page test prepared once for a whole search: the boxes normalised, the words folded
// (unless caps are matched) with the rarest byte of each chosen for the scan, and the
// text buffers reused for every page.
class PageSearcher {
public:
    PageSearcher(const SearchWords& boxes, bool matchCase);
    // What PageTest answers for the text.
    QByteArray TestText(const QByteArray& text);
    // What PageTest answers for the search text of a page's stored markup.
    QByteArray TestMarkup(const QByteArray& markup, bool oldFormat);
    // What PageTestAt answers for page `index`.
    QByteArray TestPage(engine::TAEHset& set, int index);

private:
    struct Needle {
        QByteArray bytes;  // folded unless caps are matched
        // The places of its rarest byte (the anchor) and of the next rarest, and the text
        // bytes that match each of them.
        std::array<qsizetype, 2> scanAt{};
        std::array<std::array<char, 2>, 2> scanBytes{};
        // What rules a page out before its references are decoded: not finding the word,
        // or its anchor, in the text before decoding (see mayMatch).
        enum class RulesOut { Never, ByAnchor, ByWord } rulesOut = RulesOut::Never;
    };
    bool mayMatch(QByteArrayView stripped) const;
    QByteArray test(QByteArrayView text) const;
    bool find(QByteArrayView text, const Needle& needle) const;

    SearchWords words_;              // normalised, as the boxes gave them: what a hit answers
    std::array<Needle, 4> needles_;  // word, and1, orWord, and2
    bool matchCase_;
    SearchText text_;
};

// The page test on page `index` of a book: deleted pages and pages without text never
// match.
QByteArray PageTestAt(engine::TAEHset& set, int index, const SearchWords& words, bool matchCase);

// Every live page passing the test, in page order.
QList<int> PagesMeetingCriteria(engine::TAEHset& set, const SearchWords& words, bool matchCase);

// The book search. `Next` tests pages from the one after `mainPage` to the last; after
// a search ran past the last page (and the reader is still on page 0, where it put
// them) the next one starts at page 0 itself.
class BookSearch {
public:
    struct Hit {
        int page = -1;  // -1: none up to the last page
        QByteArray word;
    };
    Hit Next(engine::TAEHset& set, int mainPage, const SearchWords& words, bool matchCase);
    // Forgets that the last search wrapped (another book was opened).
    void Reset() { restartAtTop_ = false; }

private:
    bool restartAtTop_ = false;
};

}  // namespace readerapp
