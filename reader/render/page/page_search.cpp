#include "reader/render/page/page_search.h"

#include "platform/text/cp1252.h"
#include "reader/render/page/page_book.h"
#include "reader/render/tablebox/table_box.h"

#include <algorithm>

namespace render {

bool IsWordSeparator(QChar c) {
    const ushort u = c.unicode();
    return u == 32 || (u >= 33 && u <= 47) || (u >= 58 && u <= 64) || (u >= 91 && u <= 96) ||
           (u >= 123 && u <= 126);
}

int FindMatch(const QString& text, const QString& pattern, int from, SearchOptions options) {
    if (pattern.isEmpty()) {
        return -1;
    }
    const QString haystack = options.matchCase ? text : text.toLower();
    const QString needle = options.matchCase ? pattern : pattern.toLower();
    for (qsizetype at = haystack.indexOf(needle, std::max(from, 0)); at >= 0;
         at = haystack.indexOf(needle, at + 1)) {
        if (!options.wholeWord) {
            return static_cast<int>(at);
        }
        const qsizetype after = at + needle.size();
        const bool startOk = at == 0 || IsWordSeparator(haystack[at - 1]);
        const bool endOk = after >= haystack.size() || IsWordSeparator(haystack[after]);
        if (startOk && endOk) {
            return static_cast<int>(at);
        }
    }
    return -1;
}

PageSearch::PageSearch(TAEHbox* root, const PageBook* book, SearchOptions options)
    : book_(book), options_(options) {
    if (root) {
        root_ = std::make_unique<TAEHpar>(root, nullptr);
        current_ = root_.get();
    }
}

// The cursor moves to the next paragraph of its box and gets a child cursor for each
// cell of the tables in that paragraph.
void PageSearch::enter(TAEHpar& cursor) {
    cursor.children.clear();
    cursor.nextChild = 0;
    const TextLayout& layout = cursor.box->Layout();
    if (cursor.current < 0 || cursor.current >= layout.Count()) {
        return;
    }
    const TAEHparag& para = layout.Paragraph(cursor.current);
    for (MarkupObject* object : para.objects) {
        if (!object || !object->table() || !book_) {
            continue;
        }
        auto* table = qobject_cast<TMyyTable*>(const_cast<PageBook*>(book_)->ControlOf(*object));
        if (!table) {
            continue;
        }
        for (int r = 0; r < table->Rows(); ++r) {
            for (int c = 0; c < table->Columns(); ++c) {
                if (TAEHbox* cell = table->Cell(r, c)) {
                    cursor.children.push_back(std::make_unique<TAEHpar>(cell, &cursor));
                }
            }
        }
    }
}

bool PageSearch::next(TAEHbox*& box, int& paragraph) {
    TAEHpar* cursor = current_;
    while (cursor) {
        if (cursor->nextChild < static_cast<int>(cursor->children.size())) {
            cursor = cursor->children[static_cast<size_t>(cursor->nextChild++)].get();
            continue;
        }
        ++cursor->current;
        if (cursor->current < cursor->box->Layout().Count()) {
            enter(*cursor);
            current_ = cursor;
            box = cursor->box;
            paragraph = cursor->current;
            return true;
        }
        // Exhausted: its parent goes on, and the finished child is freed.
        TAEHpar* parent = cursor->parent;
        if (parent) {
            for (auto& child : parent->children) {
                if (child.get() == cursor) {
                    child.reset();
                    break;
                }
            }
            // Freed children stay as empty places so that the walk's index stays right.
            while (parent->nextChild < static_cast<int>(parent->children.size()) &&
                   !parent->children[static_cast<size_t>(parent->nextChild)]) {
                ++parent->nextChild;
            }
        }
        cursor = parent;
    }
    current_ = nullptr;
    return false;
}

void PageSearch::StartAfterSelection(TAEHbox* box, TextPosition selEnd) {
    if (!root_ || !box) {
        return;
    }
    // The boxes from the selection's up to the page's: each cell's table lies in the box
    // above it.
    std::vector<TAEHbox*> chain{box};
    while (chain.back() != root_->box) {
        auto* table = qobject_cast<TMyyTable*>(chain.back()->parentWidget());
        auto* holder = table ? qobject_cast<TAEHbox*>(table->parentWidget()) : nullptr;
        if (!holder) {
            return;  // not a box of this page
        }
        chain.push_back(table);
        chain.push_back(holder);
    }
    TAEHpar* cursor = root_.get();
    // Walk down: at each level the paragraph holding the table, then the child cursor of
    // the cell.
    for (size_t i = chain.size() - 1; i >= 2; i -= 2) {
        TAEHbox* table = chain[i - 1];
        TAEHbox* cell = chain[i - 2];
        const TAEHposition at = cursor->box->ObjectPosition(table);
        if (!at.valid()) {
            return;
        }
        cursor->current = at.paragraphIndex;
        enter(*cursor);
        TAEHpar* found = nullptr;
        for (size_t k = 0; k < cursor->children.size(); ++k) {
            if (cursor->children[k]->box == cell) {
                found = cursor->children[k].get();
                cursor->nextChild = static_cast<int>(k) + 1;
                break;
            }
        }
        if (!found) {
            return;
        }
        cursor = found;
    }
    // A box without a caret reports paragraph -1: the search starts at its first one.
    cursor->current = std::max(selEnd.paragraph, 0) - 1;
    cursor->children.clear();
    cursor->nextChild = 0;
    current_ = cursor;
    continueAfter_ = true;
    afterChar_ = std::max(selEnd.character, 0);
}

bool PageSearch::FindText(const QString& text) {
    TAEHbox* box = nullptr;
    int paragraph = -1;
    while (next(box, paragraph)) {
        const TAEHparag& para = box->Layout().Paragraph(paragraph);
        const int from = continueAfter_ ? afterChar_ : 0;
        continueAfter_ = false;
        lastBox_ = box;
        lastParagraph_ = paragraph;
        // The texts linked before and after the page's own are shown, not searched.
        if (para.origin != MainText && para.origin != 3 && para.origin != 4) {
            continue;
        }
        const int at = FindMatch(platform::text::decodeCp1252(para.text), text, from, options_);
        if (at < 0) {
            continue;
        }
        box->UpdateSelection(paragraph, at, paragraph, at + static_cast<int>(text.size()));
        if (BoxPage* page = box->Page()) {
            // In the page box's coordinates, also for a hit inside a cell.
            const TAEHposition pos = box->Layout().PositionOf(paragraph, at);
            const QPoint topLeft = box == root_->box ? QPoint(pos.left, pos.top)
                                                     : box->mapTo(root_->box, QPoint(pos.left, pos.top));
            page->EnsureVisible(QRect(topLeft, QSize(3, std::max(pos.height, 1))));
        }
        if (box->focusPolicy() != Qt::NoFocus && box->isEnabled()) {
            box->setFocus(Qt::OtherFocusReason);
        }
        return true;
    }
    if (lastBox_ && lastParagraph_ >= 0) {
        lastBox_->UpdateSelection(lastParagraph_, 0, lastParagraph_, 0);
    }
    return false;
}

}  // namespace render
