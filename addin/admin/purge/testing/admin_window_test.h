#pragma once
// Test fixture of the purge and undelete windows: a fresh database (SQLite and
// PostgreSQL) as the add-in's connection, the personal data set of user 3, a private
// mail-client store, no closing animation and toolbars built from the Menus rows.
// Header only; link addin_menus, platform_ado_testing and platform_mailclient.

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/log/log_writer.h"
#include "addin/core/menus/menus.h"
#include "addin/core/state/state.h"
#include "platform/mailclient/mailclient.h"

#include <QAction>
#include <QDialog>
#include <QTemporaryDir>
#include <QToolBar>

namespace addin::testing {

class AdminWindowTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped()) return;
        resetState();
        duruduz::ResetLogTopic();
        publieken().AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](auto*) {});
        publieken().CurrentUserId = 3;
        publieken().OwnUserId = 3;
        publieken().OutlookNamespace = platform::mailclient::Namespace::logon(tmp.filePath("mail"));
        modRegistry().AnimationOn = "No";
        registerMenuBuilders();
    }
    void TearDown() override {
        resetState();
        DatabaseTest::TearDown();
    }

    void exec(const QString& sql) { connection().execute(sql); }
    // The first field of the first row; "<none>" without a row.
    QString value(const QString& sql) {
        auto rs = connection().execute(sql);
        return rs.eof() ? QStringLiteral("<none>") : rs.field(0).toString();
    }

    // The toolbar button with that key, or nothing.
    static QAction* button(QDialog& dialog, const QString& key) {
        auto* toolbar = dialog.findChild<QToolBar*>(QStringLiteral("Toolbar1"));
        if (!toolbar) return nullptr;
        for (QAction* action : toolbar->actions())
            if (action->data().toString() == key) return action;
        return nullptr;
    }

    QTemporaryDir tmp;
};

}  // namespace addin::testing
