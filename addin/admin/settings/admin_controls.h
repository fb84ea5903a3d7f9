#pragma once
// Controls the settings windows share: the row of "Save" and "Cancel" buttons, a sunken
// panel that shows a chosen value, and the small "..." button that chooses one.

#include <QString>

class QBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace addin {

struct SaveCancelButtons {
    QPushButton* save = nullptr;    // cmd_Update_Settings, the default button
    QPushButton* cancel = nullptr;  // cmdCancel
};
// Adds the two buttons at the right of a new row at the end of `layout`.
SaveCancelButtons addSaveCancelRow(QBoxLayout* layout, QWidget* window);

// A panel showing a folder or a title; the window fills it.
QLabel* valuePanel(QWidget* parent, const QString& objectName, int minimumWidth);

// A "..." button of the control array Command1, keyed by its tag.
QPushButton* chooseButton(QWidget* parent, const QString& tag, int index);

}  // namespace addin
