/*
 * Shows stored form fields through Qt's editors and lists, or, for radio buttons and check boxes,
 * through its own painting. Each ApplyObject reads the record and content of its object,
 * overwrites the current input and sizes the control; resizeEvent then stretches the Qt child over
 * it. The same call therefore serves for first display and for a form reset. List controls keep
 * the parsed items in row order, so that a chosen row leads back to its form value.
 */
#include "reader/render/objects/fields.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/format/layout.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>

namespace render {

namespace L = engine::layout;

// The lines Red, r, y, Blue, b, n, each ended by a line feed, give two items: Red with value r,
// selected, and Blue with value b, not selected.
std::vector<ListItem> ParseListItems(const QByteArray& block) {
    QByteArray text = block;
    // Anything from the first zero byte on is not part of the list.
    if (const qsizetype end = text.indexOf('\0'); end >= 0) {
        text.truncate(end);
    }
    QList<QByteArray> lines = text.split('\n');
    // split returns an empty last entry after a final line feed, and a single empty entry for an
    // empty block. Left in place, it would add a blank item at the end of the list.
    if (text.isEmpty() || text.endsWith('\n')) {
        lines.removeLast();  // the end of the last line
    }
    std::vector<ListItem> items;
    for (qsizetype i = 0; i < lines.size(); i += 3) {
        ListItem item;
        // value() returns an empty line past the end, so a block that stops after a display text
        // still yields an item, with an empty value and no selection.
        item.display = StoredText(lines.value(i));
        item.value = StoredText(lines.value(i + 1));
        const QByteArray mark = lines.value(i + 2);
        item.selected = !mark.isEmpty() && mark != "n" && mark != "N";
        items.push_back(item);
    }
    return items;
}

// At 7 pixels per character, 20 characters give 140. A stored width of 0 or less still gives 1
// pixel.
QSize EditSize(int characters) {
    const RenderEnvironment sizes = FieldSizes();
    return {qMax(1, characters * sizes.charWidth), sizes.editHeight};
}

// Five rows at an item height of 16 give 84 pixels, 4 more than the rows themselves.
QSize MemoSize(int columns, int rows) {
    const RenderEnvironment sizes = FieldSizes();
    return {qMax(1, columns * sizes.charWidth), rows * sizes.listItemHeight + 4};
}

QSize ListSize(int columns, int rows) {
    return MemoSize(columns, rows);
}

namespace {

// The content counts as default text only when the record's flag byte is set; otherwise the field
// starts empty even if the object has content.
QString defaultText(const engine::TAEHoggetto* object) {
    if (!object || object->Record().byteAt(L::input::HasDefaultText) == 0) {
        return {};
    }
    return StoredText(object->ContentBytes());
}

int storedInt16(const engine::TAEHoggetto* object, int at) {
    return object ? object->Record().int16At(at) : 0;
}

}  // namespace

// ---------------------------------------------------------------- one-line input

TMyyEdit::TMyyEdit(QWidget* parent) : TMyyVisual(parent), edit_(new QLineEdit(this)) {}

void TMyyEdit::ApplyObject() {
    if (!object_) {
        return;
    }
    // Sub-kind 2 is a password field: a number sign for every character.
    edit_->setEchoMode(object_->Subtype() == 2 ? QLineEdit::Password : QLineEdit::Normal);
    // 35 is the character code of the number sign shown in place of each typed character.
    edit_->setStyleSheet(object_->Subtype() == 2 ? QStringLiteral("lineedit-password-character: 35")
                                                 : QString());
    edit_->setText(defaultText(object_));
    resize(EditSize(storedInt16(object_, L::input::Width)));
}

QString TMyyEdit::GetValue() const {
    return edit_->text();
}

void TMyyEdit::SetValue(const QString& value) {
    edit_->setText(value);
}

void TMyyEdit::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    edit_->setGeometry(rect());
}

// ---------------------------------------------------------------- multi-line input

TMyyMemo::TMyyMemo(QWidget* parent) : TMyyVisual(parent), memo_(new QPlainTextEdit(this)) {
    memo_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
}

void TMyyMemo::ApplyObject() {
    if (!object_) {
        return;
    }
    memo_->setPlainText(defaultText(object_));
    resize(MemoSize(storedInt16(object_, L::input::Width), storedInt16(object_, L::input::Height)));
}

QString TMyyMemo::GetValue() const {
    return memo_->toPlainText();
}

void TMyyMemo::SetValue(const QString& value) {
    memo_->setPlainText(value);
}

void TMyyMemo::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    memo_->setGeometry(rect());
}

// ---------------------------------------------------------------- radio and check

TMyyCheckedControl::TMyyCheckedControl(QWidget* parent) : TMyyVisual(parent) {
    resize(13, 13);
}

// Without an object the checked state stays as it is, and only the fixed size is set again.
void TMyyCheckedControl::ApplyObject() {
    if (object_) {
        SetChecked(object_->Record().byteAt(L::input::Checked) != 0);
    }
    resize(13, 13);
}

// An unchecked control gives an empty string, so the stored value appears only while the control
// is checked.
QString TMyyCheckedControl::GetValue() const {
    if (!checked_ || !object_) {
        return {};
    }
    return StoredText(object_->Record().shortString(L::input::Value, L::input::ValueCapacity));
}

// Only the word checked, in any letter case, has an effect. Any other value leaves the state
// alone, so this call cannot uncheck.
void TMyyCheckedControl::SetValue(const QString& value) {
    if (value.toLower() == QStringLiteral("checked")) {
        SetChecked(true);
    }
}

void TMyyCheckedControl::SetChecked(bool checked) {
    if (checked != checked_) {
        checked_ = checked;
        update();
    }
}

void TMyyCheckedControl::Click() {
    TMyyVisual::Click();
}

void TMyyCheckedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The one-pixel outline reaches one pixel beyond the 12 × 12 rectangle, so the drawing fills
    // the 13 × 13 control exactly.
    const QRect box(0, 0, 12, 12);
    painter.setRenderHint(QPainter::Antialiasing, Round());
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.setBrush(Qt::white);
    if (Round()) {
        painter.drawEllipse(box);
        if (checked_) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            // The dot runs from 3.5 to 8.5 and so is centred on 6, the middle of the box.
            painter.drawEllipse(QRectF(3.5, 3.5, 5, 5));
        }
    } else {
        painter.drawRect(box);
        if (checked_) {
            painter.setPen(QPen(Qt::black, 2));
            painter.drawPolyline(QPolygon({QPoint(3, 6), QPoint(5, 9), QPoint(10, 3)}));
        }
    }
}

void TMyyRadioButton::Click() {
    // The base click runs before the state changes, so whatever it does at once still sees the old
    // state. The check box keeps the same order.
    TMyyCheckedControl::Click();
    SetChecked(true);
}

void TMyyCheckBox::Click() {
    TMyyCheckedControl::Click();
    SetChecked(!checked_);
}

// ---------------------------------------------------------------- lists

TMyyListBox::TMyyListBox(QWidget* parent) : TMyyVisual(parent), list_(new QListWidget(this)) {}

void TMyyListBox::ApplyObject() {
    if (!object_) {
        return;
    }
    items_ = ParseListItems(object_->ContentBytes());
    list_->clear();
    // Several selections must be possible while the rows are filled, because in single mode
    // selecting one row would drop the one before. The number selected is known only after the
    // loop.
    list_->setSelectionMode(QAbstractItemView::MultiSelection);
    int selectedCount = 0;
    for (const ListItem& item : items_) {
        // Passing list_ appends the row and gives the list ownership, so clear() deletes it on the
        // next call. The row must be in the list before setSelected, since the selection belongs
        // to the view.
        auto* row = new QListWidgetItem(item.display, list_);
        row->setSelected(item.selected);
        selectedCount += item.selected ? 1 : 0;
    }
    // Several items stored as selected make a list that allows several selections.
    if (selectedCount <= 1) {
        list_->setSelectionMode(QAbstractItemView::SingleSelection);
    }
    // Moves the current row onto the selection. NoUpdate keeps the selected rows as they are, and
    // with several selected the last one becomes current.
    for (int i = 0; i < list_->count(); ++i) {
        if (list_->item(i)->isSelected()) {
            list_->setCurrentRow(i, QItemSelectionModel::NoUpdate);
        }
    }
    resize(ListSize(storedInt16(object_, L::input::Width), storedInt16(object_, L::input::Height)));
}

QString TMyyListBox::GetValue() const {
    if (list_->selectionMode() == QAbstractItemView::MultiSelection) {
        return {};  // a list of several selections gives no single value
    }
    const QList<QListWidgetItem*> selected = list_->selectedItems();
    if (selected.isEmpty()) {
        return {};
    }
    const int row = list_->row(selected.first());
    // items_ and the rows are filled together in ApplyObject, so the row number is also the index
    // of the item.
    return row >= 0 && row < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(row)].value : QString();
}

void TMyyListBox::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    list_->setGeometry(rect());
}

TMyyComboBox::TMyyComboBox(QWidget* parent) : TMyyVisual(parent), combo_(new QComboBox(this)) {}

void TMyyComboBox::ApplyObject() {
    if (!object_) {
        return;
    }
    items_ = ParseListItems(object_->ContentBytes());
    combo_->clear();
    int current = -1;
    for (size_t i = 0; i < items_.size(); ++i) {
        combo_->addItem(items_[i].display);
        if (items_[i].selected) {
            current = static_cast<int>(i);  // the last selected item wins
        }
    }
    // Needed even when nothing is selected: QComboBox makes the first item current when it is
    // added to an empty box, and -1 takes that back.
    combo_->setCurrentIndex(current);
    const int width = storedInt16(object_, L::input::Width);
    // The stored width can widen the box but not make it narrower than Qt's own size hint. The
    // height comes from the hint alone.
    resize(qMax(EditSize(width).width(), combo_->sizeHint().width()), combo_->sizeHint().height());
}

QString TMyyComboBox::GetValue() const {
    const int row = combo_->currentIndex();
    return row >= 0 && row < static_cast<int>(items_.size()) ? items_[static_cast<size_t>(row)].value : QString();
}

// Gives the text on show, where GetValue gives the item's form value: for an item Red with value
// r, this returns Red.
QString TMyyComboBox::GetDisplayValue() const {
    return combo_->currentText();
}

void TMyyComboBox::resizeEvent(QResizeEvent* event) {
    TMyyVisual::resizeEvent(event);
    combo_->setGeometry(rect());
}

}  // namespace render
