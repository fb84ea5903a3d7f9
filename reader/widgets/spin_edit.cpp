/*
 * Implements an integer edit line with a pair of up and down buttons inside its right edge. The
 * glyph buttons only paint themselves and report presses and clicks; the pair handles focus and
 * keys and turns a click into OnUpClick or OnDownClick. The edit connects these to UpClick and
 * DownClick, which both end in step, where the new value is computed, limited and set as text. The
 * text is the only store of the value: Value parses it each time. Typed characters are filtered on
 * entry, while the range is enforced when a value is set or the focus leaves.
 */
#include "reader/widgets/spin_edit.h"

#include "reader/widgets/form.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QStyleOptionFrame>
#include <algorithm>
#include <limits>
#include <qdrawutil.h>

namespace widgets {

namespace {

constexpr int kMaxGlyphs = 4;
constexpr int kMinPairWidth = 15;
constexpr int kSystemBorderHeight = 1;

// A small solid triangle, apex up or down, on a transparent bitmap.
QImage arrowGlyph(bool up) {
    constexpr int rows = 4;
    QImage image(2 * rows + 1, rows + 1, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int r = 0; r < rows; ++r) {
        // Half the width of row r. With apex up, row 0 is one pixel wide and row 3 spans x = 1 to
        // 7, seven pixels. The last image row and the outer columns stay transparent.
        const int half = up ? r : rows - 1 - r;
        for (int x = rows - half; x <= rows + half; ++x) image.setPixel(x, r, qRgb(0, 0, 0));
    }
    return image;
}

// StrongFocus contains the TabFocus bit and ClickFocus does not, which is the pair of policies
// TZdSpinEdit::setTabStop switches between.
bool hasTabStop(const QWidget* widget) {
    return widget->focusPolicy() & Qt::TabFocus;
}

// Sends an Enter key press to target after the current event, so that a default button
// there reacts as if the key had been pressed on it.
void postEnter(QWidget* target) {
    if (!target) return;
    // Qt's event queue owns the posted event and deletes it after delivery.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r"));
}

bool isControl(QChar c) {
    return c.category() == QChar::Other_Control;
}

}  // namespace

// --- TZdSpinGlyphButton ---

TZdSpinGlyphButton::TZdSpinGlyphButton(QWidget* parent) : QAbstractButton(parent) {
    // The button does not take the focus when clicked; TZdSpinButton::buttonPressed decides where
    // it goes.
    setFocusPolicy(Qt::NoFocus);
    // Holding the button down gives one click, on release, not a series of them.
    setAutoRepeat(false);
}

void TZdSpinGlyphButton::setGlyph(const QPixmap& glyph) {
    glyph_ = glyph;
    update();
}

void TZdSpinGlyphButton::setNumGlyphs(int count) {
    // At least 1, because paintEvent divides the glyph width by this count.
    numGlyphs_ = qBound(1, count, kMaxGlyphs);
    update();
}

void TZdSpinGlyphButton::setShowFocus(bool show) {
    // setFocusedButton calls this for both buttons on each focus change, so an unchanged state
    // skips the repaint.
    if (showFocus_ == show) return;
    showFocus_ = show;
    update();
}

void TZdSpinGlyphButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const bool sunken = isDown();
    qDrawWinButton(&painter, rect(), palette(), sunken, &palette().brush(QPalette::Button));
    if (!glyph_.isNull()) {
        // Image 1 normal, 2 disabled, 3 pressed; a missing image falls back to the first.
        int image = 0;
        if (!isEnabled() && numGlyphs_ >= 2) image = 1;
        if (isEnabled() && sunken && numGlyphs_ >= 3) image = 2;
        // The images stand side by side in equal widths. A 27 pixel wide glyph with 3 images gives
        // 9 each, and the pressed one starts at x = 18.
        const int width = glyph_.width() / numGlyphs_;
        const QRect source(image * width, 0, width, glyph_.height());
        QPoint at((this->width() - width) / 2, (height() - glyph_.height()) / 2);
        if (sunken) at += QPoint(1, 1);
        // With no separate disabled image, the normal one is drawn faded.
        if (!isEnabled() && numGlyphs_ < 2) painter.setOpacity(0.35);
        painter.drawPixmap(at, glyph_, source);
        // Full opacity again, so that the focus frame below is not faded as well.
        painter.setOpacity(1);
    }
    if (showFocus_) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(3, 3, -3, -3);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// --- TZdSpinButton ---

// The drawings are kept as images: a pixmap must not outlive the application object.
QPixmap TZdSpinButton::DefaultUpGlyph() {
    static const QImage glyph = arrowGlyph(true);
    return QPixmap::fromImage(glyph);
}

QPixmap TZdSpinButton::DefaultDownGlyph() {
    static const QImage glyph = arrowGlyph(false);
    return QPixmap::fromImage(glyph);
}

TZdSpinButton::TZdSpinButton(QWidget* parent)
    : QWidget(parent), up_(new TZdSpinGlyphButton(this)), down_(new TZdSpinGlyphButton(this)), focused_(up_) {
    up_->setObjectName(QStringLiteral("UpButton"));
    down_->setObjectName(QStringLiteral("DownButton"));
    up_->setGlyph(DefaultUpGlyph());
    down_->setGlyph(DefaultDownGlyph());
    for (TZdSpinGlyphButton* button : {up_, down_}) {
        // The press moves the focus and the click, which comes on release, runs the handler. The
        // focus is therefore settled before a value changes.
        connect(button, &QAbstractButton::pressed, this, [this, button] { buttonPressed(button); });
        connect(button, &QAbstractButton::clicked, this, [this, button] { buttonClicked(button); });
    }
    setTabStop(false);
    setMinimumWidth(kMinPairWidth);
    resize(20, 25);
}

void TZdSpinButton::setUpGlyph(const QPixmap& glyph) {
    if (glyph.isNull()) {
        up_->setGlyph(DefaultUpGlyph());
        // The built-in arrow is a single image. With an old count of 3, its 9 pixels would be cut
        // into strips of 3.
        up_->setNumGlyphs(1);
    } else {
        up_->setGlyph(glyph);
    }
}

void TZdSpinButton::setDownGlyph(const QPixmap& glyph) {
    if (glyph.isNull()) {
        down_->setGlyph(DefaultDownGlyph());
        down_->setNumGlyphs(1);
    } else {
        down_->setGlyph(glyph);
    }
}

bool TZdSpinButton::TabStop() const {
    return hasTabStop(this);
}

void TZdSpinButton::setTabStop(bool stop) {
    setFocusPolicy(stop ? Qt::TabFocus : Qt::NoFocus);
}

void TZdSpinButton::layoutButtons() {
    // The up button takes the upper half (rounded up); the down button overlaps it by one pixel.
    const int upHeight = (height() + 1) / 2;
    up_->setGeometry(0, 0, width(), upHeight);
    // For a height of 25 the up button covers rows 0 to 12 and the down button rows 12 to 24,
    // sharing row 12 so that their borders merge into one line.
    down_->setGeometry(0, upHeight - 1, width(), height() - upHeight + 1);
}

void TZdSpinButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutButtons();
}

// Remembers the button that Space will act on and shows its focus frame while the pair has the
// focus. The focus events call it with the same button just to refresh the frames.
void TZdSpinButton::setFocusedButton(TZdSpinGlyphButton* button) {
    focused_ = button;
    up_->setShowFocus(hasFocus() && focused_ == up_);
    down_->setShowFocus(hasFocus() && focused_ == down_);
}

void TZdSpinButton::buttonPressed(TZdSpinGlyphButton* button) {
    setFocusedButton(button);
    QWidget* control = focusControl_;
    // The linked control gets the focus only if it is a tab stop, enabled, visible and not focused
    // yet. Otherwise the pair takes it, provided it is a tab stop itself.
    if (control && hasTabStop(control) && control->isEnabled() && control->isVisible() && !control->hasFocus()) {
        control->setFocus(Qt::OtherFocusReason);
    } else if (TabStop() && !hasFocus()) {
        setFocus(Qt::OtherFocusReason);
    }
}

void TZdSpinButton::buttonClicked(TZdSpinGlyphButton* button) {
    const std::function<void()>& handler = button == up_ ? OnUpClick : OnDownClick;
    if (handler) RunGuarded(handler);
}

void TZdSpinButton::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // A pair that is a window itself has no form to pass the key to, and postEnter ignores
            // the null.
            postEnter(window() != this ? window() : nullptr);
            break;
        case Qt::Key_Space:
            buttonClicked(focused_);
            break;
        case Qt::Key_Up:
            // The frame moves first, so a following Space repeats the same direction.
            setFocusedButton(up_);
            buttonClicked(up_);
            break;
        case Qt::Key_Down:
            setFocusedButton(down_);
            buttonClicked(down_);
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    event->accept();
}

void TZdSpinButton::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    setFocusedButton(focused_);
}

void TZdSpinButton::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    setFocusedButton(focused_);
}

// --- TZdSpinEdit ---

TZdSpinEdit::TZdSpinEdit(QWidget* parent) : QLineEdit(parent), button_(new TZdSpinButton(this)) {
    button_->setObjectName(QStringLiteral("Button"));
    // Only the width lasts: layoutButton keeps it and sets the height from the edit.
    button_->resize(15, 17);
    button_->setFocusControl(this);
    button_->OnUpClick = [this] { UpClick(); };
    button_->OnDownClick = [this] { DownClick(); };
    // A child widget would otherwise inherit the text cursor of the line edit.
    button_->setCursor(Qt::ArrowCursor);
    // A press on the pair first gives the edit the focus as a mouse click would; the text
    // is selected all the same, since the click was not on the text.
    for (TZdSpinGlyphButton* button : {button_->UpButton(), button_->DownButton()}) {
        connect(button, &QAbstractButton::pressed, this, [this] {
            if (!enteredByMouse_) return;
            enteredByMouse_ = false;
            if (autoSelect_) selectAll();
        });
    }
    // Dropped text would bypass the key test.
    setAcceptDrops(false);
    setMaxLength(0);
    setText(QStringLiteral("0"));
    // textChanged also fires for setText, so OnChange runs for steps and setValue calls as well as
    // for typing, provided the text really changes.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (OnChange) RunGuarded(OnChange);
    });
    adjustHeight();
    layoutButton();
}

void TZdSpinEdit::setAutoSize(bool autoSize) {
    autoSize_ = autoSize;
    adjustHeight();
}

void TZdSpinEdit::setMaxLength(int length) {
    maxLength_ = qMax(0, length);
    // 0 stands for no limit of our own; 32767 is the default of QLineEdit.
    QLineEdit::setMaxLength(maxLength_ > 0 ? maxLength_ : 32767);
}

bool TZdSpinEdit::TabStop() const {
    return hasTabStop(this);
}

void TZdSpinEdit::setTabStop(bool stop) {
    setFocusPolicy(stop ? Qt::StrongFocus : Qt::ClickFocus);
}

int TZdSpinEdit::CheckValue(int value) const {
    // Equal limits mean that there is no range, so any value passes. With limits 0 and 10, a value
    // of 15 becomes 10.
    if (minValue_ == maxValue_) return value;
    if (value < minValue_) return minValue_;
    if (value > maxValue_) return maxValue_;
    return value;
}

int TZdSpinEdit::Value() const {
    bool ok = false;
    const int value = text().toInt(&ok);
    // Text that is no int, such as an empty line, a lone "-" or a number too large, counts as the
    // minimum.
    return ok ? value : minValue_;
}

void TZdSpinEdit::setValue(int value) {
    setText(QString::number(CheckValue(value)));
}

void TZdSpinEdit::step(qint64 delta) {
    if (isReadOnly()) {
        MessageBeep();
    } else {
        // The sum is taken in 64 bits: 2147483647 plus 1 gives 2147483648, which the clamp brings
        // back to 2147483647 before setValue applies the range.
        const qint64 sum = Value() + delta;
        setValue(int(std::clamp<qint64>(sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    }
    // Runs after a button or arrow key even when the edit is read-only and the value stayed as it
    // was.
    if (OnBtnClick) RunGuarded(OnBtnClick);
}

void TZdSpinEdit::UpClick() {
    step(increment_);
}

void TZdSpinEdit::DownClick() {
    // Widened before the sign change, since the lowest int has no positive counterpart in 32 bits.
    step(-qint64(increment_));
}

bool TZdSpinEdit::IsValidChar(QChar key) const {
    const bool control = isControl(key);
    if (!editorEnabled_ && (!control || key == u'\b')) return false;
    if (control) return true;
    if (key >= u'0' && key <= u'9') return true;
    if (key == u'+' || key == u'-') return true;
    // Compared as text because decimalPoint() returns a string, not a character.
    return QLocale().decimalPoint() == QString(key);
}

void TZdSpinEdit::keyPressEvent(QKeyEvent* event) {
    // Tested before the characters, because these shortcuts carry a control character or none and
    // would pass the filter below.
    if (event->matches(QKeySequence::Cut) || event->matches(QKeySequence::Paste)) {
        if (mayChangeText()) QLineEdit::keyPressEvent(event);
        event->accept();
        return;
    }
    switch (event->key()) {
        case Qt::Key_Up:
            UpClick();
            // The base class still sees the key after the step; accept() then keeps it from
            // travelling on to the parent.
            QLineEdit::keyPressEvent(event);
            event->accept();
            return;
        case Qt::Key_Down:
            DownClick();
            QLineEdit::keyPressEvent(event);
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (OnReturn) RunGuarded(OnReturn);
            // Posted, not sent, so the parent handles the key after OnReturn and this event are
            // finished.
            postEnter(parentWidget());
            event->accept();
            return;
        default:
            break;
    }
    // Keys without text, such as the left and right arrows, skip the loop and reach QLineEdit.
    for (const QChar key : event->text()) {
        if (!IsValidChar(key)) {
            MessageBeep();
            event->accept();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

// Text committed by an input method does not arrive as key presses, so it goes through the same
// filter here. One refused character drops the whole commit.
void TZdSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    for (const QChar key : event->commitString()) {
        if (!IsValidChar(key)) {
            MessageBeep();
            event->accept();
            return;
        }
    }
    QLineEdit::inputMethodEvent(event);
}

void TZdSpinEdit::mousePressEvent(QMouseEvent* event) {
    // A press on the text itself cancels the pending selection, so a later press on the buttons
    // does not select the text the user has just clicked into.
    enteredByMouse_ = false;
    QLineEdit::mousePressEvent(event);
}

void TZdSpinEdit::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // Read by the pressed handlers set up in the constructor. After a focus change by mouse,
    // selecting is left to them, since a click on the text must not select everything.
    enteredByMouse_ = event->reason() == Qt::MouseFocusReason;
    if (enteredByMouse_) return;  // the click places the cursor
    if (autoSelect_) {
        selectAll();
    } else {
        deselect();
    }
}

void TZdSpinEdit::focusOutEvent(QFocusEvent* event) {
    enteredByMouse_ = false;
    QLineEdit::focusOutEvent(event);
    // The range is not enforced while typing, as a partial number may lie outside it: with limits
    // 10 and 99, "15" begins as "1".
    const int value = Value();
    if (CheckValue(value) != value) setValue(value);
}

void TZdSpinEdit::contextMenuEvent(QContextMenuEvent* event) {
    // Qt hands the ownership of this menu to the caller, so it is deleted on return.
    std::unique_ptr<QMenu> menu(createStandardContextMenu());
    for (QAction* action : menu->actions()) {
        const QString name = action->objectName();
        if (name == QLatin1String("edit-cut") || name == QLatin1String("edit-paste")) {
            // Only ever switches an action off; what QLineEdit has already disabled stays
            // disabled.
            action->setEnabled(action->isEnabled() && mayChangeText());
        }
    }
    menu->exec(event->globalPos());
}

int TZdSpinEdit::MinHeight() const {
    const int own = fontMetrics().height();
    const int system = QFontMetrics(QApplication::font()).height();
    // With both fonts 16 pixels high this gives 4 + 16 + 4 = 24. The smaller font sets the extra
    // space, so a large font of its own does not inflate it.
    return 4 * kSystemBorderHeight + own + qMin(own, system) / 4;
}

QSize TZdSpinEdit::sizeHint() const {
    const QSize hint = QLineEdit::sizeHint();
    return {hint.width(), autoSize_ ? MinHeight() : qMax(hint.height(), MinHeight())};
}

QSize TZdSpinEdit::minimumSizeHint() const {
    return {QLineEdit::minimumSizeHint().width(), MinHeight()};
}

// The minimum height follows the font in either mode, but the height itself is set to it only with
// autoSize_ on.
void TZdSpinEdit::adjustHeight() {
    setMinimumHeight(MinHeight());
    if (autoSize_) resize(width(), MinHeight());
}

void TZdSpinEdit::layoutButton() {
    QStyleOptionFrame option;
    initStyleOption(&option);
    // Without a frame the buttons go right up to the edge.
    const int frame = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
    const int buttonWidth = button_->width();
    // The pair fills the right edge inside the frame; the text stops two pixels before it.
    button_->setGeometry(width() - frame - buttonWidth, frame, buttonWidth, qMax(0, height() - 2 * frame));
    // Reserves room for the buttons. With a width of 100, a frame of 2 and buttons 15 wide, the
    // pair starts at x = 83 and the margin is 17.
    setTextMargins(0, 0, buttonWidth + 2, 0);
}

void TZdSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    layoutButton();
}

void TZdSpinEdit::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    // MinHeight depends on the font, so the height is adjusted first and the buttons are then
    // fitted to it.
    if (event->type() == QEvent::FontChange) {
        adjustHeight();
        layoutButton();
    }
}

}  // namespace widgets
