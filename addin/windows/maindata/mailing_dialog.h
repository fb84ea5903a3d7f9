#pragma once
// The mailing dialog: name, template, kind (standard letter, fax, e-mail, e-mail with the
// document attached) and, for e-mail, subject and body of one mailing definition. Unlike
// the record dialogs it stores the mailing itself; its caller reads the outcome from its
// members after the modal show (the window hides; the caller unloads it).

#include "addin/windows/base/form.h"

#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace addin {

class frmEditMailing : public AddinForm {
    Q_OBJECT
public:
    explicit frmEditMailing(QWidget* parent = nullptr);
    ~frmEditMailing() override;

    QLineEdit* txt_MailingName;
    QComboBox* cbo_Templates;
    QGroupBox* Frame_Type;
    QRadioButton* opt_standard;
    QRadioButton* opt_Fax;
    QRadioButton* opt_email;
    QRadioButton* opt_Email_Attm;
    QLineEdit* txt_Subject;
    QPlainTextEdit* txt_Body;
    QLabel* lblSubject;
    QLabel* lblBody;
    QWidget* picToolbar;

    // In.
    bool blnNewMailing = false;
    QString strMailingName;
    qint32 lngMailingId = 0;
    // Out.
    QString strSavedMailingName;
    qint32 lngNewMailingId = 0;
    bool blnNewCancelled = false;
    bool blnChangeCancelled = false;
    bool blnNoTemplates = false;
    bool blnLoading = false;

    void ToolbarClick(const QString& key);
    bool FillTemplateCombo();
    bool MailingNameExists(const QString& name, const QString& oldName) const;
    // The name check of saving; false (after telling the user) when the name may not be
    // stored, and then the save button is disabled until the name is changed.
    bool ValidateMailingName();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;

private:
    void showKind();
    void updateSaveButton();
    void InsertMailing();
    void UpdateMailing();
    void setSaveEnabled(bool enabled);
    void finish();
    bool nameRefused_ = false;
};

}  // namespace addin
