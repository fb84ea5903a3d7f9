#pragma once
// Test fixture for the administration windows: a fresh database on both back ends (see
// DatabaseTest) that the add-in state uses as its connection, a user's own data set,
// menus and toolbars built from the Menus rows, and no closing animation. Header only;
// link addin_core_db, addin_menus and platform_ado_testing.

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/menus/menus.h"
#include "addin/core/state/state.h"

namespace addin::testing {

class AdminWindowTest : public duruduz::testing::DatabaseTest {
protected:
    // Sets up the database and the state for the data set of `user`; false when skipped.
    bool setUpFor(qint32 user) {
        DatabaseTest::SetUp();
        if (IsSkipped()) return false;
        resetState();
        publieken().AdoConnection =
            std::shared_ptr<platform::ado::Connection>(&connection(), [](platform::ado::Connection*) {});
        publieken().CurrentUserId = user;
        publieken().OwnUserId = user;
        modRegistry().AnimationOn = "No";
        registerMenuBuilders();
        return true;
    }
    void TearDown() override {
        resetState();
        DatabaseTest::TearDown();
    }
};

}  // namespace addin::testing
