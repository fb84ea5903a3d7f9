#pragma once
// `TAEHbox`: the rich text box of a page. It holds the paragraphs of one text, lays them
// out through TextLayout for the page window's width, paints them (background, border,
// numbering, text, links, selection), keeps the caret and the selection, and handles
// keys, the mouse, link hovering and clicks and dropped files. Links are followed by
// asking the frame set to queue the request; embedded object controls are placed when a
// layout ends, never while painting.

#include "reader/render/controls/drag_control.h"
#include "reader/render/markup/text_attributes.h"
#include "reader/render/richtext/box_host.h"
#include "reader/render/richtext/text_layout.h"

#include <QImage>
#include <QPointer>
#include <QVariantList>

#include <memory>

namespace render {

class TAEHbox;

// A caret: a see-through strip three pixels wide with a one-pixel bar, placed at a
// position of its box.
class TAEHcursor : public TZdTransCustomControl {
    Q_OBJECT
public:
    explicit TAEHcursor(TAEHbox* box);
    bool IsOpaque() const override { return false; }
    void ShowAt(const TAEHposition& position);
    void HideCaret();
    bool CaretVisible() const { return visible_; }
    const TAEHposition& Position() const { return position_; }
    void SetPosition(const TAEHposition& position) { position_ = position; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TAEHposition position_;
    bool visible_ = false;
};

// Gives the box the widgets of its embedded objects, so they can be placed in the flow.
class BoxObjectHost : public LayoutObjectHost {
public:
    // The control showing the object; none when it has no control (yet).
    virtual QWidget* ControlOf(MarkupObject& object) = 0;
    // The picture an image object shows, for the clipboard; none for other objects.
    virtual QImage PictureOf(MarkupObject& /*object*/) { return {}; }
};

// Which pointer the box shows.
enum class BoxCursor { Default, Text, Link, EditLink, Drag };

class TAEHbox : public TDragCustomControl {
    Q_OBJECT
public:
    explicit TAEHbox(QWidget* parent = nullptr);
    ~TAEHbox() override;

    quint64 Id() const { return id_; }
    void SetPage(BoxPage* page) { page_ = page; }
    BoxPage* Page() const { return page_; }
    void SetBoxFrameSet(BoxFrameSet* frameSet) { boxFrameSet_ = frameSet; }
    BoxFrameSet* FrameSet() const { return boxFrameSet_; }
    void SetObjectHost(BoxObjectHost* host);

    // Takes the paragraphs (main text plus leading and trailing linked text, as their
    // origin says) and lays them out for the current width.
    void SetParagraphs(ParagraphList paragraphs);
    const ParagraphList& Paragraphs() const { return paragraphs_; }
    // Reads a text object's main text with the texts linked before and after it (shown
    // but not edited here) and lays them out; the caret goes to the main text's start.
    void LoadText(MarkupContext& context, QByteArrayView main, QByteArrayView leading = {},
                  QByteArrayView trailing = {});
    int LeadingCount() const { return leadingCount_; }
    int TrailingCount() const { return trailingCount_; }
    // The stored form of the main text, ended by a zero byte.
    QByteArray SaveText() const;
    // The text object behind the box (not owned).
    void SetTextObject(BoxTextObject* object) { textObject_ = object; }
    BoxTextObject* TextObject() const { return textObject_; }
    // Loads the box from its text object: the main text with the texts linked before and
    // after it. A text in an older version is refused with an error box. The frame set
    // hears of the selection and the page's modified flag is cleared. Answers whether
    // anything was read.
    bool LoadFromObject();
    // Writes the main text back into the text object, ended by a zero byte.
    bool SaveToObject();
    // Lays everything out again and sets the bounds to the needed width and the text's
    // height (plus the cell inset).
    void FitToText(int left, int top);
    // The position of the character holding an embedded object's control (an invalid
    // position when the box holds no such control).
    TAEHposition ObjectPosition(const QWidget* control) const;
    // Selects the one character holding the control, reports the selection and takes
    // the focus.
    void SelectObject(const QWidget* control);
    // Stores an undo record of the selected paragraphs before a change.
    void MakeUndoRecord(const QString& caption);
    TextLayout& Layout() { return *layout_; }
    const TextLayout& Layout() const { return *layout_; }

    // A cell of a table: the height follows the text, margins move in by the inset.
    void SetCellBox(int inset);
    bool IsCellBox() const { return layout_->IsCellBox(); }
    void SetBorderWidth(int width);

    // Places the box in its page window: at least 20 wide, laid out again for the page's
    // client width when that or the width changed, as tall as its text (or the requested
    // height when larger) and as wide as its widest line and the client area.
    void SetBoxBounds(int left, int top, int width, int height);
    // Lays everything out for a width (at least 20) and answers the text's height.
    int LayoutForWidth(int width);
    // The height the text needs (the last paragraph's bottom plus one).
    int TextHeight() const;
    bool Overflow() const { return overflow_; }

    // Painting and input wait while an update is running; updates nest.
    void BeginUpdate() { ++updateDepth_; }
    void EndUpdate() { updateDepth_ = updateDepth_ > 0 ? updateDepth_ - 1 : 0; }
    int UpdateDepth() const { return updateDepth_; }

    void SetBackColor(quint32 colour);
    // A picture tiled over the background; opaque when it covers every pixel.
    void SetBackgroundPicture(const QImage& picture, bool paintsOpaquely);
    void SetBackgroundScrolls(bool scrolls);
    void SetNoBackground(bool none);
    bool IsOpaque() const override;
    void SetReadOnly(bool readOnly) override;
    // Passed on to the embedded controls: switching animation off stops their pictures
    // and media.
    void SetAnimated(bool animated) override;

    // The selection.
    std::pair<int, int> GetSelStart() const;  // paragraph, character
    std::pair<int, int> GetSelEnd() const;
    bool HasSelection() const { return hasSelection_; }
    void UpdateSelection(int startParagraph, int startChar, int endParagraph, int endChar);
    void SelectAll();
    void EndSelection();
    // The selection and caret as they stand, to be given to a copy of the page (print
    // preview) or back to this box.
    struct SelectionState {
        bool hasSelection = false;
        bool shown = false;
        bool anchored = false;
        TAEHposition anchor;
        TAEHposition end;
        TAEHposition caret;
        bool caretVisible = false;
    };
    SelectionState SaveSelectionState() const;
    void RestoreSelectionState(const SelectionState& state);
    // The selected characters as text, paragraphs separated by CR LF.
    QString SelectedText() const;
    // The laid-out lines and the links on them, for the widget probe of the desktop
    // scenarios (which finds this by name): maps of "kind" ("line" or "link"), "text" and
    // "rect" (box coordinates).
    Q_INVOKABLE QVariantList probeTextLines() const;
    // What copy and paste of formatted text need of the book: its styles and measuring,
    // and its objects. Without them copies carry plain text only and nothing is pasted.
    void SetBook(MarkupContext* context, FormattedTextObjects* objects);
    // Puts the selection on the clipboard: the formatted text in its private format
    // (not in the frame set's wrapper mode), then the plain text.
    void CopyToClipboard();
    // The picture of the first image object in the selection; none when there is none.
    QImage selectedPicture() const;
    // Inserts the formatted text on the clipboard at the caret of an editable box and
    // selects what was pasted. Answers whether anything was pasted.
    bool PasteFromClipboard();
    TAEHTextAttributes& TextAttributes() { return *textAttributes_; }
    TAEHParaAttributes& ParaAttributes() { return *paraAttributes_; }

    TAEHposition PositionAt(int x, int y, bool allParagraphs) const { return layout_->PositionAt(x, y, allParagraphs); }
    // The link of the character at a position (the last one at a paragraph's end); -1
    // when none.
    qint32 LinkAt(const TAEHposition& position) const;
    void FollowLink(qint32 link);

    const TAEHcursor& Caret() const { return *caret_; }
    const TAEHposition& CaretPosition() const { return caret_->Position(); }
    BoxCursor CurrentCursor() const { return cursor_; }
    // The hint shown for the link under the mouse.
    QString Hint() const { return hint_; }
    int LastEdge() const { return edge_; }

signals:
    // The box wants the table that holds it to pass the caret to a neighbouring cell
    // (1 left, 2 right, 3 up, 4 down).
    void LeaveCell(int edge);

protected:
    // What the cells of a table take over from the box that holds them.
    BoxObjectHost* ObjectHost() const { return objectHost_; }
    MarkupContext* BookContext() const { return bookContext_; }
    FormattedTextObjects* BookObjects() const { return bookObjects_; }

    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool TakesFocusOnClick() const override { return false; }
    bool WantsNavigationKeys() const override { return true; }

private:
    class Painter;
    struct GlyphCache;
    class ObjectRelay;
    class EditTarget;

    bool editable() const { return !ReadOnly() && !Locked(); }
    void relayout();
    void updateScrollRanges();
    void keepCaretAfterLayout();
    void placeObjects();
    void setCaret(const TAEHposition& position);
    void showCaretIfDue();
    void setSelection(const TAEHposition& anchor, const TAEHposition& end);
    void repaintParagraphs(int first, int last);
    void reportSelection();
    void setCursorKind(BoxCursor kind);
    void hover(const QPoint& point);
    void applyMove(CaretMove move, bool extend);

    quint64 id_;
    BoxPage* page_ = nullptr;
    BoxFrameSet* boxFrameSet_ = nullptr;
    BoxObjectHost* objectHost_ = nullptr;
    BoxTextObject* textObject_ = nullptr;
    std::unique_ptr<ObjectRelay> relay_;
    std::unique_ptr<EditTarget> editTarget_;
    std::unique_ptr<TAEHTextAttributes> textAttributes_;
    std::unique_ptr<TAEHParaAttributes> paraAttributes_;
    MarkupContext* bookContext_ = nullptr;
    FormattedTextObjects* bookObjects_ = nullptr;
    ParagraphList paragraphs_;
    std::unique_ptr<TextLayout> layout_;
    std::unique_ptr<GlyphCache> glyphs_;  // the runs painting shaped, kept for the next paint
    int updateDepth_ = 0;
    int leadingCount_ = 0;
    int trailingCount_ = 0;
    int borderWidth_ = 0;
    bool overflow_ = false;
    std::vector<MarkupObject*> unplaced_;

    quint32 backColour_ = 0xC0C0C0;
    QImage backPicture_;
    bool pictureOpaque_ = false;
    bool backScrolls_ = false;
    bool noBackground_ = false;

    TAEHcursor* caret_;
    TAEHposition anchor_;
    TAEHposition end_;
    bool hasSelection_ = false;
    bool selectionShown_ = false;
    bool anchored_ = false;
    bool selecting_ = false;
    bool pressed_ = false;
    QPoint pressPoint_;
    TAEHposition pressPosition_;
    bool dragArmed_ = false;
    bool dragging_ = false;
    bool doubleClickPending_ = false;
    bool firstClick_ = true;
    qint32 hoverLink_ = -1;
    QString hint_;
    BoxCursor cursor_ = BoxCursor::Default;
    int edge_ = 0;
};

}  // namespace render
