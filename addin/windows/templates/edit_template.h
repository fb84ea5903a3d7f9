#pragma once
// The template name dialog: asks for the name of a new template or a new name for an
// existing one, checks that it is valid and not taken by another template of the data
// set in use, and reports the outcome in its members. It writes nothing: the opener
// reads the members after the modal show (the window hides; the opener unloads it),
// stores the name and, when asked, opens the template in the word processor.
//
// Names are kept as typed; they are quoted where a statement is built.

#include "addin/windows/base/form.h"

#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

namespace addin {

class frmEditTemplate : public AddinForm {
    Q_OBJECT
public:
    explicit frmEditTemplate(QWidget* parent = nullptr);

    QLineEdit* txt_TemplateName;
    QLabel* Label1;
    QWidget* picToolbar;

    // In.
    bool blnNewTemplate = false;
    QString strTemplateName;  // the existing template's current name
    // Out.
    QString strSavedTemplateName;
    bool blnNewCancelled = false;     // a new template is not to be stored
    bool blnChangeCancelled = false;  // an existing template keeps its name
    bool blnEditInWord = false;       // open the template in the word processor

    void ToolbarClick(const QString& key);
    // Validates the box's name and sets the outcome members.
    void CheckTemplateName();
    // True when another template of the data set, not deleted, has the name (the old
    // name of the template being renamed does not count).
    bool TemplateNameExists(const QString& name, const QString& oldName) const;
    void CloseTemplateDialog();

protected:
    void Form_Load() override;
    bool Form_KeyDown(QKeyEvent* event) override;
    void CancelKey() override;

private:
    // A refused or dropped name: the case's cancel member is set and nothing opens.
    void cancel();
};

}  // namespace addin
