#pragma once
// The filing window: shown over a produced letter that is being closed unfiled. It names
// the letter's template, contact and company and files the letter with the description
// typed (the "SaveAndClose" button or Ctrl+S), saves it the ordinary way without filing
// ("DontSaveAndClose"), or lets it go unsaved (Escape). F1 opens the manual's page 16.

#include "addin/office/filing/filing.h"
#include "addin/windows/base/form.h"

class QLabel;
class QLineEdit;
class QWidget;

namespace addin::office {

class frmHistory : public AddinForm {
    Q_OBJECT
public:
    explicit frmHistory(QWidget* parent = nullptr);

    QWidget* picToolbar;
    QLineEdit* Txt_Description;
    QLabel* lbl_template;
    QLabel* lbl_Contact;
    QLabel* lbl_Company;
    QLabel* Label5;
    QLabel* Label1;
    QLabel* Label4;
    QLabel* Label3;

    qint32 HistoryTemplateId = 0;
    qint32 HistoryContactId = 0;
    qint32 HistoryCompanyId = 0;
    QString HistoryLocation;  // the company's document folder
    bool Filed = false;       // the last filing succeeded

    // The toolbar's buttons by key: "SaveAndClose" files, "DontSaveAndClose" saves
    // without filing; either closes the window.
    void ToolbarButtonClick(const QString& key);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;

private:
    void fileAndClose();
    void closeWindow();
};

}  // namespace addin::office
