// A standard mailing over 500 contacts into one "Mailing.doc" (a letter per contact from
// the template, merged, saved, joined with page breaks), reported as seconds per 100
// letters, beside a peer that replaces the placeholders in the template's XML by plain
// string replacement per contact, joins the bodies with page breaks and writes one
// package. Run on SQLite; set TARN_TEST_PGSQL for a PostgreSQL run as well.
#include "../db/bench_database.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/office/mailings/mailings.h"
#include "addin/office/templates/documents.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <string>

using platform::wordproc::Document;
using platform::wordproc::Package;
using platform::wordproc::PropertyType;

namespace {

constexpr int kContacts = 500;
// The placeholder names. The template body, the template's "Db " properties and the peer's table
// of values must agree on them: a key missing from that table would stay unreplaced in the peer's
// letters.
const char* const kKeys[] = {"Salut", "fName", "Attn", "Dept", "Phone", "cName", "cbAddress", "cbZip", "cbCity"};

// One page: a heading with the placeholders, then ordinary paragraphs.
QString templateBody() {
    // arg fills both places of %1, so the first paragraph reads "Salut: «Salut»", a label and its
    // placeholder. With 9 keys and 30 plain paragraphs the body has 39 paragraphs.
    QString body;
    for (const char* key : kKeys) {
        body += QString("<w:p><w:r><w:t xml:space=\"preserve\">%1: \u00AB%1\u00BB</w:t></w:r></w:p>").arg(key);
    }
    for (int p = 0; p < 30; ++p) {
        body += QString("<w:p><w:r><w:t>Paragraph %1 of the letter, with the ordinary words a letter holds.</w:t>"
                        "</w:r></w:p>")
                    .arg(p);
    }
    return body;
}

// Sets up what a mailing works on: a filled database, the add-in's shared state, template and
// document folders and a saved template. The benchmarks make it before their timed loop. The
// shared state is global, so only one fixture should exist at a time.
struct Fixture {
    explicit Fixture(bool postgres) : database(postgres) {
        // Clears what an earlier benchmark left in the shared state before this fixture's values
        // go in.
        addin::resetState();
        connection = std::make_shared<platform::ado::Connection>();
        connection->open(database.connectionString);
        auto& state = addin::publieken();
        state.AdoConnection = connection;
        // User 3 comes back in the folder names ending in /3 and in the User_Id of the rows below;
        // change them together.
        state.CurrentUserId = 3;
        state.OwnUserId = 3;
        state.WordApp = &app;
        addin::modRegistry().PersonalTemplatesFolder = folder.path() + "/Templates";
        addin::modRegistry().UserDocumentsFolder = folder.path() + "/Documents";
        QDir().mkpath(folder.path() + "/Templates/3");
        QDir().mkpath(folder.path() + "/Documents/3");
        state.CurrentContact = std::make_shared<addin::records::Duruduz>();
        state.CurrentCompany = std::make_shared<addin::records::Company>();

        auto letter = Document::fromPackage(Document::packageWithBody(templateBody()), "template");
        // Template 22 is named in four places that must match: this property, the file name, the
        // Template_Definition row and the Mailing_Definition row.
        letter->setCustomProperty({"TemplateNumber", PropertyType::Number, 22, false});
        for (const char* key : kKeys) letter->setCustomProperty({QString("Db ") + key, PropertyType::String, "", false});
        letter->saveAs(addin::office::TemplateFileName(22));
        // Read back from the saved file, so the peer starts from the same XML as the mailing.
        templateXml = Package::fromFile(addin::office::TemplateFileName(22)).part("word/document.xml").toStdString();

        // One transaction around all 2,002 inserts (2 definitions and 4 rows for each of 500
        // contacts), so that the database does not commit each one separately.
        connection->beginTrans();
        connection->execute("insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) "
                            "values (22, 'Letter', false, 3)");
        connection->execute("insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, Standard, Fax, "
                            "Email, Email_Attm, User_Id) values (1, 22, 'Bench', true, false, false, false, 3)");
        for (int i = 1; i <= kContacts; ++i) {
            // Contact i belongs to company i and to mailing 1. For i = 7 the company is "Company
            // 7" at "Street 7", "7 AB", "Town". The peer writes these values out by hand, so a
            // change here needs the same change there.
            connection->execute(QString("insert into Companies (Company_Id, Bedrijfsnaam, ZakelijkAdres, ZakelijkPostcode, "
                                        "ZakelijkPlaats, User_Id, Deleted) values (%1, 'Company %1', 'Street %1', "
                                        "'%1 AB', 'Town', 3, false)")
                                    .arg(i));
            connection->execute(QString("insert into Contacts (Contact_Id, FirstName, LastName, Salutation, Phone, "
                                        "User_Id, Deleted) values (%1, 'First%1', 'Last%1', 'Dear First%1', '010-%1', 3, "
                                        "false)")
                                    .arg(i));
            connection->execute(
                QString("insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (%1, %1)").arg(i));
            connection->execute(
                QString("insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (1, %1)").arg(i));
        }
        connection->commitTrans();
    }
    ~Fixture() {
        while (app.documentCount() > 0) app.closeDocument(app.document(1));
        // Runs in the destructor's body, while app, which WordApp points to, still exists; the
        // members are destroyed only afterwards.
        addin::resetState();
    }

    // The order matters: members are destroyed from last to first, so app and the fixture's hold
    // on the connection go before the database, and the folder with its files goes last.
    QTemporaryDir folder;
    bench_support::Database database;
    std::shared_ptr<platform::ado::Connection> connection;
    platform::wordproc::Application app;
    std::string templateXml;
};

void reportPerHundred(benchmark::State& state) {
    // One iteration makes 500 letters, so the value is 5 hundreds. The flags multiply it by the
    // iterations, divide by the time and invert the result: 10 seconds per mailing is reported as
    // 2.
    state.counters["s_per_100_letters"] =
        benchmark::Counter(kContacts / 100.0, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void runMailing(benchmark::State& state, bool postgres) {
    // Tested before the fixture is made, so without a server no connection is tried.
    if (postgres && bench_support::postgresString().isEmpty()) {
        state.SkipWithError("TARN_TEST_PGSQL is not set");
        return;
    }
    Fixture fixture(postgres);
    for (auto _ : state) {
        qint32 id = 1;
        addin::office::ExecuteMailing(id);
        if (fixture.app.documentCount() != 1) state.SkipWithError("the mailing did not leave one document");
        // Without closing, the next iteration would find two documents open and fail the test
        // above. The closing is part of the measured time.
        fixture.app.closeDocument(fixture.app.activeDocument());
    }
    reportPerHundred(state);
}

void BM_MailingIntoOneDocument_SQLite(benchmark::State& state) {
    runMailing(state, false);
}
void BM_MailingIntoOneDocument_PostgreSQL(benchmark::State& state) {
    runMailing(state, true);
}

// The search goes on behind the inserted text, so a value that itself contains from is not
// replaced again: "a" to "aa" turns "aba" into "aabaa". from must not be empty, as an empty text
// is found at every position.
void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
}

// The peer: the same letters by string replacement in the template's XML, joined into one package.
void BM_PeerStringReplaceAndJoin(benchmark::State& state) {
    Fixture fixture(false);
    const std::string& xml = fixture.templateXml;
    // 8 is the length of "<w:body>", so head ends just after the opening tag and tail begins with
    // the closing one. Any number of bodies put between them is one document again.
    const size_t bodyStart = xml.find("<w:body>") + 8;
    const size_t bodyEnd = xml.find("</w:body>");
    const std::string head = xml.substr(0, bodyStart);
    const std::string tail = xml.substr(bodyEnd);
    const std::string body = xml.substr(bodyStart, bodyEnd - bodyStart);
    const std::string pageBreak = "<w:p><w:r><w:br w:type=\"page\"/></w:r></w:p>";
    // Loaded once. Each iteration copies it and replaces only the document part, so the template's
    // other parts go into the result unchanged.
    const Package base = Package::fromFile(addin::office::TemplateFileName(22));
    const QString target = fixture.folder.path() + "/Documents/3/Peer.doc";
    for (auto _ : state) {
        std::string joined = head;
        for (int i = 1; i <= kContacts; ++i) {
            std::string letter = body;
            const std::string n = std::to_string(i);
            // Attn and Dept are empty because the fixture's rows hold nothing for them.
            const std::pair<const char*, std::string> values[] = {
                {"Salut", "Dear First" + n}, {"fName", "First" + n + " Last" + n}, {"Attn", ""}, {"Dept", ""},
                {"Phone", "010-" + n},        {"cName", "Company " + n},        {"cbAddress", "Street " + n},
                {"cbZip", n + " AB"},         {"cbCity", "Town"}};
            // The marks around the key are part of the search, so the label "Salut: " in front of
            // the placeholder stays.
            for (const auto& [key, value] : values) replaceAll(letter, "\u00AB" + std::string(key) + "\u00BB", value);
            // Breaks go between letters only: 499 for 500 letters, with no empty page at the
            // front.
            if (i > 1) joined += pageBreak;
            joined += letter;
        }
        joined += tail;
        Package package = base;
        package.setPart("word/document.xml", QByteArray::fromStdString(joined));
        package.saveTo(target);
    }
    reportPerHundred(state);
}

// The whole mailings are held to two iterations; for the peer the library chooses the number.
BENCHMARK(BM_MailingIntoOneDocument_SQLite)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_MailingIntoOneDocument_PostgreSQL)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_PeerStringReplaceAndJoin)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform when constructed. A value already
    // set by the caller is kept; otherwise no display is needed.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
