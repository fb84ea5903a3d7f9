/*
 * Gives each test a ready letters setup: SetUp() fills the process-wide state with the test
 * database, a word processor, folders under a fresh scratch path and a mail session, and
 * TearDown() clears it again. The helpers write rows into the tables that the mailing code reads,
 * tied together by the ids the test passes, and the template helper saves a document where that
 * code looks for it. A test can then run a mailing and check the documents folder, the outbox or
 * the log lines.
 */
#pragma once
// Test fixture for the letters, mailings, history and menu: a fresh database on both back
// ends, the word processor, the user's template and documents folders, a mail client
// outbox, and helpers that add companies, contacts, templates and mailings. Header only;
// link addin_mailings, platform_ado_testing and platform_mailclient_testing.

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "addin/office/mailings/mailings.h"
#include "addin/office/templates/documents.h"
#include "platform/mailclient/mailclient.h"
#include "platform/testsupport/test_env.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"

#include <QDir>
#include <QUuid>

namespace addin::testing {

class LettersTest : public duruduz::testing::DatabaseTest {
protected:
    // Also written out as the "3" in the Templates and Documents paths below; they must change
    // together.
    static constexpr qint32 kUser = 3;

    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp() ends only that function, so it is tested here before the
        // connection is used.
        if (IsSkipped()) return;
        resetState();
        Publieken& state = publieken();
        // The base class owns the connection, so the shared pointer gets a deleter that does
        // nothing.
        state.AdoConnection = std::shared_ptr<platform::ado::Connection>(&connection(), [](platform::ado::Connection*) {});
        state.CurrentUserId = kUser;
        state.OwnUserId = kUser;
        state.IsWindowsNT = true;
        state.WordApp = &app_;
        // A new UUID per test keeps one test's documents and mail out of another's.
        root_ = testsupport::scratchDir() + "/letters-" + QUuid::createUuid().toString(QUuid::Id128);
        modRegistry().PersonalTemplatesFolder = root_ + "/Templates";
        modRegistry().UserDocumentsFolder = root_ + "/Documents";
        modRegistry().PersonalTitle = "Duruduz";
        QDir().mkpath(root_ + "/Templates/3");
        QDir().mkpath(documentsFolder());
        state.OutlookNamespace = platform::mailclient::Namespace::logon(root_ + "/mail");
        state.CurrentContact = std::make_shared<records::Duruduz>();
        state.CurrentCompany = std::make_shared<records::Company>();
        app_.setCaption("Word Processor");
    }
    void TearDown() override {
        // Functions a test installed may refer to its own objects, so they go first. The state is
        // reset before the base TearDown() because it points to a connection it does not own.
        office::mailingServices() = {};
        resetState();
        DatabaseTest::TearDown();
    }

    QString documentsFolder() const { return root_ + "/Documents/3"; }
    QString outbox() const { return root_ + "/mail/Outbox"; }

    // Only the name passes through SqlQuote; the fax text goes into the statement as given, so it
    // must hold no quote.
    void addCompany(qint32 id, const QString& name, const QString& fax = {}) {
        connection().execute(QString("insert into Companies (Company_Id, Bedrijfsnaam, FaxNummer, User_Id, Deleted) "
                                     "values (%1, '%2', '%3', %4, false)")
                                 .arg(id)
                                 .arg(duruduz::SqlQuote(name), fax)
                                 .arg(kUser));
    }
    // QString::arg replaces each occurrence of a marker, so "Ann" and "Bos" give the Fullname 'Ann
    // Bos' and the Salutation 'Dear Ann'.
    void addContact(qint32 id, const QString& first, const QString& last, qint32 companyId, const QString& email = {},
                    const QString& fax = {}) {
        connection().execute(QString("insert into Contacts (Contact_Id, FirstName, LastName, Fullname, Salutation, "
                                     "EmailAddress, Fax, Company_Id, User_Id, Deleted) values (%1, '%2', '%3', '%2 %3', "
                                     "'Dear %2', '%4', '%5', %6, %7, false)")
                                 .arg(id)
                                 .arg(duruduz::SqlQuote(first), duruduz::SqlQuote(last), email, fax)
                                 .arg(companyId)
                                 .arg(kUser));
        // With 0 no link row is written, and a mailing then finds the contact without a company.
        if (companyId > 0) {
            connection().execute(QString("insert into RelationContactsAndCompanies (Contact_Id, Company_Id) values (%1, %2)")
                                     .arg(id)
                                     .arg(companyId));
        }
    }
    // A template whose letter reads "«Salut»," / "[StartTyping]" / "«fName» of «cName»".
    void addTemplate(qint32 id, const QString& name) {
        connection().execute(QString("insert into Template_Definition (Template_Id, Template_Name, Deleted, User_Id) "
                                     "values (%1, '%2', false, %3)")
                                 .arg(id)
                                 .arg(name)
                                 .arg(kUser));
        using platform::wordproc::Document;
        using platform::wordproc::PropertyType;
        // The field «Salut» is split over two runs with a spelling mark between them, so the merge
        // has to find a field whose text is not in one piece.
        auto letter = Document::fromPackage(
            Document::packageWithBody(
                "<w:p><w:r><w:t>\u00ABSal</w:t></w:r><w:proofErr w:type=\"spellStart\"/><w:r><w:t>ut\u00BB,</w:t></w:r></w:p>"
                "<w:p><w:bookmarkStart w:id=\"0\" w:name=\"StartTyping\"/><w:bookmarkEnd w:id=\"0\"/></w:p>"
                "<w:p><w:r><w:t xml:space=\"preserve\">\u00ABfName\u00BB of \u00ABcName\u00BB</w:t></w:r></w:p>"),
            "template");
        letter->setCustomProperty({"TemplateNumber", PropertyType::Number, id, false});
        for (const char* key : {"Db Salut", "Db fName", "Db cName"}) {
            letter->setCustomProperty({key, PropertyType::String, QString(), false});
        }
        letter->saveAs(office::TemplateFileName(id));
    }
    // kind: 1 standard, 2 fax, 3 e-mail as text, 4 e-mail with attachment.
    void addMailing(qint32 id, const QString& name, qint16 kind, qint32 templateId, const std::vector<qint32>& members,
                    const QString& subject = {}, const QString& body = {}) {
        // At most one kind column becomes true; kind 0 leaves all four false, which reads back as
        // KindNone. QString takes %10 as marker ten, not as %1 and a zero.
        connection().execute(QString("insert into Mailing_Definition (Mailing_Id, Template_Id, Mailing_Name, Standard, "
                                     "Fax, Email, Email_Attm, EmailSubject, EmailBody, User_Id) values "
                                     "(%1, %2, '%3', %4, %5, %6, %7, '%8', '%9', %10)")
                                 .arg(id)
                                 .arg(templateId)
                                 .arg(name)
                                 .arg(kind == 1 ? "true" : "false", kind == 2 ? "true" : "false",
                                      kind == 3 ? "true" : "false", kind == 4 ? "true" : "false", subject, body)
                                 .arg(kUser));
        // Inserted in the order given; a run reads the members back by this table's Id.
        for (qint32 member : members) {
            connection().execute(QString("insert into RelationContactsAndMailing (Mailing_Id, Contact_Id) values (%1, %2)")
                                     .arg(id)
                                     .arg(member));
        }
    }
    // The lines of the log's last topic, topic text first.
    QStringList lastLogTopic() {
        QStringList lines;
        platform::ado::Recordset topic = connection().execute("select Id, Topic from Logging order by Id desc");
        // An empty list means nothing was logged; a topic without lines gives just its own text.
        if (topic.bof() && topic.eof()) return lines;
        topic.moveFirst();
        lines.append(topic["Topic"].toString());
        platform::ado::Recordset details = connection().execute(
            "select LineMessage from LoggingDetails where Topic_Id = " + topic["Id"].toString() + " order by Id");
        if (!(details.bof() && details.eof())) {
            for (details.moveFirst(); !details.eof(); details.moveNext()) lines.append(details["LineMessage"].toString());
        }
        return lines;
    }

    platform::wordproc::Application app_;
    QString root_;
};

}  // namespace addin::testing
