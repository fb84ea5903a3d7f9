#pragma once
// A test fixture for the add-in's work in the word processor: a fresh database on both
// back ends as the shared connection, user 3 in the own data set, a word processor, and
// a scratch folder per test as the Documents folders. Header only.
#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/state/state.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"

#include <QDir>

namespace addin::office::testing {

class OfficeTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        resetState();
        modRegistry().AnimationOn = "No";
        publieken().AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](auto*) {});
        publieken().CurrentUserId = 3;
        publieken().OwnUserId = 3;
        publieken().WordApp = &app_;
        root_ = testsupport::scratchDir() + "/office-" +
                QString::fromStdString(::testing::UnitTest::GetInstance()->current_test_info()->name()).replace('/', '-');
        QDir(root_).removeRecursively();
        QDir().mkpath(root_);
        modRegistry().UserDocumentsFolder = root_ + "/Personal/Documents";
        modRegistry().CorporateDocumentsFolder = root_ + "/Corporate/Documents";
    }
    void TearDown() override {
        resetState();
        DatabaseTest::TearDown();
    }

    platform::wordproc::Application app_;
    QString root_;
};

}  // namespace addin::office::testing
