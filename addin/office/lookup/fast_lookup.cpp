/*
 * Runs a small modal box that moves the selection of a list as the user types. OpenFastLookupOnKey
 * builds the box, hands it the typed letter and the list, and lets the caller's function show it.
 * Showing the box writes the letter into the field, which sets off the first search, so both
 * values must be set beforehand. Each later change of the text searches again from the top row,
 * and a text without a match leaves the selection alone.
 */
#include "addin/office/lookup/fast_lookup.h"

#include "addin/core/state/state.h"
#include "addin/core/ui/colors.h"
#include "addin/core/ui/window_routines.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>

namespace addin::office {

int FastLookupMatch(const QListWidget& list, const QString& typed) {
    if (typed.isEmpty()) {
        return -1;
    }
    // Only the last character decides, and it is taken before trimming: "1a" is searched, while
    // "ab1" and "ab " give -1.
    const QChar last = typed.back().toUpper();
    if (last < 'A' || last > 'Z') {
        return -1;
    }
    // The item is cut to the length of the trimmed text it is compared with.
    const QString wanted = typed.trimmed().toUpper();
    for (int row = 0; row < list.count(); ++row) {
        // For "be" the item "Berlin" is cut to "Be" and matches as "BE". An item shorter than the
        // typed text can never match.
        if (list.item(row)->text().left(wanted.size()).toUpper() == wanted) {
            return row;
        }
    }
    return -1;
}

frmFastLookup::frmFastLookup(QWidget* parent) : QDialog(parent) {
    setObjectName("frmFastLookup");
    auto* layout = new QHBoxLayout(this);
    Image1 = new QLabel(this);
    Image1->setObjectName("Image1");
    Image1->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(24, 24));
    txt_Lookup = new QLineEdit(this);
    txt_Lookup->setObjectName("txt_Lookup");
    txt_Lookup->setProperty("Tag", "TXT");
    txt_Lookup->installEventFilter(this);
    layout->addWidget(Image1);
    layout->addWidget(txt_Lookup);
    connect(txt_Lookup, &QLineEdit::textChanged, this, [this] { txt_Lookup_Change(); });
    resize(260, 44);
}

void frmFastLookup::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    Form_Activate();
}

void frmFastLookup::Form_Activate() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, colorFromStored(modRegistry().EditBackColor));
    setPalette(palette);
    setAutoFillBackground(true);
    // The field is still empty at the first showing, so this raises textChanged and searches for
    // the opening letter at once.
    txt_Lookup->setText(strLookupStart);
    txt_Lookup->setFocus();
}

void frmFastLookup::txt_Lookup_Change() {
    const QString text = txt_Lookup->text();
    if (text.isEmpty()) {
        return;
    }
    const int row = objLookupList ? FastLookupMatch(*objLookupList, text) : -1;
    txt_Lookup->setCursorPosition(int(text.size()));
    if (row >= 0) {
        objLookupList->setCurrentRow(row);  // the opener hears it as a click on the list
    }
}

bool frmFastLookup::eventFilter(QObject* watched, QEvent* event) {
    if (watched == txt_Lookup) {
        if (event->type() == QEvent::FocusIn) {
            // The box's own focus handling runs first; then the edit colours, and the
            // caret goes to the end instead of selecting the text.
            txt_Lookup->event(event);
            FieldGotFocus(txt_Lookup);
            txt_Lookup->deselect();
            txt_Lookup->setCursorPosition(int(txt_Lookup->text().size()));
            // The field has already handled this event above, so it is stopped here, or it would
            // be handled twice and the caret placement could be undone.
            return true;
        } else if (event->type() == QEvent::FocusOut) {
            FieldLostFocus(txt_Lookup);
        } else if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            // Escape is accepted just like Enter, since the list's selection has already moved and
            // nothing is taken back. With Alt held, the key goes on to the usual handling.
            const bool closing = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape;
            if (closing && !(key->modifiers() & Qt::AltModifier)) {
                // Either key leaves the selection where it is.
                accept();
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

bool OpenFastLookupOnKey(QListWidget* list, const QKeyEvent& key, const std::function<int(QDialog&)>& showModal) {
    const bool letter = key.key() >= Qt::Key_A && key.key() <= Qt::Key_Z;
    if (!letter || (key.modifiers() & Qt::AltModifier) || modRegistry().FastLookupOn != "Yes") return false;
    // The box lives only until this function returns, so showModal must not return before the box
    // is closed. Its result is not used.
    frmFastLookup lookup(list->window());
    lookup.strLookupStart = key.text();
    lookup.objLookupList = list;
    showModal(lookup);
    return true;
}

}  // namespace addin::office
