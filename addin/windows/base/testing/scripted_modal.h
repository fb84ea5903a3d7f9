#pragma once
// Test support: answers modal shows in order. Each step gets the shown window, may fill
// its boxes, press keys and close it; the show then answers the window's result. A modal
// show beyond the script fails the test and is rejected; on destruction a script that was
// not used up fails the test. The previous runner is put back on destruction.

#include "addin/windows/base/form.h"

#include <deque>

namespace addin::testing {

class ScriptedModal {
public:
    using Step = std::function<void(QDialog& dialog)>;
    ScriptedModal();
    ~ScriptedModal();
    ScriptedModal(const ScriptedModal&) = delete;
    ScriptedModal& operator=(const ScriptedModal&) = delete;

    ScriptedModal& then(Step step);
    int shown() const { return shown_; }

private:
    std::deque<Step> steps_;
    int shown_ = 0;
    ModalRunner previous_;
};

}  // namespace addin::testing
