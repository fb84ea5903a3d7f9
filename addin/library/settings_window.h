#pragma once
// The personal settings window as start-up needs it: opened modally with its start-up
// flag when the personal folder is not usable. It shows the personal folder and the
// personal dialog title, stores the title and reads the settings again. The full window
// with every page of settings grows from this class.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace addin {

class frmSettings : public QDialog {
    Q_OBJECT
public:
    explicit frmSettings(QWidget* parent = nullptr);

    bool bln_First_Time = false;  // opened by start-up: the designed captions stay, no Cancel

    QLabel* lbl_Path4 = nullptr;     // the personal folder
    QLineEdit* lbl_Path6 = nullptr;  // the personal dialog title
    QPushButton* cmd_Update_Settings = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Opens the window modally with the start-up flag set (start-up's call).
    static void showFirstTime();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void updateSettingsClick();
};

}  // namespace addin
