#pragma once
// An integer entry box with a pair of up and down buttons at its right edge.
// TZdSpinButton is the button pair, usable on its own; TZdSpinEdit is the entry box that
// owns one. Each click on a button is one step: holding a button down does not repeat.

#include <QAbstractButton>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <functional>

namespace widgets {

// One button of the pair: a raised bevel with a glyph. A glyph bitmap may hold up to
// four images side by side (normal, disabled, pressed, held down); NumGlyphs says how many.
class TZdSpinGlyphButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit TZdSpinGlyphButton(QWidget* parent);
    QPixmap Glyph() const { return glyph_; }
    void setGlyph(const QPixmap& glyph);
    int NumGlyphs() const { return numGlyphs_; }
    void setNumGlyphs(int count);
    // Draws the focus frame: the pair has the focus and this is its focused button.
    void setShowFocus(bool show);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPixmap glyph_;
    int numGlyphs_ = 1;
    bool showFocus_ = false;
};

class TZdSpinButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QPixmap DownGlyph READ DownGlyph WRITE setDownGlyph)
    Q_PROPERTY(int DownNumGlyphs READ DownNumGlyphs WRITE setDownNumGlyphs)
    Q_PROPERTY(QWidget* FocusControl READ FocusControl WRITE setFocusControl)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)
    Q_PROPERTY(QPixmap UpGlyph READ UpGlyph WRITE setUpGlyph)
    Q_PROPERTY(int UpNumGlyphs READ UpNumGlyphs WRITE setUpNumGlyphs)

public:
    explicit TZdSpinButton(QWidget* parent = nullptr);

    QPixmap DownGlyph() const { return down_->Glyph(); }
    // A null bitmap brings back the default arrow with one image.
    void setDownGlyph(const QPixmap& glyph);
    int DownNumGlyphs() const { return down_->NumGlyphs(); }
    void setDownNumGlyphs(int count) { down_->setNumGlyphs(count); }
    QPixmap UpGlyph() const { return up_->Glyph(); }
    void setUpGlyph(const QPixmap& glyph);
    int UpNumGlyphs() const { return up_->NumGlyphs(); }
    void setUpNumGlyphs(int count) { up_->setNumGlyphs(count); }
    // The control that takes the focus when a button is pressed.
    QWidget* FocusControl() const { return focusControl_; }
    void setFocusControl(QWidget* control) { focusControl_ = control; }
    // Whether the pair takes the focus by Tab (and on a press when FocusControl cannot).
    bool TabStop() const;
    void setTabStop(bool stop);

    TZdSpinGlyphButton* UpButton() const { return up_; }
    TZdSpinGlyphButton* DownButton() const { return down_; }
    // The button that Space clicks: the one last pressed or chosen by an arrow key.
    TZdSpinGlyphButton* FocusedButton() const { return focused_; }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

    QSize sizeHint() const override { return {20, 25}; }

    // The arrows a button shows until it is given a glyph of its own.
    static QPixmap DefaultUpGlyph();
    static QPixmap DefaultDownGlyph();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void buttonPressed(TZdSpinGlyphButton* button);
    void buttonClicked(TZdSpinGlyphButton* button);
    void setFocusedButton(TZdSpinGlyphButton* button);
    void layoutButtons();

    TZdSpinGlyphButton* up_;
    TZdSpinGlyphButton* down_;
    TZdSpinGlyphButton* focused_;
    QPointer<QWidget> focusControl_;
};

class TZdSpinEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(bool AutoSelect READ AutoSelect WRITE setAutoSelect)
    Q_PROPERTY(bool AutoSize READ AutoSize WRITE setAutoSize)
    Q_PROPERTY(bool EditorEnabled READ EditorEnabled WRITE setEditorEnabled)
    Q_PROPERTY(int Increment READ Increment WRITE setIncrement)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE setMaxLength)
    Q_PROPERTY(int MaxValue READ MaxValue WRITE setMaxValue)
    Q_PROPERTY(int MinValue READ MinValue WRITE setMinValue)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool TabStop READ TabStop WRITE setTabStop)
    Q_PROPERTY(int Value READ Value WRITE setValue)

public:
    explicit TZdSpinEdit(QWidget* parent = nullptr);

    bool AutoSelect() const { return autoSelect_; }
    void setAutoSelect(bool select) { autoSelect_ = select; }
    // The height follows the font.
    bool AutoSize() const { return autoSize_; }
    void setAutoSize(bool autoSize);
    // Whether the text may be typed, cut and pasted; the buttons work either way.
    bool EditorEnabled() const { return editorEnabled_; }
    void setEditorEnabled(bool enabled) { editorEnabled_ = enabled; }
    int Increment() const { return increment_; }
    void setIncrement(int increment) { increment_ = increment; }
    // 0: no limit.
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int length);
    // The range of Value; no range when the two are equal.
    int MaxValue() const { return maxValue_; }
    void setMaxValue(int value) { maxValue_ = value; }
    int MinValue() const { return minValue_; }
    void setMinValue(int value) { minValue_ = value; }
    bool ReadOnly() const { return isReadOnly(); }
    void setReadOnly(bool readOnly) { QLineEdit::setReadOnly(readOnly); }
    bool TabStop() const;
    void setTabStop(bool stop);
    // The text as an integer; MinValue when it is not a whole number.
    int Value() const;
    // Writes the value, limited to the range, as decimal text.
    void setValue(int value);

    TZdSpinButton* Button() const { return button_; }
    // The value limited to [MinValue, MaxValue]; unchanged when the two are equal.
    int CheckValue(int value) const;
    // The smallest height the edit takes for its font.
    int MinHeight() const;

    // A step up or down: a beep when read-only, else Value changes by Increment (never
    // beyond the integer range). OnBtnClick follows either way.
    virtual void UpClick();
    virtual void DownClick();

    std::function<void()> OnBtnClick;
    std::function<void()> OnChange;
    std::function<void()> OnReturn;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    // Digits, "+", "-", the locale's decimal separator and control characters; with the
    // editor disabled, no printable character and no backspace.
    virtual bool IsValidChar(QChar key) const;

    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    bool mayChangeText() const { return editorEnabled_ && !isReadOnly(); }
    void step(qint64 delta);
    void adjustHeight();
    void layoutButton();

    TZdSpinButton* button_;
    bool autoSelect_ = true;
    bool autoSize_ = true;
    bool editorEnabled_ = true;
    int increment_ = 1;
    int maxLength_ = 0;
    int maxValue_ = 0;
    int minValue_ = 0;
    bool enteredByMouse_ = false;  // until the press that gave the focus is known
};

}  // namespace widgets
