#pragma once
// TDockToolbarButton: the flat button of the reader's toolbars. It draws its frame only
// while the mouse is over it or while it is pressed, can belong to a group of which one
// button is down, and can open a drop-down menu. TDockToolbarSep separates groups of
// buttons inside a toolbar.

#include "reader/widgets/docks/glyphs.h"
#include "reader/widgets/docks/placement.h"

#include <QPointer>
#include <QWidget>
#include <functional>

#include <QMenu>

namespace widgets::docks {

enum class TButtonDisplayMode { dmBoth, dmGlyphOnly, dmTextOnly };

class TDockToolbarButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool AllowAllUp READ AllowAllUp WRITE SetAllowAllUp)
    Q_PROPERTY(int GroupIndex READ GroupIndex WRITE SetGroupIndex)
    Q_PROPERTY(bool Down READ Down WRITE SetDown)
    Q_PROPERTY(bool DropdownArrow READ DropdownArrow WRITE SetDropdownArrow)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(int Margin READ Margin WRITE SetMargin)
    Q_PROPERTY(int NumGlyphs READ NumGlyphs WRITE SetNumGlyphs)
    Q_PROPERTY(bool Opaque READ Opaque WRITE SetOpaque)
    Q_PROPERTY(int Spacing READ Spacing WRITE SetSpacing)
    Q_PROPERTY(bool WordWrap READ WordWrap WRITE SetWordWrap)

public:
    explicit TDockToolbarButton(QWidget* parent = nullptr);
    ~TDockToolbarButton() override;

    bool AllowAllUp() const { return allowAllUp_; }
    void SetAllowAllUp(bool value);
    int GroupIndex() const { return groupIndex_; }
    void SetGroupIndex(int value);
    bool Down() const { return down_; }
    void SetDown(bool value);
    TButtonDisplayMode DisplayMode() const { return displayMode_; }
    void SetDisplayMode(TButtonDisplayMode value);
    bool DropdownArrow() const { return dropdownArrow_; }
    void SetDropdownArrow(bool value);
    QMenu* DropdownMenu() const { return menu_; }
    void SetDropdownMenu(QMenu* menu);
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    QImage Glyph() const { return glyph_.Glyph(); }
    void SetGlyph(const QImage& bitmap);
    TButtonLayout Layout() const { return layout_; }
    void SetLayout(TButtonLayout value);
    int Margin() const { return margin_; }
    void SetMargin(int value);
    int NumGlyphs() const { return glyph_.NumGlyphs(); }
    void SetNumGlyphs(int value);
    bool Opaque() const { return opaque_; }
    void SetOpaque(bool value);
    int Spacing() const { return spacing_; }
    void SetSpacing(int value);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool value);
    QColor Color() const;

    std::function<void()> OnClick;
    std::function<void()> OnDblClick;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseExit;

    TButtonState State() const { return state_; }
    bool IsHot() const { return hot_; }
    // Clicks the button as a mouse click would.
    void Click();
    // Where glyph, caption and arrow go in the button's own coordinates.
    ButtonPlacement CurrentPlacement();
    QImage CurrentGlyphImage() { return glyph_.StateImage(state_); }

    // The button the mouse is over, at most one in the program.
    static TDockToolbarButton* HotButton();
    // Interval of the shared timer that checks the hot button is still under the mouse.
    static constexpr int kHotTimerInterval = 125;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    friend class HotTracker;
    void MouseEntered();
    void MouseLeft();
    void UpdateTracking();
    void Redraw();
    void Notify();
    void ButtonPressed(int group, TDockToolbarButton* sender);
    void ShowDropdown();
    void UpdateShortcut();
    bool UnderCursor() const;

    bool allowAllUp_ = false;
    int groupIndex_ = 0;
    bool down_ = false;
    TButtonDisplayMode displayMode_ = TButtonDisplayMode::dmBoth;
    bool dropdownArrow_ = true;
    QPointer<QMenu> menu_;
    QString caption_;
    TButtonLayout layout_ = TButtonLayout::blGlyphLeft;
    int margin_ = -1;
    bool opaque_ = true;
    int spacing_ = 4;
    bool wordWrap_ = false;
    TButtonGlyph glyph_;

    TButtonState state_ = TButtonState::Up;
    bool hot_ = false;
    bool tracking_ = false;
    bool inClick_ = false;
    int shortcutId_ = 0;
};

// A separator between groups of buttons; a blank one takes its room but draws nothing.
// Only a toolbar can hold it.
class TDockToolbarSep : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool Blank READ Blank WRITE SetBlank)
public:
    explicit TDockToolbarSep(QWidget* toolbar);
    bool Blank() const { return blank_; }
    void SetBlank(bool value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    bool blank_ = false;
};

// Draws Windows-style etched and raised edges in the system colours.
void DrawRaisedInner(QPainter& painter, const QRect& rect);
void DrawSunkenOuter(QPainter& painter, const QRect& rect);

}  // namespace widgets::docks
