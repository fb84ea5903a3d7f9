#include "addin/core/log/log_writer.h"

#include "addin/core/db/database.h"
#include "platform/ado/testing/odbc_test_env.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>
#include <optional>

namespace duruduz {
namespace {

using platform::ado::Recordset;
using platform::ado::testing::Backend;

class LogWriterTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        TARN_REQUIRE_BACKEND(GetParam());
        db_.emplace(GetParam());
        c_.open(db_->connectionString());
        CreateSchema(c_);
        ResetLogTopic();
    }
    std::optional<platform::ado::testing::TestDatabase> db_;
    platform::ado::Connection c_;
};

TEST_P(LogWriterTest, LinesGoUnderTheTopicWrittenLast) {
    const QDate day = QDate::currentDate();
    const qint32 first = WriteLog(c_, 4, "Mailing executed", true, 0);
    EXPECT_EQ(CurrentLogTopic(), first);
    EXPECT_EQ(WriteLog(c_, 4, "Which mailing: O'Brien's list", false, 1), 0);
    WriteLog(c_, 4, "line 2", false, 1);
    WriteLog(c_, 4, "line 3", false, 2);
    // Same text in the same second: still a topic of its own.
    const qint32 second = WriteLog(c_, 4, "Mailing executed", true, 0);
    EXPECT_NE(second, first);
    WriteLog(c_, 4, "under the second", false, 1);

    Recordset topics = c_.execute("Select * from Logging where User_id = 4 order by Id");
    ASSERT_EQ(topics.recordCount(), 2);
    EXPECT_EQ(topics["Id"].toInt(), first);
    EXPECT_EQ(topics["Topic"].toString(), "Mailing executed");
    const QDate datum = topics["Datum"].value().toDate();
    EXPECT_TRUE(datum == day || datum == QDate::currentDate());  // written around midnight
    EXPECT_TRUE(QTime::fromString(topics["Tijd"].toString(), "HH:mm:ss").isValid())
        << topics["Tijd"].toString().toStdString();

    Recordset lines =
        c_.execute(QStringLiteral("Select * from LoggingDetails where Topic_Id = %1 order by Id").arg(first));
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(lines["LineMessage"].toString(), "Which mailing: O'Brien's list");
    EXPECT_EQ(lines["Indent"].toInt(), 1);
    EXPECT_EQ(lines["User_Id"].toInt(), 4);
    lines.moveNext();
    lines.moveNext();
    EXPECT_EQ(lines["Indent"].toInt(), 2);
    Recordset later = c_.execute(QStringLiteral("Select * from LoggingDetails where Topic_Id = %1").arg(second));
    ASSERT_EQ(later.recordCount(), 1);
    EXPECT_EQ(later["LineMessage"].toString(), "under the second");
}

TEST_P(LogWriterTest, ALineBeforeAnyTopicHasTopicZeroAndTopicsKeepTheirDataSet) {
    WriteLog(c_, -1, "orphan", false, 0);
    EXPECT_EQ(c_.execute("Select * from LoggingDetails where Topic_Id = 0 and User_Id = -1").recordCount(), 1);
    WriteLog(c_, -1, "'quoted topic'", true, 0);
    Recordset rs = c_.execute("Select * from Logging where User_Id = -1");
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs["Topic"].toString(), "'quoted topic'");
}

TEST_P(LogWriterTest, AFailingWriteRaisesAndKeepsTheTopic) {
    const qint32 topic = WriteLog(c_, 1, "Backup", true, 0);
    c_.execute("Drop table LoggingDetails");
    EXPECT_THROW(WriteLog(c_, 1, "lost", false, 1), platform::ado::Error);
    EXPECT_EQ(CurrentLogTopic(), topic);
}

INSTANTIATE_TEST_SUITE_P(Backends, LogWriterTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace duruduz
