/*
 * Builds the controls that the settings windows have in common and hands them back unconnected;
 * the caller wires the clicks. Object names and the "Tag" and "Index" properties are set here, so
 * the windows built from them stay alike.
 */
#include "addin/admin/settings/admin_controls.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace addin {

SaveCancelButtons addSaveCancelRow(QBoxLayout* layout, QWidget* window) {
    auto* row = new QHBoxLayout;
    layout->addLayout(row);
    row->addStretch();
    SaveCancelButtons buttons;
    buttons.save = new QPushButton(QStringLiteral("Save"), window);
    buttons.save->setObjectName("cmd_Update_Settings");
    buttons.save->setProperty("Tag", "LBL_205");
    // Save answers the Enter key. In a QDialog push buttons are autoDefault unless told otherwise,
    // and a focused Cancel would take that role over, hence the switch-off below.
    buttons.save->setDefault(true);
    buttons.cancel = new QPushButton(QStringLiteral("Cancel"), window);
    buttons.cancel->setObjectName("cmdCancel");
    buttons.cancel->setProperty("Tag", "LBL_150");
    buttons.cancel->setAutoDefault(false);
    row->addWidget(buttons.save);
    row->addWidget(buttons.cancel);
    return buttons;
}

QLabel* valuePanel(QWidget* parent, const QString& objectName, int minimumWidth) {
    auto* panel = new QLabel(parent);
    panel->setObjectName(objectName);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    panel->setMinimumWidth(minimumWidth);
    return panel;
}

QPushButton* chooseButton(QWidget* parent, const QString& tag, int index) {
    auto* button = new QPushButton(QStringLiteral("..."), parent);
    button->setObjectName("Command1");
    button->setProperty("Index", index);
    button->setProperty("Tag", tag);
    button->setAutoDefault(false);
    button->setFixedWidth(32);
    return button;
}

}  // namespace addin
