/*
 * Replaces the modal runner with one that shows a dialog without blocking, pumps events and lets
 * the next queued step act on it. Steps added with then() are used from the front, and the
 * destructor checks for leftovers before it gives the earlier runner back.
 */
#include "addin/windows/base/testing/scripted_modal.h"

#include <QApplication>
#include <gtest/gtest.h>

namespace addin::testing {

ScriptedModal::ScriptedModal() {
    previous_ = setModalRunner([this](QDialog& dialog) {
        ++shown_;
        // A step that merely hides the window thus answers Rejected, not the result of an earlier
        // show.
        dialog.setResult(QDialog::Rejected);
        dialog.show();
        QApplication::processEvents();
        if (steps_.empty()) {
            ADD_FAILURE() << "unexpected modal window: " << dialog.windowTitle().toStdString();
            dialog.hide();
            return int(QDialog::Rejected);
        }
        Step step = std::move(steps_.front());
        // Removed before it runs, so a modal show opened from inside the step gets the following
        // step.
        steps_.pop_front();
        step(dialog);
        QApplication::processEvents();
        if (dialog.isVisible()) {
            ADD_FAILURE() << "the script left the modal window open: " << dialog.windowTitle().toStdString();
            dialog.hide();
        }
        return dialog.result();
    });
}

ScriptedModal::~ScriptedModal() {
    EXPECT_TRUE(steps_.empty()) << steps_.size() << " scripted modal show(s) never came";
    setModalRunner(std::move(previous_));
}

ScriptedModal& ScriptedModal::then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
}

}  // namespace addin::testing
