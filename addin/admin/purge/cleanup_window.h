#pragma once
// frmCleanup: the window from which the purge of soft-deleted rows runs. Ten boxes show
// the progress (grey while a step runs, ticked when it is done); the toolbar's "Execute"
// runs the purge of the current data set, every other button closes the window. The
// opener reads CleanupExecuted after the modal show and then unloads the window.

#include "addin/windows/base/form.h"

class QCheckBox;

namespace addin {

class frmCleanup : public AddinForm {
    Q_OBJECT
public:
    explicit frmCleanup(QWidget* parent = nullptr);

    // False when the window is activated; true once "Execute" has purged the rows.
    bool CleanupExecuted = false;

    // Check1(0) to Check1(9).
    QCheckBox* Check1(int index) const { return check_[index]; }

    // A toolbar button by its key: "Execute" purges and closes, any other key closes.
    void cToolbar1_ButtonClick(const QString& key);

protected:
    void Form_Load() override;
    void Form_Activate() override;
    void CancelKey() override;

private:
    void Execute();
    void leave();
    QCheckBox* check_[10];
};

// Shows frmCleanup modally over parent and unloads it; true when the purge was executed.
bool ShowCleanup(QWidget* parent);

}  // namespace addin
