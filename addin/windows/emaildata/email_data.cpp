/*
 * Collects a subject, a body text and a list of file paths, with fields at fixed pixel places.
 * Loading runs SetupForm first and then shifts the fields down to fit the toolbar it finds.
 * Toolbar buttons and the cancel key go through cToolbar1_ButtonClick to leave(), which copies the
 * list into AttachmentFiles before the window hides. In subject-only mode Enter hides it straight
 * away. The form is hidden rather than unloaded, so its boxes and public values can still be read.
 */
#include "addin/windows/emaildata/email_data.h"

#include "addin/core/dialogs/file_dialog.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>

namespace addin {

namespace {

constexpr int kTwipsPerPixel = 15;
// 240 / 15 gives 16 pixels a row. The division leaves no remainder, so heights convert back
// exactly: three rows are 48 pixels, or 720 twips.
constexpr int kLinePixels = frmEmailData::AttachmentLineHeight / kTwipsPerPixel;
constexpr qint16 kOnlySubjectNeeded = 475;

}  // namespace

frmEmailData::frmEmailData(QWidget* parent)
    : AddinForm(parent),
      txt_Subject(new QLineEdit(this)),
      txt_Body(new QPlainTextEdit(this)),
      lst_Attachments(new QListWidget(this)),
      cmd_ShowFileDialog(new QPushButton(QStringLiteral("..."), this)),
      picToolbar(new QWidget(this)) {
    setProperty("Tag", "EMAILDATA");
    setObjectName("frmEmailData");
    txt_Subject->setObjectName("txt_Subject");
    txt_Body->setObjectName("txt_Body");
    lst_Attachments->setObjectName("lst_Attachments");
    cmd_ShowFileDialog->setObjectName("cmd_ShowFileDialog");
    picToolbar->setObjectName("picToolbar");

    // Fixed places, as the window was drawn; the list grows downwards and the dialog with it.
    picToolbar->setGeometry(0, 0, 400, 28);
    auto* subject = new QLabel(QStringLiteral("Subject"), this);
    subject->setGeometry(8, 36, 60, 20);
    txt_Subject->setGeometry(72, 36, 320, 22);
    txt_Body->setGeometry(8, 64, 384, 120);
    cmd_ShowFileDialog->setGeometry(8, 190, 28, kLinePixels + 4);
    lst_Attachments->setGeometry(40, 190, 352, kLinePixels);
    lst_Attachments->setFrameShape(QFrame::NoFrame);
    lst_Attachments->setUniformItemSizes(true);
    // Room for one 16 pixel row is reserved although the list starts hidden: 190 + 16 + 8 = 214.
    // The first file therefore needs no growth.
    setFixedSize(400, 190 + kLinePixels + 8);

    // Enter in the subject or the body is no click on the file button.
    cmd_ShowFileDialog->setAutoDefault(false);
    connect(cmd_ShowFileDialog, &QPushButton::clicked, this,
            [this] { guarded([this] { cmd_ShowFileDialog_Click(); }); });
}

int frmEmailData::attachmentListTwips() const {
    return lst_Attachments->height() * kTwipsPerPixel;
}

void frmEmailData::Form_Load() {
    HasAttachments = false;
    SetupForm(this);
    if (auto* toolbar = findChild<QToolBar*>(QStringLiteral("Toolbar1"))) {
        // Buttons with their captions under the pictures: the strip takes their height
        // and the fields move down with the dialog's bottom.
        const int extra = toolbar->sizeHint().height() - picToolbar->height();
        if (extra > 0) {
            // Direct children only, since a nested widget already moves with its parent and would
            // be shifted twice. With a toolbar hint of 44 against a strip of 28, extra is 16 and
            // the subject box goes from y 36 to 52.
            for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
                if (child != picToolbar) child->move(child->x(), child->y() + extra);
            picToolbar->resize(picToolbar->width(), picToolbar->height() + extra);
            setFixedSize(width(), height() + extra);
        }
        connect(toolbar, &QToolBar::actionTriggered, this,
                [this](QAction* action) { guarded([&] { cToolbar1_ButtonClick(action->data().toString()); }); });
    }
    Cancelled = false;
    if (SubjectOnly) {
        txt_Body->setEnabled(false);
        txt_Body->setPlainText(LoadResString(kOnlySubjectNeeded));
    } else {
        txt_Body->clear();
        txt_Body->setEnabled(true);
    }
    // Trimming only decides whether the preset is blank; the text itself is set with its spaces.
    if (!PresetSubject.trimmed().isEmpty()) txt_Subject->setText(PresetSubject);
    lst_Attachments->setVisible(false);
    watchFieldFocus(this);
}

void frmEmailData::Form_Activate() {
    txt_Subject->setFocus();
}

void frmEmailData::setListLines(int lines) {
    // Worked out before the resize, because it reads the old height. From one row to three it is
    // (3 - 1) * 16 = 32 pixels; when rows go it is negative and the dialog shrinks.
    const int grow = (lines - lst_Attachments->height() / kLinePixels) * kLinePixels;
    lst_Attachments->resize(lst_Attachments->width(), lines * kLinePixels);
    setFixedSize(width(), height() + grow);
}

void frmEmailData::cmd_ShowFileDialog_Click() {
    CFileDialog dialog;
    dialog.setAllowMultiSelect(true);
    dialog.setDialogMode(1);
    const QVariant chosen = dialog.Filename();
    if (dialog.LastError() != 0) return;
    QStringList files = chosen.toStringList();
    if (files.isEmpty() && !chosen.toString().isEmpty()) files << chosen.toString();
    if (files.isEmpty()) return;
    // isHidden() tests the list's own flag, whereas isVisible() would also be false while the
    // dialog itself is not on screen.
    if (lst_Attachments->isHidden()) lst_Attachments->setVisible(true);
    lst_Attachments->addItems(files);
    // The total count is passed, not the number just added, as setListLines works from absolute
    // rows. Files chosen twice are listed twice.
    if (lst_Attachments->count() > 1) setListLines(lst_Attachments->count());
}

bool frmEmailData::Form_KeyDown(QKeyEvent* event) {
    const QWidget* focus = focusWidget();
    if (event->key() == Qt::Key_Delete && focus == lst_Attachments) {
        const int row = lst_Attachments->currentRow();
        // Current and selected are separate states in Qt, so a current row can be unselected. The
        // row test comes first because currentItem() is null at -1.
        if (row < 0 || !lst_Attachments->currentItem()->isSelected()) return false;
        // takeItem() gives the item to the caller, hence the delete. The height stays at one row
        // even when the last file goes.
        delete lst_Attachments->takeItem(row);
        setListLines(std::max(1, lst_Attachments->count()));
        if (lst_Attachments->count() > 0) lst_Attachments->setCurrentRow(0);
        return true;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && focus == txt_Subject && SubjectOnly &&
        !(event->modifiers() & Qt::AltModifier)) {
        // Cancelled is still false from loading, which makes this a confirmation.
        AnimateClose(this);
        Hide();
        return true;
    }
    return false;
}

void frmEmailData::leave() {
    // Rebuilt from the list on each call, so nothing is doubled. This runs after a cancel too, so
    // filled attachments do not mean that the user confirmed.
    AttachmentFiles.clear();
    for (int i = 0; i < lst_Attachments->count(); ++i) AttachmentFiles << lst_Attachments->item(i)->text();
    HasAttachments = !AttachmentFiles.isEmpty();
    AnimateClose(this);
    Hide();
}

void frmEmailData::cToolbar1_ButtonClick(const QString& key) {
    // Any other key counts as confirming. The flag is set first so that it is in place when the
    // window hides.
    if (key == QLatin1String("Cancel")) Cancelled = true;
    leave();
}

// Escape and the close box leave the dialog as its "Cancel" button does, so the opener
// never sends a message the user closed the dialog on.
void frmEmailData::CancelKey() {
    cToolbar1_ButtonClick(QStringLiteral("Cancel"));
}

}  // namespace addin
