/*
 * Shows the personal folder and lets the user change the title of the dialogs. The widgets are
 * built once, and each showing fills them again from the loaded settings. Saving writes the title
 * to the registry, reads the settings again and closes the window; cancelling writes nothing.
 */
#include "addin/library/settings_window.h"

#include "addin/core/settings/personal_settings.h"
#include "addin/core/state/state.h"
#include "addin/core/ui/window_routines.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace addin {

frmSettings::frmSettings(QWidget* parent) : QDialog(parent) {
    setObjectName("frmSettings");
    setProperty("Tag", "EDITREGISTRY");
    setWindowTitle("Personal settings");
    auto* form = new QFormLayout(this);
    auto* folderCaption = new QLabel("Personal work-environment", this);
    folderCaption->setProperty("Tag", "LBL_349");
    lbl_Path4 = new QLabel(this);
    lbl_Path4->setObjectName("lbl_Path");
    // Both path widgets carry the object name lbl_Path, so the Index property is what tells them
    // apart.
    lbl_Path4->setProperty("Index", 4);
    form->addRow(folderCaption, lbl_Path4);
    auto* titleCaption = new QLabel("Title dialogs", this);
    titleCaption->setProperty("Tag", "LBL_312");
    lbl_Path6 = new QLineEdit(this);
    lbl_Path6->setObjectName("lbl_Path");
    lbl_Path6->setProperty("Index", 6);
    form->addRow(titleCaption, lbl_Path6);
    auto* buttons = new QHBoxLayout;
    cmd_Update_Settings = new QPushButton("Save", this);
    cmd_Update_Settings->setObjectName("cmd_Update_Settings");
    cmd_Update_Settings->setProperty("Tag", "LBL_205");
    cmd_Update_Settings->setDefault(true);
    cmdCancel = new QPushButton("Cancel", this);
    cmdCancel->setObjectName("cmdCancel");
    cmdCancel->setProperty("Tag", "LBL_150");
    buttons->addStretch();
    buttons->addWidget(cmd_Update_Settings);
    buttons->addWidget(cmdCancel);
    form->addRow(buttons);
    connect(cmd_Update_Settings, &QPushButton::clicked, this, &frmSettings::updateSettingsClick);
    connect(cmdCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void frmSettings::showEvent(QShowEvent* event) {
    // SetupForm is passed over at start-up, which leaves the captions given in the constructor.
    if (!bln_First_Time) {
        SetupForm(this);
    }
    lbl_Path4->setText(modRegistry().PersonalFolder);
    lbl_Path6->setText(modRegistry().PersonalTitle);
    cmdCancel->setEnabled(!bln_First_Time);
    QDialog::showEvent(event);
}

void frmSettings::updateSettingsClick() {
    SetRegistryValue(QString(kSettingsKey) + "Misc", "Personal_Dialog_Title", lbl_Path6->text());
    // The write goes to the registry only; reading the settings again is what brings the new title
    // to the rest of the add-in.
    LoadPersonalSettings();
    accept();
}

void frmSettings::showFirstTime() {
    frmSettings window;
    // The flag has to be set before exec(), because showEvent reads it.
    window.bln_First_Time = true;
    window.exec();
}

}  // namespace addin
