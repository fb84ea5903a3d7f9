/*
 * Displays a formatted text as a widget: paragraphs go into a layout, the layout is painted, and
 * mouse and key events become caret moves, selections and followed links. New text comes in
 * through SetParagraphs, which resets the layout, lays out again and then places the caret.
 * Controls of embedded objects are parked out of sight during a layout and moved to their
 * characters by placeObjects afterwards. The selection is a pair of layout positions, a fixed
 * anchor and a moving end, which painting, copying and the attribute editors read through
 * GetSelStart and GetSelEnd. While updateDepth_ is above zero, painting, resizing and most input
 * do nothing, so a change of the text or bounds can finish undisturbed.
 */
#include "reader/render/richtext/aeh_box.h"

#include "platform/text/cp1252.h"
#include "reader/engine/util/messages.h"
#include "reader/render/clipboard/zd_clipboard.h"
#include "reader/render/richtext/font_map.h"

#include <QApplication>
#include <QBuffer>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QGlyphRun>
#include <QPainter>
#include <QRawFont>
#include <QUrl>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <unordered_map>

namespace render {

namespace {

// Both the box and its layout are held to this width, so code that compares a wanted width with
// the layout's must clamp the wanted one first, as resizeEvent does.
constexpr int MinimumWidth = 20;
// The old platform's scroll range stopped at 32600 pixels; a page scrolls over its whole
// text, and the overflow flag still tells who asks that the text is taller than that.
constexpr int OldScrollLimit = 32600;
// Pixels the page moves for one arrow key when the box is read-only or locked and has no caret to
// move.
constexpr int KeyScrollStep = 10;
// The distance must be exceeded on one axis: a pointer 4 pixels from the press is still a click,
// at 5 a selection or drag begins.
constexpr int DragThreshold = 4;
// Longest path, in characters, taken from a dropped file; dropEvent cuts off the rest.
constexpr int MaxDroppedName = 260;
// Far enough left to be out of sight, so a control can wait there without being hidden.
constexpr int ParkedLeft = -20000;

// Starts at 1, so the first box does not get 0. The frame set is given these ids rather than
// pointers to the boxes.
std::atomic<quint64> nextBoxId{1};

}  // namespace

// ---------------------------------------------------------------------------------------
// Caret

TAEHcursor::TAEHcursor(TAEHbox* box) : TZdTransCustomControl(box) {
    // The caret is a child widget lying over the text; with this attribute a click that lands on
    // it reaches the box instead.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(1, 1);
    // Named on QWidget so that an override of setVisible does not run during construction.
    QWidget::setVisible(false);
}

// Moves the caret as well as showing it: the position is stored, so a later Position() answers the
// same place. A position of height 0 still gets a widget one pixel high, and raise() keeps it
// above the embedded controls, which are its siblings.
void TAEHcursor::ShowAt(const TAEHposition& position) {
    position_ = position;
    visible_ = true;
    SetBounds(position.left, position.top, 3, std::max(position.height, 1));
    setVisible(true);
    raise();
}

// The position is kept, so showCaretIfDue can bring the caret back where it was.
void TAEHcursor::HideCaret() {
    visible_ = false;
    setVisible(false);
}

// Only the leftmost of the widget's three pixel columns is painted; the caret looks one pixel
// wide.
void TAEHcursor::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRect(0, 0, 1, height()), palette().color(QPalette::Text));
}

// ---------------------------------------------------------------------------------------
// Embedded objects: the box hears which moved and parks their controls until the layout
// has ended.

class TAEHbox::ObjectRelay : public LayoutObjectHost {
public:
    explicit ObjectRelay(TAEHbox& box) : box_(box) {}
    // Forwarded at the time of the call rather than bound once, because SetObjectHost may change
    // or clear the host after the layout was given this relay.
    void Prepare(MarkupObject& object, int availableWidth) override {
        if (box_.objectHost_) {
            box_.objectHost_->Prepare(object, availableWidth);
        }
    }
    // Without a host, objects stand at the bottom.
    int VerticalAlignmentOf(const MarkupObject& object) const override {
        return box_.objectHost_ ? box_.objectHost_->VerticalAlignmentOf(object) : AlignBottom;
    }
    // Parks the object's control at once and notes the object, so that placeObjects can move the
    // control to its character when the layout is complete. Without a host there is nothing to
    // place and nothing is noted.
    void NeedsPlacement(MarkupObject& object) override {
        if (!box_.objectHost_) {
            return;
        }
        if (QWidget* control = box_.objectHost_->ControlOf(object)) {
            control->move(ParkedLeft, control->y());
        }
        // An object reported twice in one layout is noted once, since placeObjects removes a
        // single entry when it finds the object's character.
        if (std::find(box_.unplaced_.begin(), box_.unplaced_.end(), &object) == box_.unplaced_.end()) {
            box_.unplaced_.push_back(&object);
        }
    }

private:
    TAEHbox& box_;
};

// ---------------------------------------------------------------------------------------
// What the text and paragraph attributes edit through.

class TAEHbox::EditTarget : public TextEditTarget {
public:
    explicit EditTarget(TAEHbox& box) : box_(box) {}

    // With no selection both ends are the caret, so the list holds the caret's paragraph alone. A
    // caret index of -1 gives an empty list: the loop starts at 0 and its last index is -1.
    std::vector<TAEHparag*> selectedParagraphs() override {
        std::vector<TAEHparag*> list;
        const int first = box_.GetSelStart().first;
        const int last = box_.GetSelEnd().first;
        for (int i = std::max(first, 0); i <= last && i < box_.layout_->Count(); ++i) {
            list.push_back(&box_.layout_->Paragraph(i));
        }
        return list;
    }
    // Null when the caret stands in no paragraph of the layout, so callers must test the answer.
    TAEHparag* caretParagraph() override {
        const int index = box_.caret_->Position().paragraphIndex;
        return index >= 0 && index < box_.layout_->Count() ? &box_.layout_->Paragraph(index) : nullptr;
    }
    void makeUndoRecord(const QString& caption) override { box_.MakeUndoRecord(caption); }
    void beginUpdate() override { box_.BeginUpdate(); }
    void endUpdate() override { box_.EndUpdate(); }
    // Lays out only the paragraphs the selection touches. Objects in them may have been parked by
    // that, so placeObjects has to follow before the repaint.
    void relayoutSelection() override {
        box_.layout_->Relayout(box_.GetSelStart().first, box_.GetSelEnd().first);
        box_.placeObjects();
        box_.update();
    }
    ParagraphList& paragraphs() override { return box_.paragraphs_; }
    // The paragraph index is raised to 0 when the caret has no place yet, so the answer does not
    // show whether the caret was valid.
    TextPosition caret() override {
        const TAEHposition& pos = box_.caret_->Position();
        return {std::max(pos.paragraphIndex, 0), pos.charIndex};
    }
    TextPosition selectionStart() override {
        const auto [p, c] = box_.GetSelStart();
        return {std::max(p, 0), c};
    }
    TextPosition selectionEnd() override {
        const auto [p, c] = box_.GetSelEnd();
        return {std::max(p, 0), c};
    }
    // Needs a context from SetBook, as the pointer is dereferenced untested. CopyToClipboard and
    // PasteFromClipboard check both book pointers before they use the stream functions.
    MarkupContext& markupContext() override { return *box_.bookContext_; }
    FormattedTextObjects& bookObjects() override { return *box_.bookObjects_; }
    // Null for a box without a text object.
    engine::TAEHtesto* exportText() override { return box_.textObject_ ? box_.textObject_->SourceText() : nullptr; }
    void pasted(int firstParagraph, int count) override {
        // The caret's paragraph keeps what was before the caret; the tail split off it
        // follows the pasted paragraphs.
        const TAEHposition caret = box_.caret_->Position();
        // The list of paragraphs has changed, so the old layout is dropped before the new one is
        // made. The caret was copied first because relayout gives it a new position. With the
        // caret at (3, 5) and two paragraphs pasted from 4 on, the selection then runs from (3, 5)
        // to (6, 0), the start of the tail.
        box_.layout_->Reset();
        box_.relayout();
        box_.UpdateSelection(caret.paragraphIndex, caret.charIndex, firstParagraph + count, 0);
        box_.reportSelection();
    }

private:
    TAEHbox& box_;
};

// ---------------------------------------------------------------------------------------
// Painting

// The glyphs of the pieces painting drew, placed by the stored widths, so that a page
// painted again draws them without shaping its text again. A piece is made again when
// its paragraph was laid out again or its widths changed.
struct TAEHbox::GlyphCache {
    // Identifies a piece by its paragraph's address and character range. An address says nothing
    // about content and may be used again by another paragraph, which is why SetParagraphs empties
    // the map.
    struct Key {
        const TAEHparag* paragraph;
        int first;
        int last;
        bool operator==(const Key&) const = default;
    };
    // The serial, the width count and the face record what the glyphs were made from; glyphsOf
    // makes them again if one of the three differs. The colour is not recorded, as the painter's
    // pen supplies it, so selecting a whole piece does not rebuild it.
    struct Piece {
        quint64 serial = 0;
        quint32 widthChanges = 0;
        FontSpec face;
        QGlyphRun glyphs;
    };
    friend size_t qHash(const Key& key, size_t seed = 0) noexcept {
        return qHashMulti(seed, quintptr(key.paragraph), key.first, key.last);
    }

    // Pieces of texts no longer shown, or cut differently since, are dropped all at once
    // when there are this many.
    static constexpr qsizetype MaxPieces = 1 << 16;

    // A drawn font and the glyphs of the stored characters in it, looked up when first drawn.
    struct Face {
        QRawFont raw;
        // An entry counts only when its bit in known is set.
        std::array<quint32, 256> glyphs;
        std::bitset<256> known;

        // Each stored byte is one Windows-1252 character, so 256 entries cover a face. A character
        // the font cannot map is remembered as glyph 0, the font's mark for a missing character,
        // and is not looked up again.
        quint32 glyphFor(unsigned char byte) {
            if (!known[byte]) {
                const QChar ch = platform::text::cp1252ToUnicode(byte);
                // Goes in as the room in the output, one glyph, and comes back as the number
                // written.
                int count = 1;
                if (!raw.glyphIndexesForChars(&ch, 1, &glyphs[byte], &count) || count != 1) {
                    glyphs[byte] = 0;
                }
                known[byte] = true;
            }
            return glyphs[byte];
        }
    };

    QHash<Key, Piece> pieces;
    // Faces are kept when the pieces are cleared, since they depend on the font and not on the
    // text.
    QHash<FontSpec, Face> faces;
};

// Lives for one paint event. It keeps the font, pen and width comparisons already settled in that
// event, so that neighbouring pieces of the same look cost little, while glyphs that should
// outlast the event go to the box's GlyphCache.
class TAEHbox::Painter {
public:
    Painter(TAEHbox& box, QPainter& painter, const QRect& clip) : box_(box), p_(painter), clip_(clip) {}

    // The order matters: the background covers the clip, the border goes over it and the text
    // comes last. The piece limit is tested only here, before drawing, so one paint may take the
    // cache past it.
    void paint() {
        if (box_.glyphs_->pieces.size() > GlyphCache::MaxPieces) {
            box_.glyphs_->pieces.clear();
        }
        background();
        border();
        // numbering() reads laid.number, so the numbers must be current before the first paragraph
        // is drawn.
        box_.layout_->NumberParagraphs();
        for (int i = 0; i < box_.layout_->Count(); ++i) {
            const LaidParagraph& laid = box_.layout_->At(i);
            if (laid.bottom >= clip_.top() && laid.top <= clip_.bottom()) {
                paragraph(i);
            }
        }
    }

private:
    // The two fills use opposite diagonals, light and dark, which together make a crossed pattern
    // with the background showing between the lines.
    void hatch(const QRect& rect) {
        const QPalette& pal = box_.palette();
        p_.fillRect(rect, QBrush(pal.color(QPalette::Light), Qt::FDiagPattern));
        p_.fillRect(rect, QBrush(pal.color(QPalette::Dark), Qt::BDiagPattern));
    }

    // Answers a point, in the box's coordinates, where one tile has its corner; the other tiles
    // follow from it in both directions.
    QPoint tileOrigin(const QSize& tile) const {
        // Rounds down to a multiple of step for negative values too, where % alone would round
        // towards zero. For v = -7 and step = 5, v % step is -2, the corrected remainder is 3 and
        // the result is -10.
        const auto floorTo = [](int v, int step) { return v >= 0 ? v - v % step : v - ((v % step) + step) % step; };
        // A cell at x = 130 with tiles 50 wide gets -30, which is 100 in its parent's coordinates
        // and so a line of the parent's grid.
        if (box_.IsCellBox()) {
            // Continue the page's grid of tiles.
            return {-(box_.x() % tile.width()), -(box_.y() % tile.height())};
        }
        // With backScrolls_ set, the grid starts at the page's scroll position and so shifts
        // against the text as the page scrolls. Otherwise it is tied to the box's own corner.
        if (box_.backScrolls_ && box_.page_) {
            return box_.page_->ScrollPosition();
        }
        return {floorTo(clip_.left(), tile.width()), floorTo(clip_.top(), tile.height())};
    }

    void background() {
        const QColor colour = EbookColour(box_.backColour_);
        if (!box_.backPicture_.isNull()) {
            // The colour is needed only where the picture may let it through. A cell leaves out
            // the colour, so what its parent drew stays visible behind a picture that is not
            // opaque.
            if (!box_.pictureOpaque_ && !box_.IsCellBox()) {
                p_.fillRect(clip_, colour);
            }
            const QSize tile = box_.backPicture_.size();
            const QPoint origin = tileOrigin(tile);
            // The extra tile is taken off because integer division rounds towards zero. With the
            // origin at 100, the clip's left at 30 and tiles 50 wide, -70 / 50 is -1, which alone
            // would start at 50 and leave a gap; one less starts at 0.
            const int startX = origin.x() + ((clip_.left() - origin.x()) / tile.width() - 1) * tile.width();
            const int startY = origin.y() + ((clip_.top() - origin.y()) / tile.height() - 1) * tile.height();
            p_.save();
            // The first and last tiles reach beyond the clip and must not draw there.
            p_.setClipRect(clip_);
            for (int y = startY; y <= clip_.bottom(); y += tile.height()) {
                for (int x = startX; x <= clip_.right(); x += tile.width()) {
                    p_.drawImage(x, y, box_.backPicture_);
                }
            }
            p_.restore();
        } else if (!box_.noBackground_) {
            p_.fillRect(clip_, colour);
        }
        // Hatching marks a box that could be edited but is locked; a read-only box is left plain.
        if (box_.Locked() && !box_.ReadOnly()) {
            hatch(clip_);
        }
    }

    void border() {
        BoxFrameSet* frameSet = box_.boxFrameSet_;
        if (!frameSet || !frameSet->ShowBoundaries() || box_.Locked()) {
            return;
        }
        const QPalette& pal = box_.palette();
        // One ring is drawn per pixel of width, each a pixel further in, dark at the top and left
        // and light at the bottom and right.
        if (box_.borderWidth_ > 0) {
            for (int i = 0; i < box_.borderWidth_; ++i) {
                const QRect r = box_.rect().adjusted(i, i, -i, -i);  // right() and bottom() are inside
                p_.setPen(pal.color(QPalette::Dark));
                p_.drawLine(r.topLeft(), r.topRight());
                p_.drawLine(r.topLeft(), r.bottomLeft());
                p_.setPen(pal.color(QPalette::Light));
                p_.drawLine(r.bottomLeft(), r.bottomRight());
                p_.drawLine(r.topRight(), r.bottomRight());
            }
        } else if (!frameSet->ReadOnly()) {
            p_.setBackground(Qt::white);
            // In opaque mode the gaps between the dots are filled with white, so the frame shows
            // on a background of any colour. The mode is set back afterwards, or the text drawn
            // later would get white boxes behind it.
            p_.setBackgroundMode(Qt::OpaqueMode);
            p_.setPen(QPen(Qt::black, 1, Qt::DotLine));
            p_.setBrush(Qt::NoBrush);
            // A one-pixel outline covers one pixel more than the rectangle's size, so the
            // rectangle is made smaller to keep the right and bottom edges inside the box.
            p_.drawRect(box_.rect().adjusted(0, 0, -1, -1));
            p_.setBackgroundMode(Qt::TransparentMode);
        }
    }

    // The font in force, with what was drawn last.
    struct RunFont {
        FontSpec face;
        QColor colour;
        // 1 moves the text down by half the font's height, 2 moves it up by as much, and other
        // values leave it on the baseline.
        quint8 vert = 0;
    };

    // Glyph runs carry their font: the painter is given the font in force only before
    // text is drawn through it (applyFont), since setting a painter's font resolves it for
    // the device each time.
    void setFont(const RunFont& run) {
        // A face already in force skips the lookup, and a new one is built once per paint, with
        // metrics for the device painted on. The painter itself is not told here, so code that
        // uses drawText or the painter's font must call applyFont first.
        if (!current_ || !(current_->face == run.face)) {
            auto it = fonts_.find(run.face);
            if (it == fonts_.end()) {
                const QFont font = QFontFor(run.face);
                it = fonts_.emplace(run.face, Font{run.face, font, QFontMetrics(font, p_.device())}).first;
            }
            current_ = &it->second;
        }
        setPen(run.colour);
        const int height = current_->metrics.height();
        // Integer halves: a font 17 pixels high moves the text 8 down or 8 up. The shift is kept
        // for the pieces that follow, until the next setFont.
        vshift_ = run.vert == 1 ? height / 2 : (run.vert == 2 ? -(height / 2) : 0);
    }

    // Compares addresses, which works because entries of fonts_ do not move.
    void applyFont() {
        if (applied_ != current_) {
            p_.setFont(current_->font);
            applied_ = current_;
        }
    }

    // pen_ mirrors the painter's pen, so text colours should be changed through here. border()
    // sets the painter's pen directly, but pen_ is still an invalid colour then and the first text
    // colour is set regardless.
    void setPen(const QColor& colour) {
        if (colour != pen_) {
            p_.setPen(colour);
            pen_ = colour;
        }
    }

    // Draws the mark in front of a paragraph's first line: a number in mode 6, a bullet in mode
    // 10, nothing otherwise. It expects the paragraph's own font to be in force already, as
    // paragraph() arranges.
    void numbering(const LaidParagraph& laid, int textTop) {
        const TAEHparag& para = *laid.paragraph;
        const quint8 mode = para.style.GetNumbering();
        if ((mode != 6 && mode != 10) || laid.lines.empty()) {
            return;
        }
        const TAEHline& first = laid.lines.front();
        const int l = LayoutLength(para.style.GetLeftMargin()) + (box_.IsCellBox() ? box_.layout_->CellInset() : 0);
        const int indent = LayoutLength(para.style.GetFirstIndent());
        // The mark's top is the first line's baseline less the ascent of the first run, so a mark
        // in a font of that ascent stands on the line's baseline even when something taller raised
        // the line.
        const int ascent0 = para.length() > 0 ? para.runs.front().ascent : first.ascent;
        const int top = textTop + first.top + first.ascent - ascent0;
        // setFont only noted the font; the painter must have it now, because the metrics below are
        // read from the painter.
        applyFont();
        const QFontMetrics fm(p_.font());
        if (mode == 6) {
            const QString mark = QString::number(laid.number) + QStringLiteral(". ");
            const int width = fm.horizontalAdvance(mark);
            // With a left margin of 40 and a mark 18 wide, an indent of -15 puts the mark at 25,
            // an indent of 0 puts it at 22 so that it ends where the text begins, and an indent of
            // 20 leaves room for it at 40.
            const int x = indent < 0 ? l + indent : (indent < width ? l - width : l);
            p_.drawText(x, top + fm.ascent(), mark);
        } else {
            // The Wingdings bullet is drawn rather than taken from a font.
            const int x = indent < 0 ? l + indent : (indent > 9 ? l : l - 10);
            // The dot is a third of the ascent across, at least 3 pixels: an ascent of 14 gives 4.
            // It is centred at about half the height of a small x above the baseline.
            const int size = std::max(3, fm.ascent() / 3);
            p_.save();
            p_.setRenderHint(QPainter::Antialiasing);
            p_.setBrush(p_.pen().color());
            p_.drawEllipse(QRect(x + 1, top + fm.ascent() - fm.xHeight() / 2 - size / 2 - 1, size, size));
            p_.restore();
        }
    }

    // Sets up what the lines need, which is laid_ for the glyph cache, the paragraph's font for
    // the mark and checkWidths_, and then draws the lines that meet the clip.
    void paragraph(int index) {
        const LaidParagraph& laid = box_.layout_->At(index);
        laid_ = &laid;
        TAEHparag& para = *laid.paragraph;
        const int textTop = laid.textTop();
        // In an editable page box, paragraphs that come from the leading or trailing text are
        // hatched to set them apart from the text that can be edited.
        if (!box_.ReadOnly() && !box_.IsCellBox() && para.origin != MainText) {
            hatch(QRect(0, laid.top - 2, box_.width(), laid.bottom - laid.top + 4));
        }
        const TAEHParaStyle& style = para.style;
        RunFont run{style.fontSpec(), EbookColour(style.GetColor()), style.GetVertPosition()};
        setFont(run);
        numbering(laid, textTop);
        checkWidths_ = !laid.widthsChecked;
        bool allLines = true;
        for (size_t l = 0; l < laid.lines.size(); ++l) {
            // line() stands first in the condition so that it is called even after an earlier line
            // answered false; the other way round, the lines after the first one skipped would not
            // be drawn.
            allLines = line(index, laid, static_cast<int>(l), textTop) && allLines;
        }
        // A paragraph only partly inside the clip still has unchecked widths, so the flag waits
        // for a paint that reaches every line.
        if (allLines) {
            box_.layout_->At(index).widthsChecked = true;
        }
    }

    // The run style in force at a character: the last one started at or before it.
    RunFont runAt(const TAEHparag& para, int ch) const {
        const TAEHParaStyle& style = para.style;
        // A run without a style of its own carries on the style before it, hence the walk
        // backwards. If no earlier run names a valid style, the paragraph's style applies.
        for (int r = para.runIndex(ch); r >= 0; --r) {
            const int run = para.runs[static_cast<size_t>(r)].runStyle;
            if (run >= 0 && run < static_cast<int>(para.runStyles.size())) {
                const TAEHFontStyle& font = para.runStyles[static_cast<size_t>(run)];
                return {font.fontSpec(), EbookColour(font.GetColor()), font.GetVertPosition()};
            }
        }
        return {style.fontSpec(), EbookColour(style.GetColor()), style.GetVertPosition()};
    }

    RunFont linkFont(const TAEHparag& para, const RunFont& run) const {
        RunFont link = run;
        // The link's style bits are toggled, not added: an underlining link style underlines plain
        // text, but takes the underline off a run that already has one.
        link.face.style = static_cast<quint8>((run.face.style ^ para.style.GetLinkStyle()) & StyleBitsMask);
        link.colour = EbookColour(para.style.GetLinkColor());
        // A link size of 0 keeps the size of the run.
        if (para.style.GetLinkSize() > 0) {
            link.face.pointSize = para.style.GetLinkSize();
        }
        return link;
    }

    // Answers whether the line was painted (it meets the clip).
    bool line(int index, const LaidParagraph& laid, int lineIndex, int textTop) {
        TAEHparag& para = *laid.paragraph;
        const TAEHline& ln = laid.lines[static_cast<size_t>(lineIndex)];
        if (textTop + ln.top > clip_.bottom() || textTop + ln.top + ln.height < clip_.top()) {
            return false;
        }
        const int baseline = textTop + ln.top + ln.ascent;
        // The same starting point is used by placeObjects, so that controls stand where the gaps
        // for them are left here.
        int x = ln.left + ln.shift;
        const int end = ln.firstChar + ln.count;

        // The selected characters of this line: [selFrom, selTo).
        int selFrom = end;
        // Both bounds start at the line's end, which makes an empty range for lines outside the
        // selection.
        int selTo = end;
        if (box_.selectionShown_ && box_.hasSelection_) {
            const auto [sp, sc] = box_.GetSelStart();
            const auto [ep, ec] = box_.GetSelEnd();
            if (index >= sp && index <= ep) {
                // For a selection from (2, 5) to (4, 3), a line of paragraph 3 is taken whole and
                // a line of paragraph 4 with characters 0 to 9 gives [0, 3). A later line of
                // paragraph 4 starting at 10 gives [10, 3), which no character can meet.
                selFrom = index == sp ? std::max(sc, ln.firstChar) : ln.firstChar;
                selTo = index == ep ? std::min(ec, end) : end;
            }
        }
        const QColor highlight = box_.palette().color(QPalette::Highlight);
        const QColor highlightText = box_.palette().color(QPalette::HighlightedText);

        // A line may begin in the middle of a run, so its style is looked up rather than taken
        // from a run that starts here.
        RunFont run = runAt(para, ln.firstChar);
        qint32 linkInForce = -1;
        setFont(run);
        widths_.resize(static_cast<size_t>(ln.count));
        para.charWidths(ln.firstChar, end, widths_.data());
        const qint32* const widths = widths_.data() - ln.firstChar;  // indexed by character
        size_t r = ln.count > 0 ? static_cast<size_t>(para.runIndex(ln.firstChar)) : 0;
        int i = ln.firstChar;
        while (i < end) {
            // Moves on to the run holding character i; a loop, so that runs ending at or before i
            // are passed over too.
            while (para.runEnd(r) <= i) {
                ++r;
            }
            const TextRun& rec = para.runs[r];
            const bool startsRun = rec.start == i && rec.runStyle >= 0;
            // The first character is left out because runAt has already found its style. run holds
            // the plain style without the link's look, so text after a link gets its own look
            // back.
            if (startsRun && rec.runStyle < static_cast<int>(para.runStyles.size()) && i != ln.firstChar) {
                const TAEHFontStyle& font = para.runStyles[static_cast<size_t>(rec.runStyle)];
                run = {font.fontSpec(), EbookColour(font.GetColor()), font.GetVertPosition()};
            }
            // The font is chosen again only where the look can change: at the line's start, at a
            // run with a style and where the link begins, ends or becomes another.
            if (rec.link != linkInForce || startsRun || i == ln.firstChar) {
                linkInForce = rec.link;
                setFont(linkInForce >= 0 ? linkFont(para, run) : run);
            }
            // An object takes up one character. Only its width is stepped over here; its control
            // was put in that gap by placeObjects.
            if (rec.start == i && rec.object >= 0) {
                x += widths[i];
                ++i;
                continue;
            }
            // A piece: characters with no run change, the same link, no object, and on
            // one side of every selection boundary.
            const bool selected = i >= selFrom && i < selTo;
            size_t q = r;
            int j = std::min(end, para.runEnd(q));
            // Joins following runs that change nothing visible, so that they are drawn and cached
            // as one piece. Since j is below end, the line goes on after run q and runs[q + 1]
            // exists.
            while (j < end) {
                const TextRun& next = para.runs[q + 1];
                if (next.runStyle >= 0 || next.link != linkInForce || next.object >= 0) {
                    break;
                }
                ++q;
                j = std::min(end, para.runEnd(q));
            }
            // Characters 10 to 19 with 13 to 15 selected become the pieces [10, 13), [13, 16) and
            // [16, 20), one per turn of the outer loop.
            for (const int bound : {selFrom, selTo}) {
                if (bound > i && bound < j) {
                    j = bound;
                }
            }
            x += piece(para, r, i, j, widths, x, baseline + vshift_, ln, textTop, selected, highlight, highlightText);
            i = j;
        }
        return true;
    }

    // Whether the widths stored for characters first..last-1 (from run r on) are the
    // drawn font's own: every run's width table agrees with the font in force (compared
    // once per table and font). Such widths need no check against the drawn font.
    bool drawnFontsWidths(const TAEHparag& para, size_t r, int last) {
        for (; r < para.runs.size() && para.runs[r].start < last; ++r) {
            const qint32 font = para.runs[r].font;
            // Without a width table there is nothing to compare, so the piece has to be measured.
            if (font < 0 || static_cast<size_t>(font) >= para.fonts.size() || !para.fonts[static_cast<size_t>(font)]) {
                return false;
            }
            const FontWidths* table = para.fonts[static_cast<size_t>(font)].get();
            const auto known = std::find_if(agreeing_.begin(), agreeing_.end(),
                                            [&](const Agreement& a) { return a.table == table && a.font == current_; });
            bool agrees = false;
            if (known != agreeing_.end()) {
                agrees = known->agrees;
            } else {
                const QFontMetrics& fm = current_->metrics;
                // Answers the width of a character alone or after another, the latter with kerning
                // included. If A is 10 wide and AV is 18, V counts as 8 after A.
                agrees = table->agreesWith(current_->face, p_.device()->logicalDpiX(), [&fm](QChar prev, QChar ch) {
                    return prev.isNull() ? fm.horizontalAdvance(ch)
                                         : fm.horizontalAdvance(QString(prev) + ch) - fm.horizontalAdvance(prev);
                });
                // The answer is kept whether or not the table agreed, so a disagreeing table is
                // not measured again in this paint.
                agreeing_.push_back({table, current_, agrees});
            }
            if (!agrees) {
                return false;
            }
        }
        return true;
    }

    // Draws characters first..last-1 (from run r on) from x on the line's baseline (moved
    // for raised and lowered text); answers the stored width they had.
    int piece(TAEHparag& para, size_t r, int first, int last, const qint32* widths, int x, int drawBaseline,
              const TAEHline& ln, int textTop, bool selected, const QColor& highlight, const QColor& highlightText) {
        int stored = 0;
        for (int k = first; k < last; ++k) {
            stored += widths[k];
        }
        // Kept so that the pen can be put back after selected text; the next piece may have the
        // same run style and then does not set its colour again.
        const QColor colour = pen_;
        if (!checkWidths_ || drawnFontsWidths(para, r, last)) {
            // Drawn before at these widths, or measured in the drawn font: the glyphs are
            // placed by the stored widths.
            if (selected) {
                // The highlight covers the height of the line rather than of the font, so pieces
                // of different sizes make one even band.
                p_.fillRect(QRect(x, textTop + ln.top, stored, ln.height), highlight);
                setPen(highlightText);
            }
            drawGlyphs(x, drawBaseline, glyphsOf(para, first, last, widths), stored);
            setPen(colour);
            return stored;
        }
        // One byte decodes to one character, so the character at k - first belongs to the stored
        // byte k.
        const QString text = platform::text::decodeCp1252(para.text.constData() + first, last - first);
        const QFontMetrics& fm = current_->metrics;
        const int measured = fm.horizontalAdvance(text);
        // Differences of up to 4 pixels over the piece are accepted. With 100 stored, a measured
        // 103 is still drawn at the stored widths, while 106 is drawn as measured.
        const int drawnWidth = std::abs(measured - stored) > 4 ? measured : stored;
        if (selected) {
            p_.fillRect(QRect(x, textTop + ln.top, drawnWidth, ln.height), highlight);
            setPen(highlightText);
        }
        if (drawnWidth == stored) {
            drawGlyphs(x, drawBaseline, glyphsOf(para, first, last, widths), stored);
        } else {
            // The stored widths are off: draw character by character at measured
            // places and keep the new widths for later layouts.
            applyFont();
            int cx = x;
            QChar prev;
            for (int k = first; k < last; ++k) {
                const QChar ch = text.at(k - first);
                p_.drawText(cx, drawBaseline, QString(ch));
                const int w = prev.isNull() ? fm.horizontalAdvance(ch)
                                            : fm.horizontalAdvance(QString(prev) + ch) - fm.horizontalAdvance(prev);
                // A width is the advance after the previous character, the same way
                // drawnFontsWidths compares them. The line being drawn works on its own copy of
                // the widths and is not affected.
                para.setCharWidth(k, w);
                cx += w;
                prev = ch;
            }
        }
        setPen(colour);
        // The stored width is answered even when the text was drawn at measured places, so that
        // the next piece starts where the layout expects it.
        return stored;
    }

    // Draws a glyph run on the baseline from x, with the lines under and through it that
    // its font asks for, `width` long in the pen's colour. The lines are drawn here rather
    // than by the glyph run: on a box that does not stand at its window's corner, Qt places
    // a glyph run's own lines by the box's offset twice, away from the text.
    void drawGlyphs(int x, int baseline, const QGlyphRun& glyphs, int width) {
        p_.drawGlyphRun(QPointF(x, baseline), glyphs);
        const QFont& font = current_->font;
        if (!font.underline() && !font.strikeOut()) {
            return;
        }
        const QFontMetrics& fm = current_->metrics;
        // Fonts whose metrics give no line thickness still get a visible line of one pixel.
        const int thickness = std::max(1, fm.lineWidth());
        const QColor colour = p_.pen().color();
        if (font.underline()) {
            p_.fillRect(QRect(x, baseline + std::max(1, fm.underlinePos()), width, thickness), colour);
        }
        if (font.strikeOut()) {
            // The strike-out position is counted upwards from the baseline and the underline
            // position downwards, hence the different signs.
            p_.fillRect(QRect(x, baseline - fm.strikeOutPos(), width, thickness), colour);
        }
    }

    struct Font {
        FontSpec face;
        QFont font;
        QFontMetrics metrics;
    };

    // The glyphs of characters first..last-1 in the font in force, each at its stored width
    // after the one before. Blanks inside a run draw nothing and are left out (lines under
    // and through the text are drawn apart, by the run's width).
    const QGlyphRun& glyphsOf(const TAEHparag& para, int first, int last, const qint32* widths) {
        GlyphCache& cache = *box_.glyphs_;
        const LaidParagraph& laid = *laid_;
        // A miss inserts an empty piece that is filled in below. The reference is good only as
        // long as nothing else is inserted into pieces, so callers should draw with the answer
        // before they ask for another.
        GlyphCache::Piece& piece = cache.pieces[GlyphCache::Key{&para, first, last}];
        // The three stamps are compared together: a new layout, a changed width or another face
        // for the same characters each make the positions or glyphs out of date.
        if (piece.serial == laid.serial && piece.widthChanges == para.widthChanges() && piece.face == current_->face) {
            return piece.glyphs;
        }
        auto face = cache.faces.find(current_->face);
        if (face == cache.faces.end()) {
            face = cache.faces.insert(current_->face, GlyphCache::Face{QRawFont::fromFont(current_->font), {}, {}});
        }
        QList<quint32> glyphs;
        QList<QPointF> positions;
        glyphs.reserve(last - first);
        positions.reserve(last - first);
        int cx = 0;
        for (int k = first; k < last; ++k) {
            // Taken as unsigned because it indexes 256 entries; as a signed char, bytes from 128
            // up would be negative.
            const auto byte = static_cast<unsigned char>(para.text[k]);
            if (byte != ' ') {
                glyphs << face->glyphFor(byte);
                positions << QPointF(cx, 0);
            }
            // Blanks move the place on although they draw nothing: for "a b" with widths 7, 4 and
            // 8 the two glyphs stand at 0 and 11.
            cx += widths[k];
        }
        piece.glyphs = QGlyphRun();
        piece.glyphs.setRawFont(face->raw);
        piece.glyphs.setGlyphIndexes(glyphs);
        piece.glyphs.setPositions(positions);
        piece.serial = laid.serial;
        piece.widthChanges = para.widthChanges();
        piece.face = current_->face;
        return piece.glyphs;
    }

    TAEHbox& box_;
    QPainter& p_;
    QRect clip_;
    int vshift_ = 0;
    bool checkWidths_ = true;
    // Lets the standard map use Qt's hash for the face.
    struct FaceHash {
        size_t operator()(const FontSpec& face) const noexcept { return qHash(face); }
    };
    std::unordered_map<FontSpec, Font, FaceHash> fonts_;  // its entries stay in place
    const Font* current_ = nullptr;                       // the font in force
    const Font* applied_ = nullptr;                       // the font the painter was given last
    QColor pen_;                                          // the pen's colour
    // Which width tables agree with which drawn fonts, as far as this paint asked.
    struct Agreement {
        // Valid for one table and one font only; both are compared by address, which holds for the
        // length of the paint.
        const FontWidths* table;
        const Font* font;
        bool agrees;
    };
    std::vector<Agreement> agreeing_;
    std::vector<qint32> widths_;           // the widths of the line being painted
    const LaidParagraph* laid_ = nullptr;  // the paragraph being painted
};

// ---------------------------------------------------------------------------------------
// The box

TAEHbox::TAEHbox(QWidget* parent)
    : TDragCustomControl(parent),
      id_(nextBoxId++),
      relay_(std::make_unique<ObjectRelay>(*this)),
      editTarget_(std::make_unique<EditTarget>(*this)),
      textAttributes_(std::make_unique<TAEHTextAttributes>(*editTarget_)),
      paraAttributes_(std::make_unique<TAEHParaAttributes>(*editTarget_)),
      layout_(std::make_unique<TextLayout>(paragraphs_, relay_.get())),
      glyphs_(std::make_unique<GlyphCache>()),
      caret_(new TAEHcursor(this)) {
    setFocusPolicy(Qt::StrongFocus);
    // Moves without a pressed button are needed by hover(), for the pointer's shape and the link
    // hints.
    setMouseTracking(true);
    setAcceptDrops(true);
    setMinimumWidth(MinimumWidth);
}

TAEHbox::~TAEHbox() {
    // The base also stops listening to focus changes in its destructor; a box destroyed
    // while it has the focus must not hear of the focus leaving it once its parts are gone.
    disconnect(qApp, &QApplication::focusChanged, this, nullptr);
}

// The host is not owned and must outlive its use here. Null is allowed: objects are then neither
// placed nor searched for.
void TAEHbox::SetObjectHost(BoxObjectHost* host) {
    objectHost_ = host;
}

// Takes over the paragraphs and shows them. The selection is ended first, while the layout still
// matches the old paragraphs, because its repaint reads their places.
void TAEHbox::SetParagraphs(ParagraphList paragraphs) {
    BeginUpdate();
    EndSelection();
    paragraphs_ = std::move(paragraphs);
    // The keys hold addresses of the paragraphs just replaced.
    glyphs_->pieces.clear();
    layout_->Reset();
    EndUpdate();
    // Comes after EndUpdate, and before the caret is set, since the caret's position is read from
    // the new layout.
    relayout();
    // FirstMain() is negative for a box without main text; the caret then starts from the first
    // paragraph there is.
    setCaret(layout_->Move(layout_->PositionOf(std::max(layout_->FirstMain(), 0), 0), CaretMove::TextStart).position);
}

// Joins the three texts into one list, leading, main and trailing in that order, and marks the
// outer ones by origin. Selecting all, editing and saving later go by that mark.
void TAEHbox::LoadText(MarkupContext& context, QByteArrayView main, QByteArrayView leading, QByteArrayView trailing) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    ParagraphList all = leading.isEmpty() ? ParagraphList{} : ReadText(leading, context);
    for (auto& para : all) {
        para->origin = LeadingText;
    }
    leadingCount_ = static_cast<int>(all.size());
    for (auto& para : ReadText(main, context)) {
        all.push_back(std::move(para));
    }
    ParagraphList after = trailing.isEmpty() ? ParagraphList{} : ReadText(trailing, context);
    trailingCount_ = static_cast<int>(after.size());
    for (auto& para : after) {
        para->origin = TrailingText;
        all.push_back(std::move(para));
    }
    SetParagraphs(std::move(all));
    QApplication::restoreOverrideCursor();
}

// The result ends with a zero byte, also for an empty text.
QByteArray TAEHbox::SaveText() const {
    QByteArray out;
    WriteText(out, paragraphs_);  // the main text only
    out.append('\0');
    return out;
}

// Answers false, with the text shown left as it is, when there is no text object or its text is
// not of version 2.
bool TAEHbox::LoadFromObject() {
    if (!textObject_) {
        return false;
    }
    if (textObject_->TextVersion() != 2) {
        engine::ShowError(QStringLiteral("baco; testo ver 1 ancora pres in aehBox!"));
        return false;
    }
    // The three contents are held here because LoadText takes views, which need the bytes to stay
    // alive until it returns.
    const QByteArray main = textObject_->MainContent();
    const QByteArray leading = textObject_->LeadingContent();
    const QByteArray trailing = textObject_->TrailingContent();
    LoadText(textObject_->Context(), main, leading, trailing);
    reportSelection();
    if (page_) {
        // Loading goes through the same calls as a change, so the page's modified mark is cleared
        // once the text is in place.
        page_->SetModified(false);
    }
    return true;
}

bool TAEHbox::SaveToObject() {
    if (!textObject_) {
        return false;
    }
    textObject_->StoreContent(SaveText());
    return true;
}

// Resizes the box to its text at the layout width it already has. The bounds are set inside an
// update so that resizeEvent does not lay out again for the narrower or wider box.
void TAEHbox::FitToText(int left, int top) {
    LayoutForWidth(layout_->LayoutWidth());
    const int inset = IsCellBox() ? layout_->CellInset() : 0;
    BeginUpdate();
    SetBounds(left, top, std::max(layout_->NeededWidth(), MinimumWidth), TextHeight() + inset);
    EndUpdate();
    update();
}

// Searches the object runs of the whole text for the one whose control this is. An unknown control
// gives a default position, which SelectObject tests with valid().
TAEHposition TAEHbox::ObjectPosition(const QWidget* control) const {
    if (!control || !objectHost_) {
        return {};
    }
    for (int p = 0; p < layout_->Count(); ++p) {
        const TAEHparag& para = layout_->Paragraph(p);
        for (const TextRun& run : para.runs) {
            const int object = run.object;
            if (object >= 0 && object < static_cast<int>(para.objects.size()) && run.start < para.length() &&
                para.objects[object] && objectHost_->ControlOf(*para.objects[static_cast<size_t>(object)]) == control) {
                return layout_->PositionOf(p, run.start);
            }
        }
    }
    return {};
}

void TAEHbox::SelectObject(const QWidget* control) {
    const TAEHposition position = ObjectPosition(control);
    if (!position.valid()) {
        return;
    }
    // An object is one character, so the selection runs from it to the next index.
    UpdateSelection(position.paragraphIndex, position.charIndex, position.paragraphIndex, position.charIndex + 1);
    reportSelection();
    setFocus(Qt::OtherFocusReason);
}

// Undo records are kept by the page; a box without one makes none.
void TAEHbox::MakeUndoRecord(const QString& caption) {
    if (page_) {
        page_->MakeUndoRecord(*this, caption);
    }
}

void TAEHbox::SetCellBox(int inset) {
    layout_->SetCellInset(inset, true);
}

void TAEHbox::SetBorderWidth(int width) {
    borderWidth_ = width;
    update();
}

// Lays out the whole text for the width, raised to the minimum if needed, and answers the height.
// The box's own size does not change. Objects are placed after the layout, once the lines have
// their final places.
int TAEHbox::LayoutForWidth(int width) {
    BeginUpdate();
    layout_->SetLayoutWidth(std::max(width, MinimumWidth));
    layout_->LayoutAll();
    const int height = TextHeight();
    overflow_ = height > OldScrollLimit;
    EndUpdate();
    placeObjects();
    return height;
}

// A cell or a box without a page takes the bounds as given. A page box grows beyond them, to at
// least the text's height and the page's client width.
void TAEHbox::SetBoxBounds(int left, int top, int width, int height) {
    width = std::max(width, MinimumWidth);
    if (!page_ || IsCellBox()) {
        SetBounds(left, top, width, height);
        return;
    }
    const int client = page_->ClientWidth();
    // Laying out comes before the sizes are worked out, as both the text height and the needed
    // width depend on it. It is skipped during an update and for an empty box.
    if ((width != this->width() || client != layout_->LayoutWidth()) && updateDepth_ == 0 && !paragraphs_.empty()) {
        LayoutForWidth(client);
    }
    height = std::max(height, TextHeight());
    // Asked for 300 with a client width of 400 and text that needs 520, the box becomes 520 wide.
    width = std::max({width, layout_->NeededWidth(), client});
    BeginUpdate();  // the resize must not lay out again
    SetBounds(left, top, width, height);
    EndUpdate();
    updateScrollRanges();
    keepCaretAfterLayout();
    update();
    if (hasFocus()) {
        reportSelection();
    }
}

// TextBottom() is the last row, counted from 0, so a bottom of 99 means a height of 100.
int TAEHbox::TextHeight() const {
    return layout_->TextBottom() + 1;
}

// A page box is laid out for the page's client width, other boxes for their own. The box is not
// resized here, but the page's scroll ranges follow the new text.
void TAEHbox::relayout() {
    const int width = page_ && !IsCellBox() ? page_->ClientWidth() : this->width();
    LayoutForWidth(width);
    if (page_ && !IsCellBox()) {
        updateScrollRanges();
    }
    keepCaretAfterLayout();
    update();
}

// The page scrolls sideways only when the text needs more than the laid-out width.
void TAEHbox::updateScrollRanges() {
    const int needed = layout_->NeededWidth();
    // Needs a page, which the callers have tested. A horizontal range of 0 stands for text that
    // fits, and the height is capped at the largest size Qt allows a widget.
    page_->SetScrollRanges(needed > layout_->LayoutWidth() ? needed : 0, std::min(TextHeight(), QWIDGETSIZE_MAX));
}

// A new layout moves characters: the caret goes to where its character now lies.
void TAEHbox::keepCaretAfterLayout() {
    if (caret_->Position().valid()) {
        const TAEHposition& old = caret_->Position();
        // Paragraph and character index survive a layout; only the pixel place is looked up again.
        caret_->SetPosition(layout_->PositionOf(old.paragraphIndex, old.charIndex));
        showCaretIfDue();
    }
}

// Walks the lines adding up character widths, as the painter does, and moves the control of each
// noted object to its character.
void TAEHbox::placeObjects() {
    if (!objectHost_ || unplaced_.empty()) {
        unplaced_.clear();
        return;
    }
    for (int i = 0; i < layout_->Count(); ++i) {
        const LaidParagraph& laid = layout_->At(i);
        const TAEHparag& para = *laid.paragraph;
        std::vector<qint32> widths;
        for (const TAEHline& ln : laid.lines) {
            int x = ln.left + ln.shift;
            widths.resize(static_cast<size_t>(ln.count));
            para.charWidths(ln.firstChar, ln.firstChar + ln.count, widths.data());
            for (int c = ln.firstChar; c < ln.firstChar + ln.count; ++c) {
                const TextRun& rec = para.runAt(c);
                if (rec.start == c && rec.object >= 0 && rec.object < static_cast<int>(para.objects.size())) {
                    MarkupObject* object = para.objects[static_cast<size_t>(rec.object)];
                    const auto it = std::find(unplaced_.begin(), unplaced_.end(), object);
                    if (object && it != unplaced_.end()) {
                        if (QWidget* control = objectHost_->ControlOf(*object)) {
                            // setParent hides a widget, so show() has to follow the move.
                            if (control->parentWidget() != this) {
                                control->setParent(this);
                            }
                            // The control's top is the line's baseline less the ascent the layout
                            // gave the object's run.
                            control->move(x, laid.textTop() + ln.top + ln.ascent - rec.ascent);
                            control->show();
                        }
                        // Removed even when the object has no control, so that the list holds only
                        // objects still to be found.
                        unplaced_.erase(it);
                    }
                }
                x += widths[static_cast<size_t>(c - ln.firstChar)];
            }
        }
    }
    // Objects whose character was not found are forgotten; their controls stay parked to the left.
    unplaced_.clear();
}

void TAEHbox::resizeEvent(QResizeEvent* event) {
    TDragCustomControl::resizeEvent(event);
    // Code that sets the bounds itself does so inside an update and looks after the layout on its
    // own.
    if (updateDepth_ > 0 || paragraphs_.empty()) {
        return;
    }
    const int wanted = page_ && !IsCellBox() ? page_->ClientWidth() : width();
    // Only a changed width matters. The wanted width is clamped like the layout's; otherwise a box
    // narrower than the minimum would lay out again on each resize.
    if (std::max(wanted, MinimumWidth) != layout_->LayoutWidth()) {
        relayout();
    }
}

void TAEHbox::SetBackColor(quint32 colour) {
    if (colour != backColour_) {
        backColour_ = colour;
        update();
    }
}

void TAEHbox::SetBackgroundPicture(const QImage& picture, bool paintsOpaquely) {
    backPicture_ = picture;
    pictureOpaque_ = paintsOpaquely;
    // IsOpaque() depends on the picture, so its answer may have changed.
    OpacityChanged();
    update();
}

void TAEHbox::SetBackgroundScrolls(bool scrolls) {
    if (scrolls != backScrolls_) {
        backScrolls_ = scrolls;
        update();
    }
}

void TAEHbox::SetNoBackground(bool none) {
    if (none != noBackground_) {
        noBackground_ = none;
        OpacityChanged();
        Invalidate();
    }
}

// A picture decides alone; the background setting counts only without one.
bool TAEHbox::IsOpaque() const {
    if (!backPicture_.isNull()) {
        return pictureOpaque_;
    }
    return !noBackground_;
}

void TAEHbox::SetReadOnly(bool readOnly) {
    TDragCustomControl::SetReadOnly(readOnly);
    // Neither selection nor caret is carried over between editing and reading, in either
    // direction.
    EndSelection();
    caret_->HideCaret();
    for (QObject* child : children()) {
        // Embedded controls follow the box's mode; children of other classes are left alone.
        if (auto* control = qobject_cast<TDragCustomControl*>(child)) {
            control->SetReadOnly(readOnly);
        }
    }
}

void TAEHbox::SetAnimated(bool animated) {
    TDragCustomControl::SetAnimated(animated);
    for (QObject* child : children()) {
        if (auto* control = qobject_cast<TDragCustomControl*>(child)) {
            control->SetAnimated(animated);
        }
    }
}

void TAEHbox::paintEvent(QPaintEvent* event) {
    // Paragraphs and layout may not match during an update, so nothing is drawn; whoever ends the
    // update asks for the repaint.
    if (updateDepth_ > 0) {
        return;
    }
    QPainter painter(this);
    Painter(*this, painter, event->rect()).paint();
}

// ---------------------------------------------------------------------------------------
// Selection

std::pair<int, int> TAEHbox::GetSelStart() const {
    // Without a selection the start and the end are both the caret, so callers can treat the caret
    // as an empty selection.
    if (!hasSelection_) {
        return {caret_->Position().paragraphIndex, caret_->Position().charIndex};
    }
    // The anchor lies after the end when the selection was made backwards, so the earlier of the
    // two is picked here.
    const TAEHposition& first = end_.before(anchor_) ? end_ : anchor_;
    return {first.paragraphIndex, first.charIndex};
}

std::pair<int, int> TAEHbox::GetSelEnd() const {
    if (!hasSelection_) {
        return {caret_->Position().paragraphIndex, caret_->Position().charIndex};
    }
    const TAEHposition& last = end_.before(anchor_) ? anchor_ : end_;
    return {last.paragraphIndex, last.charIndex};
}

// Accepts the indices in either order and beyond the text, and does nothing if no paragraph is
// left after clamping.
void TAEHbox::repaintParagraphs(int first, int last) {
    if (first > last) {
        std::swap(first, last);
    }
    first = std::max(first, 0);
    last = std::min(last, layout_->Count() - 1);
    if (first > last) {
        return;
    }
    // Takes in two rows above and below, enough for the hatching around leading and trailing
    // paragraphs. A paragraph from 100 to 120 repaints rows 98 to 122.
    InvalidateRect(
        QRect(0, layout_->At(first).top - 2, width(), layout_->At(last).bottom - layout_->At(first).top + 5));
}

void TAEHbox::setSelection(const TAEHposition& anchor, const TAEHposition& end) {
    // The old range is read before it is overwritten, so that paragraphs leaving the selection are
    // repainted and lose their highlight.
    const int oldFirst = hasSelection_ ? std::min(anchor_.paragraphIndex, end_.paragraphIndex) : anchor.paragraphIndex;
    const int oldLast = hasSelection_ ? std::max(anchor_.paragraphIndex, end_.paragraphIndex) : anchor.paragraphIndex;
    anchor_ = anchor;
    end_ = end;
    // Two ends in the same place are no selection, so hasSelection_ means that at least something
    // lies between them.
    hasSelection_ = anchor.valid() && end.valid() && !anchor.samePlace(end);
    selectionShown_ = hasSelection_;
    caret_->SetPosition(end);
    showCaretIfDue();
    repaintParagraphs(std::min({oldFirst, anchor.paragraphIndex, end.paragraphIndex}),
                      std::max({oldLast, anchor.paragraphIndex, end.paragraphIndex}));
}

// setSelection leaves the caret at the end; it is then put back to the start, unlike after
// selecting with the mouse or the keys.
void TAEHbox::UpdateSelection(int startParagraph, int startChar, int endParagraph, int endChar) {
    const TAEHposition start = layout_->PositionOf(startParagraph, startChar);
    const TAEHposition end = layout_->PositionOf(endParagraph, endChar);
    setSelection(start, end);
    caret_->SetPosition(start);
    showCaretIfDue();
}

void TAEHbox::SelectAll() {
    const int first = layout_->FirstMain();
    const int last = layout_->LastMain();
    // Leading and trailing texts are not selected, and a box without main text keeps its state.
    if (first >= 0) {
        UpdateSelection(first, 0, last, layout_->Paragraph(last).length());
    }
}

void TAEHbox::EndSelection() {
    if (hasSelection_) {
        const int first = std::min(anchor_.paragraphIndex, end_.paragraphIndex);
        const int last = std::max(anchor_.paragraphIndex, end_.paragraphIndex);
        hasSelection_ = false;
        selectionShown_ = false;
        repaintParagraphs(first, last);
    }
    anchored_ = false;
    selecting_ = false;
    // Anchor and end both go to the caret, so a later selection does not start from an old place.
    anchor_ = end_ = caret_->Position();
}

TAEHbox::SelectionState TAEHbox::SaveSelectionState() const {
    return {hasSelection_, selectionShown_, anchored_, anchor_, end_, caret_->Position(), caret_->CaretVisible()};
}

void TAEHbox::RestoreSelectionState(const SelectionState& state) {
    // Positions are taken again from this box's layout, which may differ from the one
    // they were saved from.
    const auto place = [&](const TAEHposition& pos) {
        // A paragraph index past the end of this text gives an empty position instead of reaching
        // into the layout.
        return pos.valid() && pos.paragraphIndex < layout_->Count()
                   ? layout_->PositionOf(pos.paragraphIndex, pos.charIndex)
                   : TAEHposition{};
    };
    anchor_ = place(state.anchor);
    end_ = place(state.end);
    // Two ends that differed before may now fall together or be missing, so a saved selection is
    // not taken on its word.
    hasSelection_ = state.hasSelection && anchor_.valid() && end_.valid() && !anchor_.samePlace(end_);
    selectionShown_ = hasSelection_ && state.shown;
    anchored_ = hasSelection_ && state.anchored;
    caret_->SetPosition(place(state.caret));
    if (state.caretVisible && caret_->Position().valid()) {
        caret_->ShowAt(caret_->Position());
    } else {
        caret_->HideCaret();
    }
    update();
}

QString TAEHbox::SelectedText() const {
    if (!hasSelection_) {
        return {};
    }
    const auto [sp, sc] = GetSelStart();
    const auto [ep, ec] = GetSelEnd();
    QString text;
    for (int p = sp; p <= ep; ++p) {
        const QByteArray& bytes = layout_->Paragraph(p).text;
        // Only the first and last paragraph are cut; those between are taken whole. In a selection
        // within one paragraph both cuts apply to it.
        const int from = p == sp ? sc : 0;
        const int to = p == ep ? ec : static_cast<int>(bytes.size());
        if (p != sp) {
            text += QStringLiteral("\r\n");
        }
        text += platform::text::decodeCp1252(bytes.constData() + from, std::max(to - from, 0));
    }
    return text;
}

// Lists the visible text as entries of kind, text and rectangle in the box's coordinates: one for
// each line showing text and one for each stretch of linked text on it.
QVariantList TAEHbox::probeTextLines() const {
    QVariantList out;
    for (int p = 0; p < layout_->Count(); ++p) {
        const LaidParagraph& laid = layout_->At(p);
        const TAEHparag& paragraph = *laid.paragraph;
        // Characters first .. end-1 of the paragraph as one entry, when they show text.
        const auto add = [&](const char* kind, int first, int end) {
            const QString text =
                platform::text::decodeCp1252(paragraph.text.constData() + first, end - first).trimmed();
            if (text.isEmpty()) return;
            const TAEHposition from = layout_->PositionOf(p, first);
            // The last character's right edge closes the rectangle, which keeps it on the line the
            // text belongs to.
            const TAEHposition to = layout_->PositionOf(p, end - 1);
            out.append(QVariantMap{{QStringLiteral("kind"), QString::fromLatin1(kind)},
                                   {QStringLiteral("text"), text},
                                   {QStringLiteral("rect"), QRect(QPoint(from.left, from.top),
                                                                  QPoint(to.right - 1, from.top + from.height - 1))}});
        };
        for (const TAEHline& line : laid.lines) {
            const int end = line.firstChar + line.count;
            if (line.count <= 0) continue;
            add("line", line.firstChar, end);
            // Each link's characters on the line.
            for (int i = line.firstChar; i < end;) {
                // Neighbours with the same link make one stretch: for links -1, -1, 4, 4, -1 only
                // the two characters of link 4 are added.
                const qint32 link = paragraph.linkAt(i);
                int next = i + 1;
                while (next < end && paragraph.linkAt(next) == link) ++next;
                if (link >= 0) add("link", i, next);
                i = next;
            }
        }
    }
    return out;
}

// Neither object is owned. While one of them is null, formatted copying is left out and pasting is
// refused.
void TAEHbox::SetBook(MarkupContext* context, FormattedTextObjects* objects) {
    bookContext_ = context;
    bookObjects_ = objects;
}

// Gathers the selection in all its forms first and opens the clipboard only when they are ready. A
// form that came out empty is not offered, but plain text is put there in any case.
void TAEHbox::CopyToClipboard() {
    if (!hasSelection_) {
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // In wrapper mode only the plain text is offered.
    const bool wrapper = boxFrameSet_ && boxFrameSet_->WrapperMode();
    QByteArray formatted;
    QByteArray rtf;
    QImage picture;
    if (!wrapper) {
        if (bookContext_ && bookObjects_) {
            QBuffer buffer(&formatted);
            buffer.open(QIODevice::WriteOnly);
            if (!textAttributes_->CopyToStream(buffer, 0)) {
                // Throws away what was written before the failure, so that no half-written format
                // is offered.
                formatted.clear();
            }
        }
        rtf = textAttributes_->CopyAsRtf();
        if (rtf.endsWith('\0')) {
            rtf.chop(1);  // other programs read the clipboard's RTF without the closing zero
        }
        picture = selectedPicture();
    }
    // The converter's plain text has tabs between table cells; without one, the box's own.
    QByteArray converted = textAttributes_->CopyAsText();
    const qsizetype zero = converted.indexOf('\0');
    if (zero >= 0) {
        converted.truncate(zero);
    }
    const QString plain = converted.isEmpty() ? SelectedText()
                                              : platform::text::decodeCp1252(converted).replace(QStringLiteral("\r\n"),
                                                                                                QStringLiteral("\n"));
    TZdClipboard& clipboard = Clipboard();
    clipboard.Open();
    if (!formatted.isEmpty()) {
        clipboard.PutStream(QString::fromLatin1(ObjectsFormat), formatted);
    }
    if (!picture.isNull()) {
        clipboard.PutImage(picture);
    }
    if (!rtf.isEmpty()) {
        clipboard.PutStream(QString::fromLatin1(RichTextFormat), rtf);
        // The same bytes go in under two names, so that programs looking for either one find them.
        clipboard.PutStream(QString::fromLatin1(RichTextMimeType), rtf);
    }
    clipboard.PutText(plain);
    clipboard.Close();
    QApplication::restoreOverrideCursor();
    reportSelection();
}

// The first object in the selection that has a picture supplies it; the others are not offered as
// images.
QImage TAEHbox::selectedPicture() const {
    if (!objectHost_) {
        return {};
    }
    const auto [sp, sc] = GetSelStart();
    const auto [ep, ec] = GetSelEnd();
    for (int p = std::max(sp, 0); p <= ep && p < layout_->Count(); ++p) {
        const TAEHparag& paragraph = layout_->Paragraph(p);
        const int from = p == sp ? sc : 0;
        const int to = p == ep ? ec : paragraph.length();
        for (int c = from; c < to && c < paragraph.length(); ++c) {
            const qint32 object = paragraph.objectAt(c);
            if (object >= 0 && object < static_cast<qint32>(paragraph.objects.size())) {
                QImage image = objectHost_->PictureOf(*paragraph.objects[object]);
                if (!image.isNull()) {
                    return image;
                }
            }
        }
    }
    return {};
}

bool TAEHbox::PasteFromClipboard() {
    // The caret must stand in the main text. Its validity is tested before its paragraph is looked
    // up, as the index is used directly.
    if (!editable() || !bookContext_ || !bookObjects_ || updateDepth_ > 0 || !caret_->Position().valid() ||
        layout_->Paragraph(caret_->Position().paragraphIndex).origin != MainText) {
        return false;
    }
    const QString format = QString::fromLatin1(ObjectsFormat);
    TZdClipboard& clipboard = Clipboard();
    if (!clipboard.HasFormat(format)) {
        return false;
    }
    QByteArray bytes = clipboard.Stream(format);
    // The buffer reads from these bytes without owning them, so they must stay unchanged until the
    // paste is over.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // With the selection ended, its start and end both answer the caret for the paste that
    // follows.
    EndSelection();
    return textAttributes_->PasteFromStream(buffer, QStringLiteral("Paste"), false).status == FormattedTextStatus::Ok;
}

void TAEHbox::reportSelection() {
    if (boxFrameSet_) {
        boxFrameSet_->SelectionChanged(id_);
    }
}

// ---------------------------------------------------------------------------------------
// Caret

void TAEHbox::setCaret(const TAEHposition& position) {
    // An invalid position leaves the caret where it was, so results of PositionAt and Move can be
    // passed on untested.
    if (!position.valid()) {
        return;
    }
    caret_->SetPosition(position);
    if (page_) {
        // Asks the page to scroll to the caret, with the width of the caret widget and at least
        // one pixel of height.
        page_->EnsureVisible(QRect(position.left, position.top, 3, std::max(position.height, 1)));
    }
    showCaretIfDue();
}

void TAEHbox::showCaretIfDue() {
    // The one place that decides whether the caret is seen: the box has the focus and is editable,
    // nothing is selected or being selected, and the position is valid. Code that changes one of
    // these calls it again.
    if (hasFocus() && editable() && !hasSelection_ && !selecting_ && caret_->Position().valid()) {
        caret_->ShowAt(caret_->Position());
    } else {
        caret_->HideCaret();
    }
}

void TAEHbox::focusInEvent(QFocusEvent* event) {
    TDragCustomControl::focusInEvent(event);
    showCaretIfDue();
}

void TAEHbox::focusOutEvent(QFocusEvent* event) {
    TDragCustomControl::focusOutEvent(event);
    caret_->HideCaret();
}

// ---------------------------------------------------------------------------------------
// Links

qint32 TAEHbox::LinkAt(const TAEHposition& position) const {
    if (!position.valid() || position.paragraphIndex >= layout_->Count()) {
        return -1;
    }
    const TAEHparag& para = layout_->Paragraph(position.paragraphIndex);
    int ch = position.charIndex;
    // A position after the last character counts as that character: in a paragraph of 5, index 5
    // asks for 4. An empty paragraph ends at -1 and has no link.
    if (ch >= para.length()) {
        ch = para.length() - 1;
    }
    return ch < 0 ? -1 : para.linkAt(ch);
}

// The selection and the caret go away even when the link cannot be resolved. A resolved link is
// queued at the frame set, with the page's generation, rather than followed here while the event
// is still being handled.
void TAEHbox::FollowLink(qint32 link) {
    EndSelection();
    caret_->HideCaret();
    if (!page_ || !page_->ResolveLink(link)) {
        return;
    }
    if (boxFrameSet_ && boxFrameSet_->Enabled()) {
        boxFrameSet_->QueueFollowLink({id_, page_->Generation(), link});
    }
}

void TAEHbox::setCursorKind(BoxCursor kind) {
    cursor_ = kind;
    switch (kind) {
        case BoxCursor::Default:
            // Gives up the box's own pointer, so that the parent's shows through.
            unsetCursor();
            break;
        case BoxCursor::Text:
            setCursor(Qt::IBeamCursor);
            break;
        case BoxCursor::Link:
        case BoxCursor::EditLink:
            setCursor(Qt::PointingHandCursor);
            break;
        case BoxCursor::Drag:
            setCursor(Qt::DragMoveCursor);
            break;
    }
}

void TAEHbox::hover(const QPoint& point) {
    const TAEHposition pos = layout_->PositionAt(point.x(), point.y(), true);
    // A position may be found for a point beside the text; a link or selection counts only when
    // the pointer is really over the character.
    const bool inside = layout_->InsideCharacter(pos, point.x(), point.y());
    const qint32 link = inside ? LinkAt(pos) : -1;
    const bool linkedText = pos.valid() && layout_->Paragraph(pos.paragraphIndex).origin != MainText;
    const bool inSelection = [&] {
        if (!hasSelection_ || !inside) {
            return false;
        }
        // Both ends are looked up again so that they are compared as positions of the present
        // layout.
        const TAEHposition start = layout_->PositionOf(GetSelStart().first, GetSelStart().second);
        const TAEHposition end = layout_->PositionOf(GetSelEnd().first, GetSelEnd().second);
        return !pos.before(start) && pos.before(end);
    }();
    if (link >= 0) {
        // While editing, a link inside the selection shows the drag pointer, as a press there arms
        // a drag. In read-only boxes and in leading or trailing text a link always shows the hand.
        setCursorKind(ReadOnly() || linkedText ? BoxCursor::Link
                                               : (inSelection ? BoxCursor::Drag : BoxCursor::EditLink));
        // The hint is resolved once when the pointer enters a link, not again for every move over
        // it.
        if (link != hoverLink_) {
            const std::optional<LinkInfo> info = page_ ? page_->ResolveLink(link) : std::nullopt;
            hint_ = info ? info->description : QString();
            setToolTip(hint_);
        }
    } else {
        hint_.clear();
        setToolTip(QString());
        setCursorKind(ReadOnly() || linkedText ? BoxCursor::Default
                                               : (inSelection ? BoxCursor::Drag : BoxCursor::Text));
    }
    hoverLink_ = link;
}

// ---------------------------------------------------------------------------------------
// Mouse

void TAEHbox::mousePressEvent(QMouseEvent* event) {
    if (updateDepth_ > 0 || doubleClickPending_) {
        return;
    }
    firstClick_ = false;
    const QPoint point = event->position().toPoint();
    // The first search takes main text only, the second also leading and trailing text. The main
    // text is preferred; a press that finds only the others counts just in a read-only box.
    const TAEHposition main = layout_->PositionAt(point.x(), point.y(), false);
    const TAEHposition any = layout_->PositionAt(point.x(), point.y(), true);
    if (!any.valid()) {
        return;
    }
    if (!(ReadOnly() || (!Locked() && main.valid()))) {
        return;
    }
    const TAEHposition pos = main.valid() ? main : any;
    const bool right = event->button() == Qt::RightButton;
    // A press inside the selection may be the start of a drag, so the selection must survive it.
    // The range is half open: the character at the end position is outside.
    const bool insideSelection = hasSelection_ && editable() && layout_->InsideCharacter(pos, point.x(), point.y()) &&
                                 !pos.before(layout_->PositionOf(GetSelStart().first, GetSelStart().second)) &&
                                 pos.before(layout_->PositionOf(GetSelEnd().first, GetSelEnd().second));
    dragArmed_ = insideSelection;
    // A right press keeps the selection for the context menu.
    if (!dragArmed_ && !right) {
        EndSelection();
    }
    setCaret(pos);
    // A right press outside the selection is not tracked, so its release ends early and follows no
    // link.
    if (!right || dragArmed_) {
        pressed_ = true;
        pressPoint_ = point;
        pressPosition_ = pos;
        if (!dragArmed_) {
            anchor_ = end_ = pos;
            if (focusPolicy() != Qt::NoFocus && !ReadOnly()) {
                setFocus(Qt::MouseFocusReason);
            }
        }
    }
    // setCaret may have shown the caret; it stays hidden until the release decides between a click
    // and a selection.
    caret_->HideCaret();
}

void TAEHbox::mouseMoveEvent(QMouseEvent* event) {
    if (updateDepth_ > 0 || doubleClickPending_) {
        return;
    }
    const QPoint point = event->position().toPoint();
    if (!pressed_) {
        hover(point);
        return;
    }
    // Decided once per press: after either flag is set, moving back within the threshold does not
    // turn the gesture into a click.
    if (!selecting_ && !dragging_ &&
        (std::abs(point.x() - pressPoint_.x()) > DragThreshold ||
         std::abs(point.y() - pressPoint_.y()) > DragThreshold)) {
        if (dragArmed_) {
            dragging_ = true;
        } else {
            selecting_ = true;
            // The selection starts at the place of the press, not where the threshold was passed.
            anchor_ = pressPosition_;
            reportSelection();
        }
    }
    if (selecting_) {
        TAEHposition pos = layout_->PositionAt(point.x(), point.y(), true);
        if (!pos.valid()) {
            // A point that hits no text stretches the selection to the start of the text if it is
            // above the first paragraph, and to the end otherwise.
            const bool above = layout_->Count() > 0 && point.y() < layout_->At(0).top;
            const TAEHposition from = layout_->PositionOf(std::max(layout_->FirstMain(), 0), 0);
            pos = layout_->Move(from, above ? CaretMove::TextStart : CaretMove::TextEnd).position;
        }
        if (pos.valid()) {
            setSelection(anchor_, pos);
            if (page_) {
                // Lets the page scroll along while the selection is stretched beyond its visible
                // part.
                page_->EnsureVisible(QRect(pos.left, pos.top, 3, std::max(pos.height, 1)));
            }
        }
    }
}

void TAEHbox::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // The second release of a double click does the work: it follows the link under the pointer or
    // selects the word there.
    if (doubleClickPending_) {
        doubleClickPending_ = false;
        pressed_ = false;
        if (Locked()) {
            return;
        }
        const TAEHposition pos = layout_->PositionAt(point.x(), point.y(), true);
        const qint32 link = layout_->InsideCharacter(pos, point.x(), point.y()) ? LinkAt(pos) : -1;
        // With a selection present, a double click on a link selects the word instead of following
        // it.
        if (link >= 0 && !hasSelection_) {
            FollowLink(link);
        } else if (pos.valid()) {
            const auto [start, end] = layout_->WordAt(pos);
            setSelection(start, end);
            anchored_ = hasSelection_;
            reportSelection();
        }
        return;
    }
    // Ends the gesture without a click: after a drag, during an update, or when the press was not
    // taken.
    if (updateDepth_ > 0 || dragging_ || firstClick_ || !pressed_) {
        pressed_ = false;
        dragging_ = false;
        return;
    }
    pressed_ = false;
    selecting_ = false;
    dragArmed_ = false;
    // Worked out again from the two ends, so a selection dragged back to its start counts as a
    // plain click.
    hasSelection_ = anchor_.valid() && end_.valid() && !anchor_.samePlace(end_);
    anchored_ = hasSelection_;
    const bool right = event->button() == Qt::RightButton;
    if (!hasSelection_) {
        // A click follows a link at once where the text cannot be edited; in an editable box a
        // left click only sets the caret, and links are opened by double click or F2.
        if (ReadOnly() || Locked() || right) {
            const TAEHposition pos = layout_->PositionAt(point.x(), point.y(), true);
            const qint32 link = layout_->InsideCharacter(pos, point.x(), point.y()) ? LinkAt(pos) : -1;
            if (link >= 0) {
                const std::optional<LinkInfo> info = page_ ? page_->ResolveLink(link) : std::nullopt;
                if (info && info->kind == 1 && editable()) {
                    setCaret(pos);
                }
                FollowLink(link);
            }
        } else {
            EndSelection();
            // Searches main text only; a click elsewhere gives an invalid position, and setCaret
            // leaves the caret alone.
            setCaret(layout_->PositionAt(point.x(), point.y(), false));
        }
    }
    showCaretIfDue();
    reportSelection();
    if (boxFrameSet_) {
        boxFrameSet_->Clicked(id_);
    }
}

void TAEHbox::mouseDoubleClickEvent(QMouseEvent*) {
    // Only noted here. The flag makes presses and moves do nothing until the release that follows.
    doubleClickPending_ = true;
}

void TAEHbox::contextMenuEvent(QContextMenuEvent* event) {
    // The right button keeps the selection, so that the menu's Copy takes it.
    if (!boxFrameSet_ || updateDepth_ > 0) {
        // Left for the parent widget to handle.
        event->ignore();
        return;
    }
    boxFrameSet_->ContextMenu(this, event->globalPos());
    event->accept();
}

// ---------------------------------------------------------------------------------------
// Keys

void TAEHbox::applyMove(CaretMove move, bool extend) {
    // Without Shift, a key first dissolves the selection and moves no further: with characters 4
    // to 8 selected, Left goes to 4 and Right to 9.
    if (hasSelection_ && !extend) {
        const bool toStart = move == CaretMove::CharLeft || move == CaretMove::LineUp || move == CaretMove::LineStart ||
                             move == CaretMove::PageUp;
        // Read before EndSelection, after which both would answer the caret.
        const auto [p, c] = toStart ? GetSelStart() : GetSelEnd();
        const TAEHposition target = layout_->PositionOf(p, c);
        EndSelection();
        setCaret(target);
        anchor_ = end_ = target;
        edge_ = 0;
        reportSelection();
        return;
    }
    // Extending goes on from the moving end, not from the caret, which UpdateSelection leaves at
    // the start of the selection.
    const TAEHposition from = extend && hasSelection_ ? end_ : caret_->Position();
    const MoveResult result = layout_->Move(from, move);
    edge_ = result.edge;
    if (extend) {
        // The first extending move fixes the anchor at the caret; later ones keep it until
        // EndSelection or a release clears the flag.
        if (!anchored_) {
            anchor_ = caret_->Position();
            anchored_ = true;
        }
        setSelection(anchor_, result.position);
    } else {
        setCaret(result.position);
        anchor_ = end_ = result.position;
    }
    // An edge from 1 to 4 tells a table cell's listeners that the caret wants to leave, and on
    // which side. Outside a cell it has no effect, and the selection is reported only for an edge
    // of 0.
    if (edge_ >= 1 && edge_ <= 4) {
        if (IsCellBox()) {
            emit LeaveCell(edge_);
        }
    } else if (edge_ == 0) {
        reportSelection();
    }
}

void TAEHbox::keyPressEvent(QKeyEvent* event) {
    if (updateDepth_ > 0) {
        return;
    }
    const int key = event->key();
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    // There is no caret to move here, so the arrow keys scroll the page and other keys are
    // ignored.
    if (ReadOnly() || Locked()) {
        if (!page_) {
            return;
        }
        switch (key) {
            case Qt::Key_Left:
                page_->ScrollBy(-KeyScrollStep, 0);
                break;
            case Qt::Key_Right:
                page_->ScrollBy(KeyScrollStep, 0);
                break;
            case Qt::Key_Up:
                page_->ScrollBy(0, -KeyScrollStep);
                break;
            case Qt::Key_Down:
                page_->ScrollBy(0, KeyScrollStep);
                break;
            default:
                break;
        }
        return;
    }
    // Stays empty for keys that are not caret moves, which are then handled below.
    std::optional<CaretMove> move;
    switch (key) {
        case Qt::Key_Left:
            move = ctrl ? CaretMove::WordLeft : CaretMove::CharLeft;
            break;
        case Qt::Key_Right:
            move = ctrl ? CaretMove::WordRight : CaretMove::CharRight;
            break;
        case Qt::Key_Up:
            move = ctrl ? CaretMove::ParagraphUp : CaretMove::LineUp;
            break;
        case Qt::Key_Down:
            move = ctrl ? CaretMove::ParagraphDown : CaretMove::LineDown;
            break;
        case Qt::Key_PageUp:
            move = CaretMove::PageUp;
            break;
        case Qt::Key_PageDown:
            move = CaretMove::PageDown;
            break;
        case Qt::Key_Home:
            move = ctrl ? CaretMove::TextStart : CaretMove::LineStart;
            break;
        case Qt::Key_End:
            move = ctrl ? CaretMove::TextEnd : CaretMove::LineEnd;
            break;
        default:
            break;
    }
    if (move) {
        applyMove(*move, shift);
        return;
    }
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // Return puts nothing into the text; the frame set is only told of the selection again.
        reportSelection();
    } else if (key == Qt::Key_Backspace && event->modifiers() == Qt::NoModifier) {
        // Backspace moves the caret and deletes nothing, and only when pressed without modifiers.
        applyMove(CaretMove::CharLeft, false);
    } else if (key == Qt::Key_F2) {
        const qint32 link = LinkAt(caret_->Position());
        if (link < 0) {
            return;
        }
        const std::optional<LinkInfo> info = page_ ? page_->ResolveLink(link) : std::nullopt;
        // Lower case is used for comparing the beginning only; the target is opened as it was
        // written.
        const QString target = info ? info->target.toLower() : QString();
        // A target of kind 1 goes to the frame set to be opened outside, unless it begins with one
        // of the three prefixes. Those, other kinds and links that do not resolve go through
        // FollowLink.
        if (info && info->kind == 1 && !target.startsWith(QLatin1String("vexo:")) &&
            !target.startsWith(QLatin1String("prog:")) && !target.startsWith(QLatin1String("run:"))) {
            if (boxFrameSet_ && !ReadOnly()) {
                boxFrameSet_->OpenExternal(info->target);
            }
        } else {
            FollowLink(link);
        }
    } else if (!event->text().isEmpty() && event->text().at(0).unicode() >= 32) {
        // A printable character moves the caret one place on without being inserted; control
        // characters, with codes below 32, do nothing.
        applyMove(CaretMove::CharRight, false);
    }
}

// ---------------------------------------------------------------------------------------
// Dropped files

void TAEHbox::dragEnterEvent(QDragEnterEvent* event) {
    // Drags without URLs are not accepted, so they do not reach dropEvent.
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void TAEHbox::dropEvent(QDropEvent* event) {
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls()) {
        // Addresses that do not name a local file are passed over, which can leave the list empty.
        if (url.isLocalFile()) {
            files << url.toLocalFile().left(MaxDroppedName);
        }
    }
    event->acceptProposedAction();
    if (files.isEmpty() || !boxFrameSet_ || boxFrameSet_->WrapperMode()) {
        return;
    }
    // A box that cannot be edited takes only a book: the first file, if its name ends in .aeh in
    // either case. Further files are ignored.
    if (!editable()) {
        if (files.front().toLower().endsWith(QLatin1String(".aeh"))) {
            boxFrameSet_->OpenDroppedBook(files.front());
        }
        return;
    }
    const QPoint point = event->position().toPoint();
    // The files go to the place in the main text under the pointer. If there is none, the caret
    // stays where it was and the files are still handed on.
    const TAEHposition pos = layout_->PositionAt(point.x(), point.y(), false);
    if (pos.valid()) {
        EndSelection();
        setCaret(pos);
        anchor_ = end_ = pos;
    }
    setFocus(Qt::OtherFocusReason);
    // Comes last, so that the frame set finds the caret at the drop's place and the focus in this
    // box.
    boxFrameSet_->FilesDropped(files, id_);
}

}  // namespace render
