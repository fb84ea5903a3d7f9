/*
 * Runs WriteLog on the backends of the suite and reads the stored rows back with plain SQL. The
 * current topic lives in the log writer and not in the database, so it outlasts a test; the
 * fixture clears it each time, or a line could land under an Id from an earlier test. The tests
 * pick out their rows by data set (4, -1, 6) or by the Id that WriteLog returned.
 */
#include "addin/core/log/log_writer.h"

#include "addin/core/db/testing/database_fixture.h"

#include <QDate>
#include <QTime>
#include <gtest/gtest.h>

namespace duruduz {
namespace {

using platform::ado::Recordset;

class LogWriterTest : public testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        ResetLogTopic();
    }
};

TEST_P(LogWriterTest, LinesGoUnderTheTopicWrittenLast) {
    // Taken before the write, so a run that crosses midnight matches either this day or the one
    // read at the check.
    const QDate day = QDate::currentDate();
    const qint32 first = WriteLog(connection(), 4, "Mailing executed", true, 0);
    EXPECT_EQ(CurrentLogTopic(), first);
    // A line returns 0 and not an Id. The apostrophe would end the SQL literal early if the text
    // went in unquoted.
    EXPECT_EQ(WriteLog(connection(), 4, "Which mailing: O'Brien's list", false, 1), 0);
    WriteLog(connection(), 4, "line 2", false, 1);
    WriteLog(connection(), 4, "line 3", false, 2);
    // Same text in the same second: still a topic of its own.
    const qint32 second = WriteLog(connection(), 4, "Mailing executed", true, 0);
    EXPECT_NE(second, first);
    WriteLog(connection(), 4, "under the second", false, 1);

    Recordset topics = connection().execute("Select * from Logging where User_id = 4 order by Id");
    // ASSERT ends the test here, so no field of an absent row is read below.
    ASSERT_EQ(topics.recordCount(), 2);
    EXPECT_EQ(topics["Id"].toInt(), first);
    EXPECT_EQ(topics["Topic"].toString(), "Mailing executed");
    const QDate datum = topics["Datum"].value().toDate();
    EXPECT_TRUE(datum == day || datum == QDate::currentDate());  // written around midnight
    EXPECT_TRUE(QTime::fromString(topics["Tijd"].toString(), "HH:mm:ss").isValid())
        << topics["Tijd"].toString().toStdString();

    Recordset lines =
        connection().execute(QStringLiteral("Select * from LoggingDetails where Topic_Id = %1 order by Id").arg(first));
    ASSERT_EQ(lines.recordCount(), 3);
    EXPECT_EQ(lines["LineMessage"].toString(), "Which mailing: O'Brien's list");
    EXPECT_EQ(lines["Indent"].toInt(), 1);
    EXPECT_EQ(lines["User_Id"].toInt(), 4);
    lines.moveNext();
    // Two moves lead from the first line to the third, the one written at indent 2.
    lines.moveNext();
    EXPECT_EQ(lines["Indent"].toInt(), 2);
    Recordset later =
        connection().execute(QStringLiteral("Select * from LoggingDetails where Topic_Id = %1").arg(second));
    ASSERT_EQ(later.recordCount(), 1);
    EXPECT_EQ(later["LineMessage"].toString(), "under the second");
}

TEST_P(LogWriterTest, ALineBeforeAnyTopicHasTopicZeroAndTopicsKeepTheirDataSet) {
    // No topic has been written since the reset, so the line is stored with Topic_Id 0 instead of
    // being refused.
    WriteLog(connection(), -1, "orphan", false, 0);
    EXPECT_EQ(connection().execute("Select * from LoggingDetails where Topic_Id = 0 and User_Id = -1").recordCount(),
              1);
    WriteLog(connection(), -1, "'quoted topic'", true, 0);
    Recordset rs = connection().execute("Select * from Logging where User_Id = -1");
    ASSERT_EQ(rs.recordCount(), 1);
    EXPECT_EQ(rs["Topic"].toString(), "'quoted topic'");
}

TEST_P(LogWriterTest, PlaceholdersInTheTextAreStoredAsTyped) {
    // These texts look like QString::arg placeholders. Filled in one argument at a time, the topic
    // "rebate %4" would lend its %4 to the User_Id and be stored as "rebate 6".
    for (const QString text : {"rebate %1", "rebate %4", "%2 of %3 %%1 %L1 %99"}) {
        const qint32 topic = WriteLog(connection(), 6, "topic " + text, true, 0);
        WriteLog(connection(), 6, text, false, 3);
        Recordset topics = connection().execute(QStringLiteral("Select * from Logging where Id = %1").arg(topic));
        ASSERT_EQ(topics.recordCount(), 1);
        EXPECT_EQ(topics["Topic"].toString(), "topic " + text);
        EXPECT_EQ(topics["User_Id"].toInt(), 6);
        Recordset lines =
            connection().execute(QStringLiteral("Select * from LoggingDetails where Topic_Id = %1").arg(topic));
        ASSERT_EQ(lines.recordCount(), 1);
        EXPECT_EQ(lines["LineMessage"].toString(), text);
        EXPECT_EQ(lines["Indent"].toInt(), 3);
        EXPECT_EQ(lines["User_Id"].toInt(), 6);
    }
}

TEST_P(LogWriterTest, AFailingWriteRaisesAndKeepsTheTopic) {
    const qint32 topic = WriteLog(connection(), 1, "Backup", true, 0);
    // The topic is already stored; without the details table the next line cannot be inserted.
    connection().execute("Drop table LoggingDetails");
    EXPECT_THROW(WriteLog(connection(), 1, "lost", false, 1), platform::ado::Error);
    // The topic variable is assigned only after a topic's insert has succeeded, so a failed line
    // leaves it alone.
    EXPECT_EQ(CurrentLogTopic(), topic);
}

INSTANTIATE_TEST_SUITE_P(Backends, LogWriterTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
}  // namespace duruduz
