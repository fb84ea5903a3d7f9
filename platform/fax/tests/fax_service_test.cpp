#include "platform/fax/fax_service.h"

#include "platform/testsupport/test_env.h"

#include <QDir>
#include <QFile>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>

namespace platform::fax {
namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

std::map<QString, QString> readJob(const QString& path) {
    std::map<QString, QString> values;
    for (const QByteArray& line : readFile(path).split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return values;
}

class FaxServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = testsupport::scratchDir() + "/fax-" + QUuid::createUuid().toString(QUuid::Id128);
        QDir().mkpath(dir_);
        letter_ = dir_ + "/letter.docx";
        QFile file(letter_);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("letter");
    }

    // A printer that copies the document's bytes behind a PDF marker, or fails.
    PrintToPdf printer(bool fail = false) {
        return [fail](const QString& document, const QString& pdf) {
            if (fail) throw std::runtime_error("printer jammed");
            QFile out(pdf);
            if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write");
            out.write("%PDF " + readFile(document));
        };
    }

    QStringList spoolFiles() const { return QDir(spool()).entryList(QDir::Files | QDir::Hidden); }
    QString spool() const { return dir_ + "/spool"; }

    QString dir_;
    QString letter_;
};

TEST_F(FaxServiceTest, EachJobIsAPdfAndAJobFileNumberedInTurn) {
    FaxServer server(spool(), printer());
    server.connect("desk-7");
    server.setBranding(true);
    server.discountStartHour = 7;
    server.discountStartMinute = 5;
    server.discountEndHour = 18;
    server.discountEndMinute = 30;

    FaxDocument now(server, letter_);
    now.setScheduleType(ScheduleNow);
    now.setFolder("/archive");
    now.setRecipientName("Jan \"Kees\" Smit,\r\nBcc: evil, Smit & Zn");
    now.setFaxNumber("0,020 555 1234");
    EXPECT_EQ(now.send(), 1);

    FaxDocument later(server, letter_);
    later.setScheduleType(ScheduleDiscountRate);
    later.setFaxNumber("030 777");
    EXPECT_EQ(later.send(), 2);

    EXPECT_EQ(readFile(spool() + "/1.pdf"), QByteArray("%PDF letter"));
    const auto first = readJob(spool() + "/1.job");
    EXPECT_EQ(first.at("number"), "0,020 555 1234");
    EXPECT_EQ(first.at("recipient"), "Jan Kees Smit,  Bcc: evil, Smit & Zn");
    EXPECT_EQ(first.at("schedule"), "now");
    EXPECT_EQ(first.at("folder"), "/archive");
    EXPECT_EQ(first.at("branding"), "yes");
    EXPECT_EQ(first.at("machine"), "desk-7");
    EXPECT_FALSE(first.at("queued").isEmpty());
    EXPECT_EQ(readJob(spool() + "/2.job").at("schedule"), "discount 07:05-18:30");
    EXPECT_EQ(spoolFiles(), QStringList({"1.job", "1.pdf", "2.job", "2.pdf"}));
}

TEST_F(FaxServiceTest, AJobThatCannotBeWrittenLeavesNothingInTheSpool) {
    {
        FaxServer server(spool(), printer(true));
        server.connect("desk");
        FaxDocument fax(server, letter_);
        fax.setFaxNumber("020 1");
        EXPECT_THROW(fax.send(), FaxError);
        EXPECT_TRUE(spoolFiles().isEmpty());
    }
    {
        // A folder where the job file must go: the PDF written before it is taken back.
        FaxServer server(spool(), printer());
        server.connect("desk");
        ASSERT_TRUE(QDir().mkpath(spool() + "/1.job"));
        FaxDocument fax(server, letter_);
        fax.setFaxNumber("020 1");
        try {
            fax.send();
            FAIL() << "queued into a broken spool";
        } catch (const FaxError& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).contains(spool() + "/1.job")) << error.what();
        }
        EXPECT_TRUE(spoolFiles().isEmpty()) << spoolFiles().join(' ').toStdString();
    }
    {
        FaxServer server(spool(), printer());
        server.connect("desk");
        FaxDocument fax(server, letter_);
        fax.setFaxNumber(" \r\n");
        EXPECT_THROW(fax.send(), FaxError);
    }
}

TEST_F(FaxServiceTest, ConnectingMakesTheSpoolOrNamesWhyItCannot) {
    QFile blocker(dir_ + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    FaxServer blocked(dir_ + "/blocked/spool", printer());
    try {
        blocked.connect("desk");
        FAIL() << "connected to a spool under a file";
    } catch (const FaxError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(dir_ + "/blocked/spool"));
    }
    EXPECT_FALSE(blocked.connected());

    qputenv("TARN_FAX_SPOOL", QFile::encodeName(dir_ + "/elsewhere"));
    FaxServer moved(spool(), printer());
    qunsetenv("TARN_FAX_SPOOL");
    moved.connect("desk");
    EXPECT_TRUE(QDir(dir_ + "/elsewhere").exists());
    EXPECT_FALSE(QDir(spool()).exists());
}

}  // namespace
}  // namespace platform::fax
