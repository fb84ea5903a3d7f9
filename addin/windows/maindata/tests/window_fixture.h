#pragma once
// A fresh database per test (both back ends) wired into the add-in state as its one
// connection, with the current records made, menu builders registered and the fading
// switched off, as the add-in's windows expect after start-up.

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/records/current_records.h"
#include "addin/core/state/state.h"

namespace maindata_testing {

inline constexpr qint32 kOwn = 5;

class WindowTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        addin::resetState();
        addin::publieken().AdoConnection =
            std::shared_ptr<platform::ado::Connection>(&connection(), [](platform::ado::Connection*) {});
        addin::publieken().OwnUserId = kOwn;
        addin::publieken().CurrentUserId = kOwn;
        addin::modRegistry().AnimationOn = "No";
        addin::records::makeCurrentRecords();
        addin::registerMenuBuilders();
    }
    void TearDown() override {
        addin::resetState();
        DatabaseTest::TearDown();
    }
};

}  // namespace maindata_testing
