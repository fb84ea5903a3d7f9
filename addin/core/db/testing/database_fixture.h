#pragma once
// A test fixture for code that works on the add-in's database: one fresh database per
// test with every table and seed row, on SQLite and on the test PostgreSQL server (the
// PostgreSQL case skips, saying how to start the server, when it is not running).
// Header only; link platform_ado_testing and addin_core_db.
//
//   class MyTest : public duruduz::testing::DatabaseTest {};
//   TEST_P(MyTest, Something) { connection().execute("..."); }
//   INSTANTIATE_TEST_SUITE_P(Backends, MyTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

#include "addin/core/db/database.h"
#include "platform/ado/testing/odbc_test_env.h"

#include <gtest/gtest.h>
#include <optional>

namespace duruduz::testing {

class DatabaseTest : public ::testing::TestWithParam<platform::ado::testing::Backend> {
protected:
    void SetUp() override {
        TARN_REQUIRE_BACKEND(GetParam());
        database_.emplace(GetParam());
        connection_.open(database_->connectionString());
        CreateSchema(connection_);
    }
    void TearDown() override { connection_.close(); }

    platform::ado::Connection& connection() { return connection_; }
    platform::ado::testing::TestDatabase& database() { return *database_; }

private:
    std::optional<platform::ado::testing::TestDatabase> database_;
    platform::ado::Connection connection_;
};

}  // namespace duruduz::testing
