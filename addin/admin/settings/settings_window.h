#pragma once
// frmSettings, the personal settings window: field colours, the personal work folder and
// dialog title, the yes/no switches and the fax settings with their optional sending
// window, on four pages. Saving writes the values under the current user's
// "Software\Carrow & Tessel\" (sub-keys Colors, Dirs, Misc, Fax) in a fixed order, copies
// them into the add-in state and loads the settings again.
//
// Opened two ways: from the data window's options (ShowPersonalSettings), and by start-up
// when the personal settings cannot be loaded (first-time mode: the designed captions
// stay, Cancel is off, and the close box leaves everything as start-up found it).

#include "addin/core/dialogs/color_dialog.h"
#include "addin/windows/base/form.h"

#include <QString>
#include <array>
#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QStackedWidget;

namespace addin {

class frmSettings : public AddinForm {
    Q_OBJECT
public:
    explicit frmSettings(QWidget* parent = nullptr);

    // Set by start-up before the window is shown; the data window leaves it false.
    bool bln_First_Time = false;
    // Set when one of the colour buttons was used since the window was last activated
    // (also when the colour dialog was cancelled); the opener repaints its lists then.
    bool bln_Color_Changed = false;

    // How one registry value is written (key path below the current user, name, value).
    // Tests replace it to watch the order or to make a write fail.
    using ValueWriter = std::function<bool(const QString& keyPath, const QString& name, const QString& value)>;
    ValueWriter writeValue;

    // The pages, laid on top of each other, and the buttons that bring one to the front.
    std::array<QWidget*, 4> SelScreen{};
    std::array<QPushButton*, 4> cmdMenu{};
    QStackedWidget* pages = nullptr;

    // Colors page: the two samples (normal and edit pair) and the four colour buttons;
    // the Dirs page's two buttons are Command1 too (by tag).
    std::array<QLabel*, 2> txt_ViewColor{};
    QList<QPushButton*> Command1;
    // Misc page.
    QRadioButton* opt_Animation_Yes = nullptr;
    QRadioButton* opt_Animation_No = nullptr;
    QRadioButton* opt_Yes = nullptr;  // fast lookup in lists
    QRadioButton* opt_No = nullptr;
    QRadioButton* opt_S_Yes = nullptr;  // safety on
    QRadioButton* opt_S_No = nullptr;
    QRadioButton* opt_Screen_Yes = nullptr;  // start-up screen
    QRadioButton* opt_Screen_No = nullptr;
    // Fax page.
    QRadioButton* opt_Fax_Yes = nullptr;
    QRadioButton* opt_Fax_No = nullptr;
    QLabel* lbl_Prefix = nullptr;
    QLineEdit* txt_Prefix = nullptr;
    QCheckBox* chk_Schedule = nullptr;
    std::array<QLineEdit*, 2> TextHours{};  // 0 start, 1 end
    std::array<QLineEdit*, 2> TextMinutes{};
    std::array<QScrollBar*, 2> ScrollHours{};
    std::array<QScrollBar*, 2> ScrollMinutes{};
    std::array<QLabel*, 2> Label2{};  // column labels "Hours", "Minutes"
    std::array<QLabel*, 3> Label1{};  // row labels 1 "Start" and 2 "End" (0 unused)
    // Dirs page: 4 the personal folder, 6 the dialog title.
    std::array<QLabel*, 7> lbl_Path{};

    QPushButton* cmd_Update_Settings = nullptr;
    QPushButton* cmdCancel = nullptr;

    // Handlers, public so that tests can press what a user presses.
    void cmdMenu_Click(int index);
    void Command1_Click(const QString& tag);
    void cmd_Update_Settings_Click();
    void cmdCancel_Click();
    void chk_Schedule_Click();

    // Start-up's call: shows the window modally in first-time mode.
    static void showFirstTime();

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void Form_Unload() override;

private:
    void PickViewColor(int which);
    void ShowFaxControls(bool visible);
    void showScheduleControls(bool visible);
    bool writeAll();

    ColorDialog colorDialog_;
    // The colours the samples show: normal text, normal background, edit text, edit background.
    std::array<qint32, 4> viewColors_{};
};

// The data window's "Settings": shows the window modally, then unloads it. True when a
// colour button was used, so that the opener repaints its lists in the new colours.
bool ShowPersonalSettings(QWidget* parent);

}  // namespace addin
