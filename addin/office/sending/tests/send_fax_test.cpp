/*
 * Runs FaxMergeDocument on letters built in the test and checks the result by reading back what it
 * left in the spool: a job file of key=value lines and a PDF whose text is taken out with the
 * pdftotext program. The fixture gives each test a scratch folder of its own and points the spool
 * and the temporary folder into it, so job numbers start at 1 and a forgotten temporary file shows
 * up. The word processor reaches the tested code through the shared add-in state, so it has to be
 * registered there before a fax is made.
 */
#include "addin/office/sending/send_fax.h"

#include "addin/core/state/state.h"
#include "platform/fax/fax_service.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/host_window.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QUuid>
#include <gtest/gtest.h>

#include <map>
#include <optional>

namespace duruduz {
namespace {

using platform::wordproc::Document;

// The text goes into the XML unescaped, so a caller must not pass an ampersand or a less-than
// sign. The space attribute keeps leading and trailing spaces of the run.
QString para(const QString& text) {
    return "<w:p><w:r><w:t xml:space=\"preserve\">" + text + "</w:t></w:r></w:p>";
}

// Splits each line at its first equals sign, so a value may hold further ones; "schedule=now"
// gives the key "schedule" and the value "now". Blank lines and lines without a key are skipped.
// An unreadable file gives an empty map, on which the tests' at() calls then throw.
std::map<QString, QString> readJob(const QString& path) {
    std::map<QString, QString> values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype eq = line.indexOf('=');
        if (eq > 0) values[QString::fromUtf8(line.left(eq))] = QString::fromUtf8(line.mid(eq + 1));
    }
    return values;
}

// The options stand before the file name, and the final dash sends the text to standard output. A
// form feed separates the pages in the result.
QString pdfText(const QString& pdf, const QStringList& options = {}) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  options + QStringList{QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // This is also false when the program cannot be started, so a machine without pdftotext gives
    // empty text.
    if (!process.waitForFinished(30000)) return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The shared state holds a bare pointer to app_, which is why the state is reset in TearDown,
// while the member still exists.
class SendFaxTest : public ::testing::Test {
protected:
    void SetUp() override {
        addin::resetState();
        dir_ = testsupport::scratchDir() + "/fax-" + QUuid::createUuid().toString(QUuid::Id128);
        // Only the temporary folder is made here. The spool folder is left out on purpose of the
        // check that faxing creates it.
        QDir().mkpath(dir_ + "/tmp");
        tempDir_.emplace("TMPDIR", QFile::encodeName(dir_ + "/tmp"));
        qputenv("TARN_FAX_SPOOL", QFile::encodeName(spool()));
        addin::publieken().WordApp = &app_;
        addin::publieken().MachineName = "desk-3";
        // Start hour and minute, then end hour and minute. The single digits 5 and 7 show that the
        // schedule is padded: "20:05-07:30".
        addin::modRegistry().FaxWindow = {20, 5, 7, 30};
    }
    void TearDown() override {
        tempDir_.reset();
        qunsetenv("TARN_FAX_SPOOL");
        addin::resetState();
    }

    QString spool() const { return dir_ + "/spool"; }

    // The merge document of one recipient, saved and active.
    QString openMergeDocument() {
        // The letter is written through a separate Document and then opened by path, so that the
        // application owns the open copy and its full name is the path the entry carries.
        auto letter = Document::fromPackage(
            Document::packageWithBody(para("Dear Mrs Bakker,") + para("Your order ships today.")), "merge");
        const QString path = dir_ + "/MERGEDOCUMENT1.DOC";
        letter->saveAs(path);
        app_.openDocument(path);
        return path;
    }

    platform::wordproc::Application app_;
    QString dir_;
    std::optional<testsupport::ScopedEnvironmentVariable> tempDir_;
};

TEST_F(SendFaxTest, TheMergeDocumentBecomesAJobForItsRecipientAndIsOpenAgain) {
    struct Case {
        QString prefix, fullName, company, number;
        bool discount, rootFolder;
        QString jobNumber, recipient, schedule, folder;
    };
    // In the first case the quotes vanish and CR and LF each become a space, hence the two spaces
    // before the surname; the prefix is joined to the number with a comma. In the second a blank
    // prefix adds no comma, an empty name leaves the company alone, and the parentheses of the
    // number stay. "TMP" stands for the test's temporary folder.
    const Case cases[] = {
        {"0", QString::fromUtf8("Anne \"Bo\"\r\nBäcker"), "Smit & Zn", "020 555 0101", true, true, "0,020 555 0101",
         QString::fromUtf8("Anne Bo  Bäcker, Smit & Zn"), "discount 20:05-07:30", "/"},
        {"  ", "", "Smit BV", "(030) 777", false, false, "(030) 777", "Smit BV", "now", "TMP"},
    };
    // Both cases fax into the same spool, so the numbers run on: 1, then 2.
    qint32 expectedJob = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number.toStdString());
        addin::modRegistry().FaxPrefix = c.prefix;
        const QString path = openMergeDocument();
        SendEntry entry;
        entry.fullName = c.fullName;
        entry.companyName = c.company;
        entry.faxNumber = c.number;
        entry.documentPath = path;

        const qint32 job = FaxMergeDocument(entry, c.discount, c.rootFolder);
        EXPECT_EQ(job, ++expectedJob);
        const auto values = readJob(spool() + "/" + QString::number(job) + ".job");
        EXPECT_EQ(values.at("number"), c.jobNumber);
        EXPECT_EQ(values.at("recipient"), c.recipient);
        EXPECT_EQ(values.at("schedule"), c.schedule);
        EXPECT_EQ(values.at("folder"), c.folder == "TMP" ? dir_ + "/tmp" : c.folder);
        EXPECT_EQ(values.at("machine"), "desk-3");
        // The job names a file a fax sender can still read: its own PDF in the spool, not
        // the temporary letter printed from, which is gone by now.
        EXPECT_EQ(values.at("document"), spool() + "/" + QString::number(job) + ".pdf");
        const QString text = pdfText(values.at("document"));
        EXPECT_TRUE(text.contains("Dear Mrs Bakker,")) << text.toStdString();
        EXPECT_TRUE(text.contains("Your order ships today.")) << text.toStdString();

        EXPECT_TRUE(QDir(dir_ + "/tmp").isEmpty());
        // Faxing must leave exactly the one document open, under its old path. It is closed below
        // so that the next case can count from zero again.
        ASSERT_EQ(app_.documentCount(), 1);
        EXPECT_EQ(app_.activeDocument()->fullName(), path);
        app_.closeDocument(app_.activeDocument());
    }
}

TEST_F(SendFaxTest, TheFaxIsLaidOutAsTheWordProcessorPrintsTheLetter) {
    // An address block of line breaks, and a page break (as the word processor inserts
    // one: a paragraph of its own) before the second page.
    auto letter = Document::fromPackage(
        Document::packageWithBody("<w:p><w:r><w:t>Smit BV</w:t><w:br/><w:t>Dorpsstraat 1</w:t></w:r></w:p>" +
                                  para("Dear Mrs Bakker,") + "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>" +
                                  para("Terms of delivery")),
        "merge");
    const QString path = dir_ + "/MERGEDOCUMENT1.DOC";
    letter->saveAs(path);
    SendEntry entry;
    entry.companyName = "Smit BV";
    entry.faxNumber = "030 777";
    entry.documentPath = path;
    app_.openDocument(path);
    const QString fax = spool() + "/" + QString::number(FaxMergeDocument(entry, false, false)) + ".pdf";

    // The copy goes to the folder named by the environment variable, or to the scratch folder when
    // that is not set.
    const QString shown = qEnvironmentVariable("TARN_PNG_DIR", testsupport::scratchDir());
    QDir().mkpath(shown);
    // QFile::copy does not overwrite, so a copy from an earlier run has to go first.
    QFile::remove(shown + "/fax_letter.pdf");
    QFile::copy(fax, shown + "/fax_letter.pdf");  // to look at
    // The text of two pages ends in a form feed as well; skipping empty parts keeps that last one
    // from counting as a third page.
    EXPECT_EQ(pdfText(fax).split('\f', Qt::SkipEmptyParts).size(), 2) << pdfText(fax).toStdString();
    const QString first = pdfText(fax, {"-f", "1", "-l", "1"});
    const QString second = pdfText(fax, {"-f", "2", "-l", "2"});
    // The pattern allows for the indent and blank lines of the layout mode but insists on a line
    // break between name and street.
    EXPECT_TRUE(first.contains(QRegularExpression("Smit BV\\s*\\n\\s*Dorpsstraat 1"))) << first.toStdString();
    EXPECT_FALSE(first.contains("Terms of delivery")) << first.toStdString();
    EXPECT_TRUE(second.contains("Terms of delivery")) << second.toStdString();

    // The word processor's own printout of the letter reads the same.
    platform::wordproc::installPrinting(app_);
    qputenv("TARN_PRINT_PDF_DIR", QFile::encodeName(dir_));
    app_.printOut(app_.activeDocument());
    qunsetenv("TARN_PRINT_PDF_DIR");
    // The printout is named after the document, with the extension replaced. Comparing the whole
    // text catches a difference in line or page breaks that the checks above would pass over.
    EXPECT_EQ(pdfText(fax).toStdString(), pdfText(dir_ + "/MERGEDOCUMENT1.pdf").toStdString());
    app_.closeDocument(app_.activeDocument());
}

TEST_F(SendFaxTest, AnUnwritableSpoolIsNamedAndTheDocumentIsOpenAsItWas) {
    // No folder can be made below a regular file, whatever rights the user has, so the spool fails
    // on every machine, even when the tests run as root.
    QFile blocker(dir_ + "/blocked");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("TARN_FAX_SPOOL", QFile::encodeName(dir_ + "/blocked/spool"));
    const QString path = openMergeDocument();
    // Taken before the attempt, so that the letter open afterwards can be compared with it.
    const QString before = app_.activeDocument()->content();
    SendEntry entry;
    entry.companyName = "Smit BV";
    entry.faxNumber = "030 777";
    entry.documentPath = path;
    try {
        FaxMergeDocument(entry, false, false);
        FAIL() << "faxed into a spool under a file";
    } catch (const platform::fax::FaxError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(dir_ + "/blocked/spool")) << error.what();
    }
    // A failed fax has to clean up like a successful one: no temporary letter left, and the same
    // single document open.
    EXPECT_TRUE(QDir(dir_ + "/tmp").isEmpty());
    ASSERT_EQ(app_.documentCount(), 1);
    EXPECT_EQ(app_.activeDocument()->fullName(), path);
    EXPECT_EQ(app_.activeDocument()->content(), before);
}

}  // namespace
}  // namespace duruduz
