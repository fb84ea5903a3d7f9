#include "addin/library/unload_forms.h"

#include "addin/windows/base/form.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>

namespace addin {

QStringList unloadedForms() {
    return {"frmChooseMailingFromWord",
            "frmChooseTemplateInWord",
            "frmCleanup",
            "frmData",
            "frmDataMaintenance",
            "frmEditCompany",
            "frmEditContact",
            "frmEditMailing",
            "frmEditTemplate",
            "frmEmailData",
            "frmFastLookup",
            "frmHistory",
            "frmHistoryTotal",
            "frmMenu",
            "frmSettings",
            "frmSplash",
            "frmSynchronise",
            "frmTemplateFields"};
}

void UnloadAllForms() {
    if (!QApplication::instance()) return;
    for (const QString& name : unloadedForms()) {
        // Unloading one window may close or delete others: look each name up afresh and
        // hold the windows found by guarded pointers.
        QList<QPointer<QDialog>> windows;
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(widget);
            if (dialog && dialog->objectName() == name) windows << dialog;
        }
        for (const QPointer<QDialog>& window : windows) {
            if (!window) continue;
            try {
                if (auto* form = qobject_cast<AddinForm*>(window.data())) {
                    if (form->loaded()) form->Unload(AddinForm::UnloadMode::Code);
                } else {
                    window->reject();
                }
            } catch (const std::exception&) {
                // The word processor is letting the add-in go: the next window still goes.
            }
        }
    }
}

}  // namespace addin
