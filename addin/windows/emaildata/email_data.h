#pragma once
// frmEmailData: asks for the subject and text of an e-mail and for extra files to attach
// before a document is sent. It only collects; its opener reads the boxes and the public
// values after the modal show returns, then unloads it.

#include "addin/windows/base/form.h"

#include <QStringList>

class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolBar;

namespace addin {

class frmEmailData : public AddinForm {
    Q_OBJECT
public:
    explicit frmEmailData(QWidget* parent = nullptr);

    // Set by the opener before the dialog loads.
    bool SubjectOnly = false;  // only a subject is asked; Enter in the subject confirms
    QString PresetSubject;
    // Read by the opener afterwards.
    bool Cancelled = false;  // left by "Cancel", Escape or the close box
    bool HasAttachments = false;
    QStringList AttachmentFiles;  // full paths, in list order

    static constexpr qint16 AttachmentLineHeight = 240;  // twips per line of the attachments list

    QLineEdit* txt_Subject;
    QPlainTextEdit* txt_Body;
    QListWidget* lst_Attachments;
    QPushButton* cmd_ShowFileDialog;
    QWidget* picToolbar;

    // The attachments list's height in twips (15 twips to a pixel).
    int attachmentListTwips() const;

    // A toolbar button by its key ("Ok", "Cancel"): leaves the dialog.
    void cToolbar1_ButtonClick(const QString& key);
    // Chooses files through the file dialog and adds them to the list.
    void cmd_ShowFileDialog_Click();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;

private:
    void setListLines(int lines);
    void leave();
};

}  // namespace addin
