#pragma once
// The in-page search: matching a pattern in a paragraph's text, and the cursors that walk
// a page's paragraphs depth first into the cells of the tables they hold.

#include "reader/render/markup/formatted_text.h"

#include <QString>

#include <memory>
#include <vector>

namespace render {

class TAEHbox;
class PageBook;

struct SearchOptions {
    bool matchCase = false;  // without it both texts are lower-cased
    bool wholeWord = false;  // the match stands between separators or the text's ends
};

// A separator for whole-word matching: the space and the ASCII punctuation.
bool IsWordSeparator(QChar c);
// The first match of `pattern` in `text` at or after `from` (0-based); -1 when none.
int FindMatch(const QString& text, const QString& pattern, int from, SearchOptions options);

// `TAEHpar`: a cursor over one box's paragraphs, with one child cursor per cell of the
// tables embedded in its current paragraph.
class TAEHpar {
public:
    TAEHpar(TAEHbox* box, TAEHpar* parent) : box(box), parent(parent) {}
    TAEHbox* box;
    TAEHpar* parent;
    int current = -1;
    std::vector<std::unique_ptr<TAEHpar>> children;
    int nextChild = 0;
};

class PageSearch {
public:
    PageSearch(TAEHbox* root, const PageBook* book, SearchOptions options);
    // Places the cursors on the paragraph holding a selection of `box`; the search then
    // starts after the selection's end.
    void StartAfterSelection(TAEHbox* box, TextPosition selEnd);
    // Finds the next match; on a hit the box selects it, scrolls it into view and shows
    // its caret. Without one the last paragraph searched gets an empty selection at its
    // start.
    bool FindText(const QString& text);
    // The box of the last paragraph searched (holding the hit after a hit).
    TAEHbox* LastBox() const { return lastBox_; }

private:
    // The next paragraph to search; false when every cursor is exhausted.
    bool next(TAEHbox*& box, int& paragraph);
    void enter(TAEHpar& cursor);

    const PageBook* book_;
    SearchOptions options_;
    std::unique_ptr<TAEHpar> root_;
    TAEHpar* current_ = nullptr;
    bool continueAfter_ = false;
    int afterChar_ = 0;
    TAEHbox* lastBox_ = nullptr;
    int lastParagraph_ = -1;
};

}  // namespace render
