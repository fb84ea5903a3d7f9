#pragma once
// The template picker: the user's templates in a list; accepting one makes a letter
// from it for the active contact and company. Typing a letter opens the fast lookup on
// the list (when the personal setting asks for it), F1 the manual on the picker's page.

#include <QDialog>
#include <functional>

class QListWidget;

namespace addin::office {

class frmChooseTemplateInWord : public QDialog {
    Q_OBJECT
public:
    explicit frmChooseTemplateInWord(QWidget* parent = nullptr);

    QListWidget* lst_Templates;
    qint32 ChosenTemplateId = 0;  // the Template_Id of the accepted row

    // Fills the list with the data set's templates, by name.
    void Form_Load();
    // Selects the first row when none is.
    void Form_Activate();
    // Accepts the selected row (a double click, Enter): asks (string 178), then makes the
    // letter; a template that cannot be made into a letter is reported by name.
    void AcceptSelection();
    // Unloads the window.
    void UnloadMe();

    // How windows opened from here are shown modally (tests replace it).
    static std::function<int(QDialog&)>& modalRunner();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

}  // namespace addin::office
