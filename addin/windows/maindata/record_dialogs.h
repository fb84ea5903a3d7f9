#pragma once
// The record dialogs of the main data window: a contact (frmEditContact) and a company
// (frmEditCompany). Each edits a record object that its caller made and marked new or
// existing; saving copies the boxes into the object, every other way out marks the edit
// as cancelled. The dialogs write nothing to the database: the caller stores the object
// unless blnEditCancelled is set.

#include "addin/windows/base/form.h"

#include <QString>
#include <memory>
#include <vector>

class QLabel;
class QLineEdit;
class QWidget;

namespace addin::records {
class Company;
class Duruduz;
}  // namespace addin::records

namespace addin {

// The part both dialogs share: a column of labelled boxes under a toolbar, the toolbar's
// "SaveAndClose" and "DontSaveAndClose", Escape asking before the edit is dropped, and
// the close box dropping it unasked.
class RecordDialog : public AddinForm {
    Q_OBJECT
public:
    std::vector<QLineEdit*> Text1;
    std::vector<QLabel*> Label1;
    QWidget* picToolbar;

    void ToolbarClick(const QString& key);

protected:
    RecordDialog(const char* name, const char* tag, const std::vector<int>& labelIds, QWidget* parent);
    void connectToolbar();
    // Copies the boxes into the record; false (after telling the user) when the name may
    // not be stored, and then the dialog stays open.
    virtual bool SaveFields() = 0;
    virtual void SetCancelled() = 0;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;
    void Form_Unload() override;
    // Whether Escape with these modifiers asks (the company dialog ignores Alt+Escape).
    virtual bool escapeAsks(Qt::KeyboardModifiers) const { return true; }
};

class frmEditContact : public RecordDialog {
    Q_OBJECT
public:
    explicit frmEditContact(QWidget* parent = nullptr);
    std::shared_ptr<records::Duruduz> objContact;
    bool SaveFields() override;

protected:
    void Form_Load() override;
    void SetCancelled() override;

private:
    void Text1_Change(int index);
};

class frmEditCompany : public RecordDialog {
    Q_OBJECT
public:
    explicit frmEditCompany(QWidget* parent = nullptr);
    std::shared_ptr<records::Company> objCompany;
    bool SaveFields() override;

protected:
    void Form_Load() override;
    void SetCancelled() override;
    bool escapeAsks(Qt::KeyboardModifiers modifiers) const override { return !(modifiers & Qt::AltModifier); }
};

// Fills the boxes of a contact or company dialog from its record: a new record shows its
// placeholder name and empty fields.
void PrepareNewRecordForm(QWidget* window, bool isNew);

}  // namespace addin
