/*
 * Breaks paragraphs into lines, stacks them from top to bottom and answers questions about the
 * result: where a character stands, what lies under a point and where a caret move leads. Reset
 * takes up the paragraph list, the width and cell inset are set next, and LayoutAll or Relayout
 * then runs BreakLines on each paragraph. The laid paragraphs are the shared state that the
 * queries read, so queries are meaningful only after a layout. Line tops are relative to the
 * paragraph's text top, which lets a whole paragraph move without being broken again. Caret moves
 * and hit tests both come down to charAtX and PositionOf.
 */
#include "reader/render/richtext/text_layout.h"

#include <algorithm>
#include <atomic>

namespace render {

namespace {

constexpr int FirstTopWithoutSpace = 8;
// A page move is this many line moves, whatever the height of the view.
constexpr int PageLines = 11;
constexpr quint8 NumberedParagraph = 6;

// An object takes up one character of the text; if that character is a blank, it is still no place
// to break.
bool isBlank(const TAEHparag& para, int i) {
    return para.text.at(i) == ' ' && para.objectAt(i) < 0;
}

}  // namespace

// Keeps lengths from the markup small enough that adding several of them cannot overflow an int. A
// space above of 2147483000 counts as 32767.
int LayoutLength(int value) {
    return std::clamp(value, -32768, 32767);
}

// The line tops count from here, not from top, which still includes the space above.
int LaidParagraph::textTop() const {
    return top + (paragraph ? SpaceAbove(paragraph->style) : 0);
}

// These defaults leave objects at their own size and stand them on the baseline. BreakLines calls
// Prepare before it reads an object's size, so a host can fit the object to the width left on the
// line, which is the second argument.
void LayoutObjectHost::Prepare(MarkupObject&, int) {}
int LayoutObjectHost::VerticalAlignmentOf(const MarkupObject&) const {
    return AlignBottom;
}
void LayoutObjectHost::NeedsPlacement(MarkupObject&) {}

bool IsWordDelimiter(quint8 ch) {
    return (ch >= 32 && ch <= 34) || (ch >= 39 && ch <= 47) || (ch >= 58 && ch <= 63) || (ch >= 123 && ch <= 126) ||
           ch == 147 || ch == 148;
}

// Without a host the layout uses its own default one, so host_ is never null. A host passed in is
// only pointed to and must outlive the layout.
TextLayout::TextLayout(ParagraphList& paragraphs, LayoutObjectHost* host)
    : paragraphs_(paragraphs), host_(host ? host : &defaultHost_) {
    Reset();
}

// The laid paragraphs borrow pointers from the list. After paragraphs are added, removed or
// replaced this must run before anything else here, and a layout after it, since the new entries
// have no lines yet.
void TextLayout::Reset() {
    laid_.clear();
    laid_.reserve(paragraphs_.size());
    for (auto& para : paragraphs_) {
        LaidParagraph laid;
        laid.paragraph = para.get();
        laid_.push_back(std::move(laid));
    }
}

// Lines already broken keep their old width until the next layout.
void TextLayout::SetLayoutWidth(int width) {
    layoutWidth_ = width;
    neededWidth_ = width;
}

void TextLayout::SetCellInset(int inset, bool cellBox) {
    cellInset_ = inset;
    cellBox_ = cellBox;
}

// A cell box puts its inset on top of the first paragraph's space. Elsewhere the space itself is
// the top, or 8 if there is none. textTop() adds the space once more, so with 6 above, the
// paragraph starts at 6 and its text at 12.
int TextLayout::FirstParagraphTop() const {
    const int space = laid_.empty() ? 0 : SpaceAbove(laid_.front().paragraph->style);
    if (cellBox_) {
        return space + cellInset_;
    }
    return space != 0 ? space : FirstTopWithoutSpace;
}

// Finishes a line whose first character and count are set. remaining is the width left after
// exactly those characters; it is negative when the line overflows, which makes usedWidth larger
// than available.
void TextLayout::endLine(TAEHline& line, const TAEHparag& para, int available, int remaining) const {
    // The ascent and height come from the line's own characters, so that a tall
    // character moved on to the next line leaves no room behind.
    const int end = line.firstChar + line.count;
    // A line without characters starts past the last run, so both loops are skipped and the
    // paragraph's default height applies.
    const size_t firstRun = line.count > 0 ? static_cast<size_t>(para.runIndex(line.firstChar)) : para.runs.size();
    int ascent = 0;
    for (size_t r = firstRun; r < para.runs.size() && para.runs[r].start < end; ++r) {
        // A run without characters has metrics but draws nothing, so it must not stretch the line.
        if (para.runEnd(r) > para.runs[r].start) {
            ascent = std::max(ascent, para.runs[r].ascent);
        }
    }
    // Needs a second pass, because each run's depth below the baseline is added to the final
    // ascent. Text of ascent 12 and height 16 beside an object of ascent and height 30 gives 30 +
    // 16 - 12 = 34.
    int height = 0;
    for (size_t r = firstRun; r < para.runs.size() && para.runs[r].start < end; ++r) {
        const TextRun& run = para.runs[r];
        if (para.runEnd(r) > run.start) {
            height = std::max(height, ascent + run.height - run.ascent);
        }
    }
    line.ascent = ascent;
    line.height = height != 0 ? height : para.defaultLineHeight;
    // Other values, 3 (justified) among them, are set from the left. With 47 pixels left, a
    // centred line moves by 23.
    switch (para.style.GetAlignment()) {
        case 1:
            line.shift = remaining;
            break;
        case 2:
            line.shift = remaining / 2;
            break;
        default:
            line.shift = 0;
            break;
    }
    line.usedWidth = available - remaining;
    // A fixed height replaces the measured one but leaves the ascent alone. Zero and negative
    // values mean no fixed height.
    if (const int fixed = LayoutLength(para.style.GetLineHeight()); fixed > 0) {
        line.height = fixed;
    }
}

// Breaks one paragraph by going through its characters once and remembering the last blank that
// fitted. Returns the top for the paragraph below. Paragraphs further down are not moved, so the
// caller has to pass the result on or shift them.
int TextLayout::BreakLines(int index, int top) {
    LaidParagraph& laid = At(index);
    TAEHparag& para = *laid.paragraph;
    const TAEHParaStyle& style = para.style;
    // Shared by all layouts, so two different line breakings never carry the same number, even if
    // they belong to different TextLayout objects.
    static std::atomic<quint64> serials{0};
    laid.serial = ++serials;
    laid.top = top;
    laid.width = layoutWidth_;
    const int leftMargin = LayoutLength(style.GetLeftMargin()) + (cellBox_ ? cellInset_ : 0);
    const int rightMargin = LayoutLength(style.GetRightMargin()) + (cellBox_ ? cellInset_ : 0);
    int indent = LayoutLength(style.GetFirstIndent());
    // Any kind of numbering drops a negative indent: with a left margin of 20 and an indent of -10
    // the text starts at 20, not 10.
    if (style.GetNumbering() != 0 && indent < 0) {
        indent = 0;
    }

    std::vector<TAEHline> lines;
    TAEHline line;
    line.firstChar = 0;
    line.left = leftMargin + indent;
    int available = layoutWidth_ - leftMargin - rightMargin - indent;
    int remaining = available;
    // The index at which the next line would start if this one were cut, or -1 while there is no
    // such place. candidateRemaining is the width left at that point, which the cut line needs for
    // its shift and used width.
    int candidate = -1;
    int candidateRemaining = 0;

    // Records how wide the layout would have to be for the overflowing text: at width 30, a word
    // of 70 leaves -40, so 70 is needed.
    const auto grow = [&] {
        if (remaining < 0) {
            neededWidth_ = std::max(neededWidth_, layoutWidth_ - remaining);
        }
    };
    const int length = para.length();
    widths_.resize(static_cast<size_t>(length));
    para.charWidths(0, length, widths_.data());
    // Adds character i to the line without asking whether it fits; the loop below decides that.
    // The blank itself stays on this line, so the next one would start at i + 1.
    const auto join = [&](int i, bool mayBreakAfter) {
        remaining -= widths_[static_cast<size_t>(i)];
        line.count = i + 1 - line.firstChar;
        grow();
        if (mayBreakAfter && isBlank(para, i)) {
            candidate = i + 1;
            candidateRemaining = remaining;
        }
    };
    // Later lines get no first-line indent. The new top is taken from the finished line's height,
    // so endLine has to run first, and the line has to be stored before it is overwritten here.
    const auto startLine = [&](int first) {
        TAEHline next;
        next.firstChar = first;
        next.top = line.top + line.height;
        next.left = leftMargin;
        available = layoutWidth_ - leftMargin - rightMargin;
        remaining = available;
        line = next;
    };

    size_t run = 0;
    for (int i = 0; i < length; ++i) {
        // Steps over empty runs too. i only grows, so the run never has to be searched for again.
        while (para.runEnd(run) <= i) {
            ++run;
        }
        const TextRun& rec = para.runs[run];
        // An object belongs to the first character of its run. An index outside the list or a null
        // entry is laid out like text, with its stored width.
        if (rec.start == i && rec.object >= 0 && rec.object < static_cast<int>(para.objects.size()) &&
            para.objects[rec.object]) {
            MarkupObject& object = *para.objects[static_cast<size_t>(rec.object)];
            // Must come before the size is read, since the host may change it here.
            host_->Prepare(object, remaining);
            const int objectHeight = object.height();
            // The part of the object above the baseline. The default stands it on the baseline,
            // top alignment hangs it below, and middle alignment puts half on each side.
            int objectAscent = objectHeight;
            switch (host_->VerticalAlignmentOf(object)) {
                case LayoutObjectHost::AlignTop:
                    objectAscent = 0;
                    break;
                case LayoutObjectHost::AlignMiddle:
                    objectAscent = objectHeight / 2;
                    break;
                default:
                    break;
            }
            // endLine later reads the run's ascent and height, so they are stored before the line
            // can end. widths_ was filled before the host prepared the object and needs the new
            // width as well.
            para.setObjectMetrics(i, object.width(), objectHeight, objectAscent);
            widths_[static_cast<size_t>(i)] = object.width();
            host_->NeedsPlacement(object);
        }
        const int width = widths_[static_cast<size_t>(i)];
        // Exactly 0 left does not count as fitting: at least one pixel must stay free.
        if (remaining - width > 0) {
            join(i, true);
            continue;
        }
        if (i > line.firstChar) {
            // A character that was joined with mayBreakAfter false set no candidate even if it was
            // a blank. When it directly precedes this one, the line can still be cut here.
            if (candidate < 0 && isBlank(para, i - 1)) {
                candidate = i;
                candidateRemaining = remaining;
            }
            if (candidate < 0) {
                join(i, true);  // a word wider than the line overflows it
                continue;
            }
            // Cuts the line at the last break and takes the characters after it along. For "ab cd"
            // at width 35, the "d" does not fit: the line ends after the blank with 14 pixels
            // left, and the "c" moves down.
            line.count = candidate - line.firstChar;
            endLine(line, para, available, candidateRemaining);
            lines.push_back(line);
            startLine(candidate);
            // The characters taken along use up width on the new line: "c" leaves 35 - 7 = 28
            // before "d" is joined.
            for (int moved = candidate; moved < i; ++moved) {
                remaining -= widths_[static_cast<size_t>(moved)];
            }
            line.count = i - line.firstChar;
            candidate = -1;
            join(i, false);
            continue;
        }
        // Alone and still too wide: the character fills a line of its own.
        join(i, false);
        candidate = -1;
        // After the paragraph's last character no new line is started, as it would stay empty; the
        // code after the loop ends the current one.
        if (i + 1 < length) {
            endLine(line, para, available, remaining);
            lines.push_back(line);
            startLine(i + 1);
        }
    }
    // Also gives an empty paragraph its one line, with a count of 0.
    line.count = length - line.firstChar;
    endLine(line, para, available, remaining);
    lines.push_back(line);

    laid.lines = std::move(lines);
    const TAEHline& last = laid.lines.back();
    // last.top already covers the lines above it. bottom is the last row that belongs to the
    // paragraph, one less than the next top.
    const int below = top + SpaceAbove(style) + last.top + last.height + LayoutLength(style.GetSpaceBelow());
    laid.bottom = below - 1;
    return below;
}

// Starts the needed width afresh, because BreakLines only ever raises it. With no paragraphs the
// result is the top where the first would stand.
int TextLayout::LayoutAll() {
    neededWidth_ = layoutWidth_;
    int y = FirstParagraphTop();
    for (int i = 0; i < Count(); ++i) {
        y = BreakLines(i, y);
    }
    return TextBottom();
}

// Breaks the given paragraphs again after a change and returns how far the ones below moved. The
// range is clamped, so -5 to 99 means all of them. They must have been laid out before, because
// the shift is the difference between the old and new bottom.
int TextLayout::Relayout(int first, int last) {
    if (laid_.empty()) {
        return 0;
    }
    first = std::max(first, 0);
    last = std::min(last, Count() - 1);
    if (first > last) {
        return 0;
    }
    const int oldBottom = At(last).bottom;
    // The first paragraph's top depends on its own style, which may have changed; any other keeps
    // the top given by the unchanged paragraph above it.
    int y = first == 0 ? FirstParagraphTop() : At(first).top;
    for (int i = first; i <= last; ++i) {
        y = BreakLines(i, y);
    }
    const int dy = At(last).bottom - oldBottom;
    if (dy != 0) {
        MoveParagraphs(last + 1, dy);
    }
    return dy;
}

// Lines need no change, as their tops are relative. Objects are reported to the host, because
// their place moves with the paragraph.
void TextLayout::MoveParagraphs(int from, int dy) {
    for (int i = std::max(from, 0); i < Count(); ++i) {
        LaidParagraph& laid = At(i);
        laid.top += dy;
        laid.bottom += dy;
        for (MarkupObject* object : laid.paragraph->objects) {
            if (object) {
                host_->NeedsPlacement(*object);
            }
        }
    }
}

int TextLayout::TextBottom() const {
    return laid_.empty() ? FirstParagraphTop() : laid_.back().bottom;
}

// Counts paragraphs of numbering kind 6 only. Any other kind sets the count back to 1 and keeps
// whatever number it had.
void TextLayout::NumberParagraphs() {
    int counter = 1;
    for (LaidParagraph& laid : laid_) {
        if (laid.paragraph->style.GetNumbering() == NumberedParagraph) {
            laid.number = counter++;
        } else {
            counter = 1;
        }
    }
}

// True for a paragraph that consists of a single object holding a table. Caret moves by character,
// word and line do not enter such a paragraph.
bool TextLayout::IsTableParagraph(int index) const {
    const TAEHparag& para = Paragraph(index);
    if (para.length() != 1) {
        return false;
    }
    const int object = para.objectAt(0);
    return object >= 0 && object < static_cast<int>(para.objects.size()) && para.objects[object] &&
           para.objects[object]->table() != nullptr;
}

int TextLayout::FirstMain() const {
    for (int i = 0; i < Count(); ++i) {
        if (Paragraph(i).origin == MainText) {
            return i;
        }
    }
    return -1;
}

int TextLayout::LastMain() const {
    for (int i = Count() - 1; i >= 0; --i) {
        if (Paragraph(i).origin == MainText) {
            return i;
        }
    }
    return -1;
}

TAEHposition TextLayout::PositionOf(int paragraphIndex, int charIndex) const {
    TAEHposition pos;
    if (paragraphIndex < 0 || paragraphIndex >= Count()) {
        return pos;
    }
    const LaidParagraph& laid = At(paragraphIndex);
    const TAEHparag& para = *laid.paragraph;
    charIndex = std::clamp(charIndex, 0, para.length());
    pos.paragraphIndex = paragraphIndex;
    pos.charIndex = charIndex;
    if (laid.lines.empty()) {
        pos.top = laid.textTop();
        pos.height = para.defaultLineHeight;
        return pos;
    }
    // The paragraph's end lies behind each line's last character, so the search finds nothing and
    // the last line stays chosen.
    int lineIndex = static_cast<int>(laid.lines.size()) - 1;
    for (int l = 0; l < static_cast<int>(laid.lines.size()); ++l) {
        const TAEHline& line = laid.lines[static_cast<size_t>(l)];
        if (charIndex < line.firstChar + line.count) {
            lineIndex = l;
            break;
        }
    }
    const TAEHline& line = laid.lines[static_cast<size_t>(lineIndex)];
    pos.lineIndex = lineIndex;
    pos.top = laid.textTop() + line.top;
    pos.height = line.height;
    int x = line.left + line.shift;
    std::vector<qint32> widths(static_cast<size_t>(std::max(charIndex + 1 - line.firstChar, 0)));
    para.charWidths(line.firstChar, charIndex + 1, widths.data());
    for (int i = line.firstChar; i < charIndex; ++i) {
        x += widths[static_cast<size_t>(i - line.firstChar)];
    }
    pos.left = x;
    // There is no character at the paragraph's end, so the position has no width there.
    pos.right = x + (charIndex < para.length() ? widths[static_cast<size_t>(charIndex - line.firstChar)] : 0);
    return pos;
}

// A point in the space above the text counts as the first line, one in the space below as the
// last.
int TextLayout::lineAt(const LaidParagraph& laid, int y) const {
    const int textTop = laid.textTop();
    const int count = static_cast<int>(laid.lines.size());
    for (int l = 0; l < count; ++l) {
        const TAEHline& line = laid.lines[static_cast<size_t>(l)];
        if (y < textTop + line.top + line.height) {
            return l;
        }
    }
    return count - 1;
}

// With 7 pixels a character, a click at x 6 gives character 0, but a vertical move at x 6 gives
// character 1, whose left edge is at 7. At x 7 both give character 1.
int TextLayout::charAtX(const LaidParagraph& laid, int lineIndex, int x, bool forClick) const {
    const TAEHparag& para = *laid.paragraph;
    const TAEHline& line = laid.lines[static_cast<size_t>(lineIndex)];
    int left = line.left + line.shift;
    const int end = line.firstChar + line.count;
    std::vector<qint32> widths(static_cast<size_t>(line.count));
    para.charWidths(line.firstChar, end, widths.data());
    for (int i = line.firstChar; i < end; ++i) {
        const int width = widths[static_cast<size_t>(i - line.firstChar)];
        // A click takes the character whose box holds x; a vertical move the first
        // character whose left edge x reaches.
        if (forClick ? x < left + width : x <= left) {
            return i;
        }
        left += width;
    }
    // Past the line's end: the paragraph's end on its last line, else the line's last
    // character so that the position stays on this line.
    const bool lastLine = lineIndex + 1 == static_cast<int>(laid.lines.size());
    return lastLine || line.count == 0 ? end : end - 1;
}

// Only y decides whether something is found; x beyond either end of the line gives its nearest
// character. InsideCharacter tells whether the point really lies on that character.
TAEHposition TextLayout::PositionAt(int x, int y, bool allParagraphs) const {
    for (int i = 0; i < Count(); ++i) {
        const LaidParagraph& laid = At(i);
        if (!allParagraphs && laid.paragraph->origin != MainText) {
            continue;
        }
        if (y < laid.top || y > laid.bottom || laid.lines.empty()) {
            continue;
        }
        const int lineIndex = lineAt(laid, y);
        return PositionOf(i, charAtX(laid, lineIndex, x, true));
    }
    return {};
}

bool TextLayout::InsideCharacter(const TAEHposition& position, int x, int y) const {
    if (!position.valid() || position.charIndex >= Paragraph(position.paragraphIndex).length()) {
        return false;
    }
    return x >= position.left && x < position.right && y >= position.top && y < position.top + position.height;
}

// Goes by lineIndex, not by charIndex. After End on the first of two lines the charIndex already
// belongs to the second, yet Down must lead to the second line and not past it. x is passed apart
// from the position so that several steps can keep one column.
MoveResult TextLayout::moveLine(const TAEHposition& from, int direction, int x) const {
    MoveResult result{from, 0};
    int p = from.paragraphIndex;
    int l = from.lineIndex + direction;
    if (l < 0 || l >= static_cast<int>(At(p).lines.size())) {
        const int next = p + direction;
        if (next < 0 || next >= Count() || Paragraph(next).origin != MainText) {
            result.edge = direction < 0 ? 3 : 4;
            return result;
        }
        // The caret stays where it was, and the edge code tells the caller that a table lies that
        // way.
        if (IsTableParagraph(next)) {
            result.edge = direction < 0 ? 7 : 8;
            return result;
        }
        p = next;
        l = direction < 0 ? static_cast<int>(At(p).lines.size()) - 1 : 0;
    }
    const LaidParagraph& laid = At(p);
    const int ch = charAtX(laid, l, x, false);
    result.position = PositionOf(p, ch);
    result.position.lineIndex = l;
    return result;
}

// Skips every delimiter to the left, then the word before them: in "one two three", 8 leads to 4.
// At the start of a paragraph it goes to the end of the previous one, and stays put before a table
// or text that is not main text.
TAEHposition TextLayout::wordLeft(const TAEHposition& from) const {
    int p = from.paragraphIndex;
    int c = from.charIndex;
    if (c == 0) {
        if (p > 0 && Paragraph(p - 1).origin == MainText && !IsTableParagraph(p - 1)) {
            return PositionOf(p - 1, Paragraph(p - 1).length());
        }
        return from;
    }
    const QByteArray& text = Paragraph(p).text;
    while (c > 0 && IsWordDelimiter(static_cast<quint8>(text.at(c - 1)))) {
        --c;
    }
    while (c > 0 && !IsWordDelimiter(static_cast<quint8>(text.at(c - 1)))) {
        --c;
    }
    return PositionOf(p, c);
}

// Unlike wordLeft, this stops at each delimiter that is not a blank: in "x.y" it goes from the
// full stop to the "y". Blanks after the word or delimiter are skipped.
TAEHposition TextLayout::wordRight(const TAEHposition& from) const {
    const int p = from.paragraphIndex;
    const QByteArray& text = Paragraph(p).text;
    int c = from.charIndex;
    const int length = static_cast<int>(text.size());
    if (c >= length) {
        if (p + 1 < Count() && Paragraph(p + 1).origin == MainText && !IsTableParagraph(p + 1)) {
            return PositionOf(p + 1, 0);
        }
        return from;
    }
    if (IsWordDelimiter(static_cast<quint8>(text.at(c)))) {
        ++c;  // a delimiter that is not a blank is a word of its own
    } else {
        while (c < length && !IsWordDelimiter(static_cast<quint8>(text.at(c)))) {
            ++c;
        }
    }
    while (c < length && text.at(c) == ' ') {
        ++c;
    }
    return PositionOf(p, c);
}

// edge stays 0 unless the move was stopped: 1 to 4 for the text's start, end, top and bottom, 5 to
// 8 for a table to the left, right, above or below. Word moves report no edge; they return the
// position unchanged.
MoveResult TextLayout::Move(const TAEHposition& from, CaretMove move) const {
    MoveResult result{from, 0};
    if (!from.valid() || from.paragraphIndex >= Count()) {
        return result;
    }
    const int p = from.paragraphIndex;
    const TAEHparag& para = Paragraph(p);
    switch (move) {
        case CaretMove::CharLeft:
            if (from.charIndex > 0) {
                result.position = PositionOf(p, from.charIndex - 1);
            } else if (p == 0 || Paragraph(p - 1).origin != MainText) {
                result.edge = 1;
            } else if (IsTableParagraph(p - 1)) {
                result.edge = 5;
            } else {
                result.position = PositionOf(p - 1, Paragraph(p - 1).length());
            }
            break;
        case CaretMove::CharRight:
            if (from.charIndex < para.length()) {
                result.position = PositionOf(p, from.charIndex + 1);
            } else if (p + 1 >= Count() || Paragraph(p + 1).origin != MainText) {
                result.edge = 2;
            } else if (IsTableParagraph(p + 1)) {
                result.edge = 6;
            } else {
                result.position = PositionOf(p + 1, 0);
            }
            break;
        case CaretMove::WordLeft:
            result.position = wordLeft(from);
            break;
        case CaretMove::WordRight:
            result.position = wordRight(from);
            break;
        case CaretMove::LineUp:
        case CaretMove::LineDown:
            return moveLine(from, move == CaretMove::LineUp ? -1 : 1, from.left);
        case CaretMove::PageUp:
        case CaretMove::PageDown:
            for (int i = 0; i < PageLines; ++i) {
                // Each step aims at the x where the move began, so a short line on the way does
                // not pull the caret to the left for good.
                const MoveResult step = moveLine(result.position, move == CaretMove::PageUp ? -1 : 1, from.left);
                result.position = step.position;
                // The lines already passed still count: the caret stays on the last one reached
                // and the edge is reported with it.
                if (step.edge != 0) {
                    result.edge = step.edge;
                    break;
                }
            }
            break;
        case CaretMove::ParagraphUp:
            // Goes to the start of the previous paragraph even from the middle of this one, and
            // does not stop at tables.
            if (p - 1 >= 0 && Paragraph(p - 1).origin == MainText) {
                result.position = PositionOf(p - 1, 0);
            } else {
                result.edge = 3;
            }
            break;
        case CaretMove::ParagraphDown:
            if (p + 1 < Count() && Paragraph(p + 1).origin == MainText) {
                result.position = PositionOf(p + 1, 0);
            } else {
                result.edge = 4;
            }
            break;
        case CaretMove::LineStart:
        case CaretMove::LineEnd: {
            const LaidParagraph& laid = At(p);
            if (laid.lines.empty()) {
                break;
            }
            // Uses the position's own line, so Home after End returns to the start of the same
            // line. The lineIndex must come from the current layout, as it is not checked here.
            const TAEHline& line = laid.lines[static_cast<size_t>(from.lineIndex)];
            const int ch = move == CaretMove::LineStart ? line.firstChar : line.firstChar + line.count;
            result.position = PositionOf(p, ch);
            if (move == CaretMove::LineEnd) {
                // After the line's last character, on this line even when the next
                // line starts at the same index.
                result.position.lineIndex = from.lineIndex;
                result.position.top = laid.textTop() + line.top;
                result.position.height = line.height;
                result.position.left = line.left + line.shift + line.usedWidth;
                result.position.right = result.position.left;
            }
            break;
        }
        case CaretMove::TextStart:
        case CaretMove::TextEnd: {
            // Without main text there is no target, and the caret stays where it is with edge 0.
            const int target = move == CaretMove::TextStart ? FirstMain() : LastMain();
            if (target >= 0) {
                result.position = PositionOf(target, move == CaretMove::TextStart ? 0 : Paragraph(target).length());
            }
            break;
        }
    }
    return result;
}

// Widens to both sides until a delimiter or the paragraph's end. Directly behind a word it still
// finds that word; between two delimiters, start and end are equal.
std::pair<TAEHposition, TAEHposition> TextLayout::WordAt(const TAEHposition& position) const {
    if (!position.valid()) {
        return {position, position};
    }
    const QByteArray& text = Paragraph(position.paragraphIndex).text;
    int start = position.charIndex;
    int end = position.charIndex;
    const int length = static_cast<int>(text.size());
    while (start > 0 && !IsWordDelimiter(static_cast<quint8>(text.at(start - 1)))) {
        --start;
    }
    while (end < length && !IsWordDelimiter(static_cast<quint8>(text.at(end)))) {
        ++end;
    }
    return {PositionOf(position.paragraphIndex, start), PositionOf(position.paragraphIndex, end)};
}

}  // namespace render
