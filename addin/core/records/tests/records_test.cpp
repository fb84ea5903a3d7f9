/*
 * Runs the contact and company records against a database on each configured backend and checks
 * duplicate names, numbering of new rows, reading, deletion and the copying of contacts to card
 * files. The records take connection, data set and mail folder from the shared add-in state, so
 * the fixture fills that state before each of its tests and clears it afterwards. Tests store rows
 * through the records, alter them with plain SQL, and check the outcome through a second record, a
 * query or the cards on disk. A new record follows one order: read the empty record, mark it new,
 * set owner and texts, write.
 */
#include "addin/core/db/database.h"
#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/records/current_records.h"
#include "addin/core/records/company.h"
#include "addin/core/records/duruduz.h"
#include "addin/core/state/state.h"
#include "platform/ado/testing/odbc_test_env.h"
#include "platform/mailclient/mailclient.h"
#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QUuid>

#include <optional>

using addin::publieken;
using addin::records::Company;
using addin::records::Duruduz;
using platform::ado::Connection;
using platform::ado::Recordset;
namespace mail = platform::mailclient;

namespace {

// Tests run with 5 as both the data set in use and the own user, while 7 owns the rows that must
// not count for it. The value -1, used further down, selects the corporate data set.
constexpr qint32 kUser = 5;
constexpr qint32 kOtherUser = 7;

// Tests that need a database, the shared state and a mail folder use this fixture. The helpers
// work on whatever connection the state holds, so they can be called only after SetUp has filled
// it.
class RecordsTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base class only returns from the base SetUp. Without this check the code
        // below would go on and set up the state for a test that is not going to run.
        if (IsSkipped()) return;
        addin::resetState();
        // The records reach the database through the add-in state; the fixture owns it.
        publieken().AdoConnection = std::shared_ptr<Connection>(&connection(), [](Connection*) {});
        // CurrentUserId is the data set in use and OwnUserId is the person. They start out equal,
        // which means the personal data set; tests for the corporate one change only
        // CurrentUserId.
        publieken().CurrentUserId = kUser;
        publieken().OwnUserId = kUser;
        // A fresh folder name for each test keeps its cards apart, so that assertions on the exact
        // number of cards do not see those of an earlier test or of another backend.
        mailRoot_ = testsupport::scratchDir() + "/mail-" + QUuid::createUuid().toString(QUuid::Id128);
        publieken().OutlookNamespace = mail::Namespace::logon(mailRoot_);
    }
    void TearDown() override {
        // The state is cleared before the base class tears down the database, because its
        // connection pointer does not own the connection and must not be used once the fixture has
        // let go of it.
        addin::resetState();
        DatabaseTest::TearDown();
    }

    Connection& db() { return *publieken().AdoConnection; }
    Recordset query(const QString& sql) { return db().execute(sql); }
    // Gives the first field of the first row. No row at all gives -1, which cannot be mistaken for
    // a count of 0 or for the business id 0 of a row that has not been numbered.
    qint64 scalar(const QString& sql) {
        Recordset rs = query(sql);
        return rs.eof() ? -1 : rs.field(0).toLongLong();
    }
    // The argument is everything after "from", so a condition can be added: "Companies where
    // Company_Id = Id" counts only the rows that satisfy it.
    qint64 count(const QString& sql) { return scalar("Select count(*) from " + sql); }

    // A contact stored through the record, as the contact dialog's caller does.
    qint32 storeContact(const QString& first, const QString& last, qint32 owner, const QString& fax = {}) {
        Duruduz contact;
        contact.Read_Empty_Contact_Into_Object();
        contact.setBlnNewContact(true);
        contact.setStrFirstName(first);
        contact.setStrLastName(last);
        // The full name is handed over separately and is the one the duplicate check goes by;
        // "Jan" and "Jansen" are stored as "Jan Jansen".
        contact.setStrFullName(first + ' ' + last);
        contact.setStrFax(fax);
        contact.setIntUser_Id(static_cast<qint16>(owner));
        // A refused write fails the test but does not stop it, and the id is returned regardless.
        // Tests that expect a refusal therefore write the record themselves instead of calling
        // this helper.
        EXPECT_TRUE(contact.Write_To_Recordset());
        return contact.Contact_Id();
    }
    // Works like storeContact, with one name only. The name must be new within the owner's data
    // set, deleted companies included, or the write is refused.
    qint32 storeCompany(const QString& name, qint32 owner, const QString& fax = {}) {
        Company company;
        company.Read_Empty_Company_Into_Object();
        company.setBlnNewCompany(true);
        company.setStrBedrijfsnaam(name);
        company.setStrFaxNummer(fax);
        company.setIntUser_Id(owner);
        EXPECT_TRUE(company.Write_To_Recordset());
        return company.lng_Company_Id();
    }
    // The link goes in by SQL, past the records and the card files. A contact read earlier has to
    // be read again to know its company, and its card stays as it was until the contact is written
    // or MirrorCompanyLink is called.
    void link(qint32 contactId, qint32 companyId) {
        db().execute(QStringLiteral("Insert into RelationContactsAndCompanies (Contact_Id,Company_Id) Values(%1,%2)")
                         .arg(contactId)
                         .arg(companyId));
    }
    // Sorted by name, so the list can be compared as a whole. A folder that does not exist gives
    // an empty list, just like a folder without cards.
    QStringList cardFiles() const {
        return QDir(mailRoot_ + "/Contacts").entryList({"*.vcf"}, QDir::Files, QDir::Name);
    }
    mail::Folder contactsFolder() { return publieken().OutlookNamespace->defaultFolder(mail::FolderContacts); }

    QString mailRoot_;
};

// Each TEST_P of this fixture runs once per backend, with the backend's name in the test name. The
// plain TEST cases carry another suite name because one suite cannot mix fixture classes.
INSTANTIATE_TEST_SUITE_P(Backends, RecordsTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

// ----- Duplicate names

TEST_P(RecordsTest, ContactDuplicateFullNames) {
    const qint32 jan = storeContact("Jan", "Jansen", kUser);
    const qint32 piet = storeContact("Piet", "Puk", kUser);
    storeContact("Klaas", "Vaak", kOtherUser);
    const qint32 anna = storeContact("Anna", "Bos", kUser);
    // Marking the row by SQL leaves it in the table with its name, so the case for "Piet Puk"
    // really tests that deleted rows are passed over and not that the row is gone.
    query(QStringLiteral("Update Contacts set Deleted = true where Contact_Id = %1").arg(piet));

    struct Case {
        const char* what;
        const char* fullName;
        qint32 existing;  // 0: a new contact
        bool written;
    };
    const Case cases[] = {
        {"same owner", "Jan Jansen", 0, false},
        {"same owner, other letter case", "JAN jansen", 0, false},
        {"only a deleted row has it", "Piet Puk", 0, true},
        {"only another owner has it", "Klaas Vaak", 0, true},
        {"an update under its own name", "Jan Jansen", jan, true},
        {"an update to another contact's name", "Jan Jansen", anna, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const qint64 rowsBefore = count("Contacts");
        Duruduz contact;
        contact.setContact_Id(c.existing);
        // An update starts from the stored row, as the record needs the row's own id to leave
        // itself out of the duplicate check. A new contact starts empty and has to be given an
        // owner.
        if (c.existing) {
            ASSERT_TRUE(contact.Read_From_Recordset());
        } else {
            contact.Read_Empty_Contact_Into_Object();
            contact.setBlnNewContact(true);
            contact.setIntUser_Id(kUser);
        }
        contact.setStrFullName(c.fullName);
        // The phone number serves as a marker: no stored row has it beforehand, so finding it on a
        // row proves that a write reached that row.
        contact.setStrPhone("020 555");
        EXPECT_EQ(contact.Write_To_Recordset(), c.written);
        // Only a new contact that is accepted adds a row. "Piet Puk" gives one more, while the
        // update of Jan under his own name is written too but leaves the count as it was.
        EXPECT_EQ(count("Contacts"), rowsBefore + (c.written && !c.existing ? 1 : 0));
        // The row count cannot show whether a refused update still changed something. For Anna the
        // phone number must be absent as well, so the whole write is refused and not just the new
        // name.
        if (!c.written && c.existing) {
            EXPECT_EQ(count(QStringLiteral("Contacts where Phone = '020 555' and Contact_Id = %1").arg(c.existing)), 0);
        }
    }
}

// The rule for companies differs from that for contacts: a deleted company keeps its name
// occupied. Which data set is searched follows from the owner set on the record, not from
// CurrentUserId, which stays 5 in all cases.
TEST_P(RecordsTest, CompanyDuplicateNames) {
    const qint32 acme = storeCompany("Acme", kUser);
    const qint32 gone = storeCompany("Gone BV", kUser);
    storeCompany("Other NV", kOtherUser);
    const qint32 beta = storeCompany("Beta", kUser);
    query(QStringLiteral("Update Companies set Deleted = true where Company_Id = %1").arg(gone));

    struct Case {
        const char* what;
        const char* name;
        qint32 owner;
        qint32 existing;  // 0: a new company
        bool written;
    };
    const Case cases[] = {
        {"same data set", "Acme", kUser, 0, false},
        {"same data set, other letter case", "ACME", kUser, 0, false},
        {"a deleted row of the data set has it", "Gone BV", kUser, 0, false},
        {"only another data set has it", "Other NV", kUser, 0, true},
        // The test looks where the row goes, not at the data set in use.
        {"the owner's data set has it while another is in use", "Other NV", kOtherUser, 0, false},
        {"a rename to its own name", "Acme", kUser, acme, true},
        {"a rename to another company's name", "Acme", kUser, beta, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counted anew for each case, since the accepted new "Other NV" stays in the table and
        // raises the starting point for the cases after it.
        const qint64 rowsBefore = count("Companies");
        Company company;
        company.setLng_Company_Id(c.existing);
        if (c.existing) {
            ASSERT_TRUE(company.Read_From_Recordset());
        } else {
            company.Read_Empty_Company_Into_Object();
            company.setBlnNewCompany(true);
            company.setIntUser_Id(c.owner);
        }
        company.setStrBedrijfsnaam(c.name);
        EXPECT_EQ(company.Write_To_Recordset(), c.written);
        EXPECT_EQ(count("Companies"), rowsBefore + (c.written && !c.existing ? 1 : 0));
    }
    // Updates do not change the number of rows, so the refused rename of Beta to "Acme" has to be
    // confirmed on the row itself: it must still be called "Beta".
    EXPECT_EQ(count(QStringLiteral("Companies where Bedrijfsnaam = 'Beta' and Company_Id = %1").arg(beta)), 1);
}

// ----- Business ids

TEST_P(RecordsTest, ANewRowGetsItsOwnIdWhileAnotherInsertIsPending) {
    // Another user's insert on another connection has made its row but not yet numbered it.
    Connection other;
    // The connection is opened on the same database, so its rows are already in the tables when
    // the records below insert theirs. A record that numbered the newest row, or every row still
    // at 0, could hit one of these instead of its own.
    other.open(database().connectionString());
    other.execute("Insert Into Contacts (FullName,User_Id) Values('Pending Contact'," + QString::number(kUser) + ")");
    other.execute("Insert Into Companies (Bedrijfsnaam,User_Id) Values('Pending Company'," + QString::number(kUser) +
                  ")");

    const qint32 contactId = storeContact("Own", "Contact", kUser);
    const qint32 companyId = storeCompany("Own Company", kUser);
    // The business id equals the automatic Id of the same row. Both columns are compared with the
    // id the record returned, so a number taken from the pending row would show up here.
    EXPECT_EQ(scalar("Select Id from Contacts where FullName = 'Own Contact'"), contactId);
    EXPECT_EQ(scalar("Select Contact_Id from Contacts where FullName = 'Own Contact'"), contactId);
    EXPECT_EQ(scalar("Select Id from Companies where Bedrijfsnaam = 'Own Company'"), companyId);
    EXPECT_EQ(scalar("Select Company_Id from Companies where Bedrijfsnaam = 'Own Company'"), companyId);
    // The pending rows must still be at 0: numbering the own row may not number others along with
    // it.
    EXPECT_EQ(scalar("Select Contact_Id from Contacts where FullName = 'Pending Contact'"), 0);
    EXPECT_EQ(scalar("Select Company_Id from Companies where Bedrijfsnaam = 'Pending Company'"), 0);

    // The other insert then numbers its own row.
    duruduz::AssignBusinessId(other, "Companies", "Company_Id");
    // The two are "Own Company" and "Pending Company". The pending contact is not part of this, as
    // only the Companies table was numbered, so Contacts still has a row at 0 when the next
    // contact is stored.
    EXPECT_EQ(count("Companies where Company_Id = Id"), 2);
    EXPECT_NE(storeContact("Second", "Contact", kUser), contactId);
}

// ----- Reading

TEST_P(RecordsTest, AContactIsReadWithItsCompanyLink) {
    const qint32 id = storeContact("Jan", "Jansen", kUser);
    // The row is changed by SQL so that this test depends on reading alone. The stale full name
    // and the blanks around the address are there to show what reading does with them: the name is
    // built again from its parts and the address is trimmed.
    query(QStringLiteral("Update Contacts set MiddleName = 'van', FullName = 'stale', Attn = 'Inkoop', "
                         "Salutation = 'Geachte heer', Function = 'Buyer', Department = 'Sales', Phone = '1', "
                         "Mobile = '2', Fax = '3', EmailAddress = ' jan@x.nl ' where Contact_Id = %1")
              .arg(id));
    const qint32 company = storeCompany("Acme", kUser);
    link(id, company);

    Duruduz contact;
    contact.setContact_Id(id);
    ASSERT_TRUE(contact.Read_From_Recordset());
    EXPECT_EQ(contact.StrFullName(), "Jan van Jansen");  // composed, the stored one is not read
    EXPECT_EQ(contact.strAttentionOf(), "Inkoop");
    EXPECT_EQ(contact.StrSalutation(), "Geachte heer");
    EXPECT_EQ(contact.strFunction(), "Buyer");
    EXPECT_EQ(contact.strDepartment(), "Sales");
    EXPECT_EQ(contact.strPhone(), "1");
    EXPECT_EQ(contact.strMobile(), "2");
    EXPECT_EQ(contact.strFax(), "3");
    EXPECT_EQ(contact.strEmail(), "jan@x.nl");
    EXPECT_TRUE(contact.blnValid_Email());
    EXPECT_EQ(contact.intUser_Id(), kUser);
    // The company id is not among the columns set above; it comes from the link row made by
    // link().
    EXPECT_EQ(contact.lngCompany_Id(), company);
    EXPECT_FALSE(contact.blnDeleted());

    // Rows written by restore or synchronisation may hold Null texts.
    query(QStringLiteral("Update Contacts set MiddleName = Null, Fax = Null, EmailAddress = Null where Contact_Id = %1")
              .arg(id));
    // The same object is read a second time, so a Null has to replace the earlier value. If "van"
    // or fax "3" were left from the first read, the name would not become "Jan Jansen" and the fax
    // would still count as valid.
    ASSERT_TRUE(contact.Read_From_Recordset());
    EXPECT_EQ(contact.strMiddleName(), "");
    EXPECT_EQ(contact.StrFullName(), "Jan Jansen");
    EXPECT_FALSE(contact.blnValid_Fax());

    // A missing row leaves the fields alone but still works out the link.
    Duruduz missing;
    missing.setStrLastName("kept");
    // No contact has this id, yet a link row is made for it. That separates the two results: the
    // read reports false and "kept" survives, while the company id is still filled in.
    missing.setContact_Id(id + 100);
    link(id + 100, company);
    EXPECT_FALSE(missing.Read_From_Recordset());
    EXPECT_EQ(missing.strLastName(), "kept");
    EXPECT_EQ(missing.lngCompany_Id(), company);
}

// The contact's own fax is used unless it is blank, and then the linked company's is taken as
// stored. Having a linked company comes first, though: without one the result is empty even when
// the contact has a fax of its own.
TEST_P(RecordsTest, FaxNumberForMerge) {
    struct Case {
        const char* what;
        const char* ownFax;
        // An empty optional makes no company at all, which differs from a company whose fax is
        // blank: the first ignores "020 111", the second would let it win.
        std::optional<const char*> companyFax;  // nothing: no linked company
        const char* expected;
    };
    const Case cases[] = {
        {"own fax wins", "020 111", "020 999", "020 111"},
        {"blank own fax: the company's, untrimmed", "   ", " 020 999 ", " 020 999 "},
        {"no fax at all", "", "  ", ""},
        {"no company: none, whatever the own fax", "020 111", std::nullopt, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The running number keeps names apart, "Fax 1" with "Company 1", then "Fax 2" with
        // "Company 2". With equal names the duplicate check would refuse the second contact and
        // the second company.
        const QString suffix = QString::number(++n);
        const qint32 contactId = storeContact("Fax", suffix, kUser, c.ownFax);
        if (c.companyFax) link(contactId, storeCompany("Company " + suffix, kUser, *c.companyFax));
        Duruduz contact;
        contact.setContact_Id(contactId);
        contact.Read_From_Recordset();
        EXPECT_EQ(contact.strFaxNumberForMerge(), c.expected);
    }

    // An unstored contact gets the current company's fax.
    publieken().CurrentCompany = std::make_shared<Company>();
    publieken().CurrentCompany->setStrFaxNummer("030 777");
    Duruduz empty;
    empty.setStrFirstName("x");
    empty.setStrFax("1");
    // An id that was not set behaves differently from an id without a row: the read is false in
    // both cases, but here the fields are emptied as well, so "x" and fax "1" disappear and the
    // fax for merging comes from the current company.
    EXPECT_FALSE(empty.Read_From_Recordset());
    EXPECT_EQ(empty.strFaxNumberForMerge(), "030 777");
    EXPECT_EQ(empty.strFirstName(), "");
    EXPECT_FALSE(empty.blnValid_Fax());
}

TEST_P(RecordsTest, ACompanyIsReadWithItsPostalAddressAndNullTextsAsEmpty) {
    // Plain SQL allows values that the record's setters do not give, such as a Null country, and a
    // Company_Id chosen by hand. Postal and business address differ in every part, so swapped
    // columns would be noticed.
    query(
        QStringLiteral("Insert Into Companies (Company_Id,Bedrijfsnaam,PostAdres,PostPostcode,PostPlaats,ZakelijkAdres,"
                       "ZakelijkPostcode,ZakelijkPlaats,TelefoonNummer,FaxNummer,BTWNummer,Land,District,Contact_Id,"
                       "User_Id) Values(41,'Acme','Postbus 1','1000 AA','Amsterdam','Dam 1','1012 JS','Amsterdam C',"
                       "'020 1','  ','NL001',Null,'Noord',12,%1)")
            .arg(kUser));
    Company company;
    company.setLng_Company_Id(41);
    ASSERT_TRUE(company.Read_From_Recordset());
    EXPECT_EQ(company.strBedrijfsnaam(), "Acme");
    EXPECT_EQ(company.strPostAdres(), "Postbus 1");
    EXPECT_EQ(company.strPostPostCode(), "1000 AA");
    EXPECT_EQ(company.strPostPlaats(), "Amsterdam");
    EXPECT_EQ(company.strZakelijkAdres(), "Dam 1");
    EXPECT_EQ(company.strZakelijkPostCode(), "1012 JS");
    EXPECT_EQ(company.strZakelijkPlaats(), "Amsterdam C");
    EXPECT_EQ(company.strTelefoonNummer(), "020 1");
    EXPECT_FALSE(company.blnValid_Fax());  // blanks only
    EXPECT_EQ(company.strBtwNummer(), "NL001");
    EXPECT_EQ(company.strLand(), "");
    EXPECT_EQ(company.strDistrict(), "Noord");
    EXPECT_EQ(company.lng_Contact_Id(), 12);
    EXPECT_EQ(company.intUser_Id(), kUser);

    Company missing;
    missing.setStrBedrijfsnaam("kept");
    missing.setLng_Company_Id(999);
    // An unknown company id leaves the fields as they were, just as an unknown contact id does.
    EXPECT_FALSE(missing.Read_From_Recordset());
    EXPECT_EQ(missing.strBedrijfsnaam(), "kept");
}

// Which history rows count depends on the data set in use: the corporate one goes by Company_Doc
// whoever the user is, a personal one goes by User_Id even if the document is a company document.
TEST_P(RecordsTest, DocumentHistoryFlag) {
    const qint32 company = storeCompany("Acme", kUser);
    struct Case {
        const char* what;
        qint32 dataSet;
        bool preset;
        std::optional<std::pair<bool, qint32>> row;  // Company_Doc, User_Id of the one history row
        bool expected;
    };
    const Case cases[] = {
        {"corporate: a company document counts", -1, false, std::pair{true, kOtherUser}, true},
        {"corporate: a personal document does not", -1, false, std::pair{false, kUser}, false},
        {"personal: the own user's document counts", kUser, false, std::pair{false, kUser}, true},
        {"personal: another user's does not", kUser, false, std::pair{true, kOtherUser}, false},
        {"set beforehand: stays set without history", kUser, true, std::nullopt, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one company, so the row of the previous case has to go first. Otherwise
        // the company document of the first case would also set the flag in the second.
        query("Delete from DocumentHistory");
        if (c.row) {
            query(
                QStringLiteral("Insert Into DocumentHistory (Doc_Id,Company_Id,User_Id,Company_Doc) Values(1,%1,%2,%3)")
                    .arg(company)
                    .arg(c.row->second)
                    .arg(c.row->first ? "true" : "false"));
        }
        // Only the data set in use changes; the company still belongs to user 5. It is found under
        // -1 too, so reading by id is not limited to the data set in use.
        publieken().CurrentUserId = c.dataSet;
        Company record;
        record.setLng_Company_Id(company);
        // Set before the read, because the point is what the read does with it: finding no history
        // must not clear a flag that is already there.
        record.setBlnDocumentHistory(c.preset);
        EXPECT_TRUE(record.Read_From_Recordset());
        EXPECT_EQ(record.blnDocumentHistory(), c.expected);
    }
}

TEST(RecordFields, EmailAndFaxRules) {
    struct Case {
        const char* address;
        const char* trimmed;
        bool valid;
    };
    const Case cases[] = {
        {"jan@example.nl", "jan@example.nl", true},
        {"  jan@example.nl  ", "jan@example.nl", true},
        {"", "", false},
        {"   ", "", false},
        {"jan.example.nl", "jan.example.nl", false},
        {"jan.de.vries@localhost", "jan.de.vries@localhost", false},
        {"@example.nl", "@example.nl", true},
        {"a@b@c.d", "a@b@c.d", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // Valid_Email trims the text it is given in place, so it needs a variable of its own. The
        // next two lines check the answer and the trimmed text separately.
        QString address = c.address;
        EXPECT_EQ(Duruduz::Valid_Email(address), c.valid);
        EXPECT_EQ(address, c.trimmed);
        Duruduz contact;
        contact.setStrEmail(c.address);
        EXPECT_EQ(contact.strEmail(), c.trimmed);
        EXPECT_EQ(contact.blnValid_Email(), c.valid);
    }
    // A fax is valid when it holds more than blanks, and unlike an address it is kept exactly as
    // typed: "   " stays three blanks. The first pair is written out in full because it gives the
    // whole list its type.
    for (const auto& [fax, valid] : {std::pair{"020 555", true}, {"   ", false}, {"", false}}) {
        Duruduz contact;
        contact.setStrFax(fax);
        EXPECT_EQ(contact.blnValid_Fax(), valid) << fax;
        EXPECT_EQ(contact.strFax(), fax);
        Company company;
        company.setStrFaxNummer(fax);
        EXPECT_EQ(company.blnValid_Fax(), valid) << fax;
    }
}

// ----- Texts as typed

TEST_P(RecordsTest, TextsAreStoredAsTyped) {
    Duruduz contact;
    contact.Read_Empty_Contact_Into_Object();
    contact.setBlnNewContact(true);
    contact.setIntUser_Id(kUser);
    contact.setStrFirstName("'t Hooft");
    contact.setStrLastName("O'Brien");
    contact.setStrFullName("'t Hooft O'Brien");
    contact.setStrSalutation("Dear Mr O'Brien,");
    ASSERT_TRUE(contact.Write_To_Recordset());
    // Asking the table directly shows what was really stored. Reading back through the record
    // alone would not reveal an apostrophe that is doubled on writing and halved again on reading.
    EXPECT_EQ(query(QStringLiteral("Select LastName from Contacts where Contact_Id = %1").arg(contact.Contact_Id()))
                  .field(0)
                  .toString(),
              "O'Brien");
    Duruduz reread;
    reread.setContact_Id(contact.Contact_Id());
    ASSERT_TRUE(reread.Read_From_Recordset());
    // Built from first and last name, with no middle name in between, so this also shows that both
    // parts came back with their apostrophes.
    EXPECT_EQ(reread.StrFullName(), "'t Hooft O'Brien");
    EXPECT_EQ(reread.StrSalutation(), "Dear Mr O'Brien,");
    // A second write under the same name is a duplicate, apostrophes and all.
    Duruduz twin;
    twin.Read_Empty_Contact_Into_Object();
    twin.setBlnNewContact(true);
    twin.setIntUser_Id(kUser);
    // Only the full name is set, without first or last name, which shows that the duplicate check
    // uses the full name given to the record and does not put it together itself.
    twin.setStrFullName("'t Hooft O'Brien");
    EXPECT_FALSE(twin.Write_To_Recordset());

    Company company;
    company.Read_Empty_Company_Into_Object();
    company.setBlnNewCompany(true);
    company.setIntUser_Id(kUser);
    company.setStrBedrijfsnaam("Bakkerij 't Stoepje");
    ASSERT_TRUE(company.Write_To_Recordset());
    Company companyRead;
    companyRead.setLng_Company_Id(company.lng_Company_Id());
    ASSERT_TRUE(companyRead.Read_From_Recordset());
    EXPECT_EQ(companyRead.strBedrijfsnaam(), "Bakkerij 't Stoepje");
}

// ----- Contact person and deletion

TEST_P(RecordsTest, TheContactPersonIsStoredOnTheCompanysOwnRowOnly) {
    const qint32 current = storeCompany("Current", kUser);
    const qint32 edited = storeCompany("Edited", kUser);
    // The value 77 marks the current company, so that a write that lands on the current company
    // instead of the edited one can be seen.
    query(QStringLiteral("Update Companies set Contact_Id = 77 where Company_Id = %1").arg(current));
    // This row gets no Company_Id and stays at 0. It is the row an unsaved company would hit if it
    // stored its contact person under its own id of 0.
    query("Insert Into Companies (Bedrijfsnaam,User_Id) Values('Pending'," + QString::number(kUser) + ")");
    publieken().CurrentCompany = std::make_shared<Company>();
    publieken().CurrentCompany->setLng_Company_Id(current);
    // The current company is loaded and is another one than the company edited below, as when a
    // user edits one company while a different one is active.
    ASSERT_TRUE(publieken().CurrentCompany->Read_From_Recordset());

    Company editing;
    editing.setLng_Company_Id(edited);
    ASSERT_TRUE(editing.Read_From_Recordset());
    editing.setLng_Contact_Id(12);
    editing.setStrTelefoonNummer("010 1");
    ASSERT_TRUE(editing.Write_To_Recordset());
    EXPECT_EQ(scalar(QStringLiteral("Select Contact_Id from Companies where Company_Id = %1").arg(edited)), 12);
    EXPECT_EQ(scalar(QStringLiteral("Select Contact_Id from Companies where Company_Id = %1").arg(current)), 77);

    // A company without a row yet stores nothing, not even on rows still numbered 0.
    Company unsaved;
    unsaved.Read_Empty_Company_Into_Object();
    unsaved.setLng_Contact_Id(55);
    // No write is called here: the value has to stay in the record, and the setter by itself must
    // not have changed any row.
    EXPECT_EQ(unsaved.lng_Contact_Id(), 55);
    EXPECT_EQ(count("Companies where Contact_Id = 55"), 0);
}

// Deleting removes the link rows for good but only marks the company row as deleted. The linked
// contact is left as it is.
TEST_P(RecordsTest, DeletingACompanyTakesItsLinksAndTheRowTogether) {
    const qint32 own = storeCompany("Own", kUser);
    const qint32 foreign = storeCompany("Foreign", kOtherUser);
    const qint32 contact = storeContact("Jan", "Jansen", kUser);
    link(contact, own);
    link(contact, foreign);

    Company other;
    other.setLng_Company_Id(foreign);
    other.Delete_From_Recordsets();  // not in the data set in use: nothing changes
    // The link is checked as well as the row, since a deletion that removed the links before
    // looking at the owner would leave a live company without its contacts.
    EXPECT_EQ(count(QStringLiteral("RelationContactsAndCompanies where Company_Id = %1").arg(foreign)), 1);
    EXPECT_EQ(count(QStringLiteral("Companies where Company_Id = %1 and not Deleted").arg(foreign)), 1);

    Company mine;
    mine.setLng_Company_Id(own);
    mine.Delete_From_Recordsets();
    EXPECT_EQ(count(QStringLiteral("RelationContactsAndCompanies where Company_Id = %1").arg(own)), 0);
    EXPECT_EQ(count(QStringLiteral("Companies where Company_Id = %1 and Deleted").arg(own)), 1);
    EXPECT_EQ(count(QStringLiteral("Contacts where Contact_Id = %1 and not Deleted").arg(contact)), 1);
}

// Delete_From_Recordset tells whether a contact is left in the data set. If so, it leaves
// SharedRecordset open on a remaining one, so a caller can go on from there.
TEST_P(RecordsTest, DeletingAContact) {
    const qint32 first = storeContact("Jan", "Jansen", kUser);
    const qint32 second = storeContact("Piet", "Puk", kUser);
    const qint32 company = storeCompany("Acme", kUser);
    link(first, company);
    // A contact can be tied to mailings as well as to companies, and a deletion has to clear both
    // kinds of link.
    query(QStringLiteral("Insert Into RelationContactsAndMailing (Mailing_Id,Contact_Id) Values(3,%1)").arg(first));

    Duruduz contact;
    contact.setContact_Id(first);
    EXPECT_TRUE(contact.Delete_From_Recordset());  // the other contact is left
    EXPECT_EQ(count(QStringLiteral("RelationContactsAndCompanies where Contact_Id = %1").arg(first)), 0);
    EXPECT_EQ(count(QStringLiteral("RelationContactsAndMailing where Contact_Id = %1").arg(first)), 0);
    EXPECT_EQ(count(QStringLiteral("Contacts where Contact_Id = %1 and Deleted").arg(first)), 1);
    // Has to stop the test on failure, because the next line uses the recordset.
    ASSERT_TRUE(publieken().SharedRecordset && publieken().SharedRecordset->isOpen());
    EXPECT_EQ(publieken().SharedRecordset->field("Contact_Id").toInt(), second);

    // The second contact is the last live one of user 5, so the answer changes to false although
    // this deletion is carried out just like the first.
    contact.setContact_Id(second);
    EXPECT_FALSE(contact.Delete_From_Recordset());
}

// ----- The mail-client mirror

TEST_P(RecordsTest, PersonalContactsAreMirroredIntoTheContactsFolder) {
    Duruduz contact;
    contact.Read_Empty_Contact_Into_Object();
    contact.setBlnNewContact(true);
    contact.setIntUser_Id(kUser);
    contact.setStrFirstName("Jan");
    contact.setStrMiddleName("van");
    contact.setStrLastName("O'Brien");
    contact.setStrFullName("Jan van O'Brien");
    contact.setStrAttentionOf("Inkoop");
    contact.setStrSalutation("Beste Jan,");
    contact.setStrFunction("Buyer");
    contact.setStrDepartment("Sales");
    contact.setStrPhone("020 1");
    contact.setStrMobile("06 2");
    contact.setStrFax("020 3");
    contact.setStrEmail("jan@x.nl");
    ASSERT_TRUE(contact.Write_To_Recordset());
    ASSERT_EQ(cardFiles().size(), 1);

    // The card is found by its User1 field, which holds the contact id as text. File name and
    // contact name play no part in the search.
    std::optional<mail::ContactItem> item = contactsFolder().findByUser1(QString::number(contact.Contact_Id()));
    ASSERT_TRUE(item);
    EXPECT_EQ(item->firstName(), "Jan");
    EXPECT_EQ(item->middleName(), "van");
    EXPECT_EQ(item->lastName(), "O'Brien");
    EXPECT_EQ(item->fullName(), "Jan van O'Brien");
    // The card has no field of its own for these two, so the attention line goes to User3 and the
    // salutation to User4.
    EXPECT_EQ(item->user3(), "Inkoop");
    EXPECT_EQ(item->user4(), "Beste Jan,");
    EXPECT_EQ(item->jobTitle(), "Buyer");
    EXPECT_EQ(item->department(), "Sales");
    EXPECT_EQ(item->homeTelephoneNumber(), "020 1");
    EXPECT_EQ(item->mobileTelephoneNumber(), "06 2");
    EXPECT_EQ(item->homeFaxNumber(), "020 3");
    EXPECT_EQ(item->email1Address(), "jan@x.nl");
    // User2 is the deletion mark. It stays empty for a live contact and becomes "Deleted" further
    // down.
    EXPECT_EQ(item->user2(), "");

    // An update rewrites the same card.
    contact.setBlnNewContact(false);
    contact.setStrMobile("06 9");
    ASSERT_TRUE(contact.Write_To_Recordset());
    // Still one card: the contact id in User1 leads the second write to the card that is already
    // there instead of adding another.
    ASSERT_EQ(cardFiles().size(), 1);
    EXPECT_EQ(contactsFolder().findByUser1(QString::number(contact.Contact_Id()))->mobileTelephoneNumber(), "06 9");

    // Deleting marks the card and keeps it.
    contact.Delete_From_Recordset();
    // The row and the card are deleted by separate calls, and the card is found by contact id
    // after the row has been marked as deleted. The result says whether a card was found and
    // marked.
    EXPECT_TRUE(contact.Delete_From_Outlook());
    EXPECT_EQ(contactsFolder().findByUser1(QString::number(contact.Contact_Id()))->user2(), "Deleted");
    EXPECT_EQ(cardFiles().size(), 1);

    Duruduz unmirrored;
    unmirrored.setContact_Id(contact.Contact_Id() + 1000);
    EXPECT_FALSE(unmirrored.Delete_From_Outlook());
}

// The card carries the linked company as its organisation, with the department as its
// unit (ORG:company;department), as a vCard client reads it; a new link is mirrored at
// once.
TEST_P(RecordsTest, TheMirrorCarriesTheCompanyAndDepartmentAsItsOrganisation) {
    const qint32 noordzee = storeCompany("Noordzee BV", kUser);
    // A semicolon separates company from department in ORG, so the one inside this name has to be
    // escaped on the card. If it were not, a reader would take " Holding" for a department.
    const qint32 smit = storeCompany("Smit & Zn; Holding", kUser);
    const qint32 jan = storeContact("Jan", "Berg", kUser);
    link(jan, noordzee);
    Duruduz contact;
    contact.setContact_Id(jan);
    // The link was made after the contact was stored, so its first card has no company. Reading
    // again brings the company id into the record, and the write below puts it on the card.
    ASSERT_TRUE(contact.Read_From_Recordset());
    contact.setBlnNewContact(false);
    contact.setStrDepartment("Sales");
    ASSERT_TRUE(contact.Write_To_Recordset());
    const qint32 anna = storeContact("Anna", "Vos", kUser);  // no company, no department
    link(anna, smit);
    addin::records::MirrorCompanyLink(anna);

    // A configuration folder of its own keeps khard away from the settings and address books of
    // whoever runs the tests.
    const QString config = testsupport::scratchDir() + "/khard-" + QUuid::createUuid().toString(QUuid::Id128);
    QDir().mkpath(config + "/khard");
    {
        // The braces around this limit the life of the file object, so its contents are flushed
        // and the file is closed before khard starts and reads it.
        QFile conf(config + "/khard/khard.conf");
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write("[addressbooks]\n[[mail]]\npath = " + (mailRoot_ + "/Contacts").toUtf8() +
                   "\n[general]\ndefault_action = list\n");
    }
    QProcess khard;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", config);
    khard.setProcessEnvironment(env);
    // With nothing on standard input, a question from khard ends at once instead of holding up the
    // test until the time limit.
    khard.setStandardInputFile(QProcess::nullDevice());
    khard.start("khard", {"list", "--parsable", "-F", "name,organisations"});
    // The khard command has to be installed. If it cannot start, waitForFinished returns false and
    // the test fails here, before any output is compared.
    ASSERT_TRUE(khard.waitForFinished(60000) && khard.exitCode() == 0) << khard.readAllStandardError().toStdString();
    const QString list = QString::fromUtf8(khard.readAllStandardOutput());
    // Name and organisations are separated by a tab, and each organisation is a list of its own:
    // company first, then the department if there is one. Anna has none, so her list has a single
    // part despite the semicolon in it.
    EXPECT_TRUE(list.contains("Jan Berg\t[['Noordzee BV', 'Sales']]")) << list.toStdString();
    EXPECT_TRUE(list.contains("Anna Vos\t[['Smit & Zn; Holding']]")) << list.toStdString();
}

TEST_P(RecordsTest, TheCorporateDataSetNeverTouchesTheContactsFolder) {
    // The own user stays 5; the corporate data set alone has to be enough to keep contacts out of
    // the personal contacts folder.
    publieken().CurrentUserId = -1;
    const qint32 id = storeContact("Corporate", "Contact", -1);
    EXPECT_GT(id, 0);
    EXPECT_TRUE(cardFiles().isEmpty());
    // Even a card that carries the id stays as it is.
    mail::ContactItem item = contactsFolder().add();
    // Without this card, a false result below could simply mean that nothing was found. With a
    // matching card present, it shows that the data set is what stops the deletion.
    item.set(mail::ContactField::User1, QString::number(id));
    item.save();
    Duruduz contact;
    contact.setContact_Id(id);
    EXPECT_FALSE(contact.Delete_From_Outlook());
    EXPECT_EQ(contactsFolder().findByUser1(QString::number(id))->user2(), "");
}

TEST_P(RecordsTest, ACardWrittenByAnotherProgramKeepsWhatTheRecordDoesNotOwn) {
    const qint32 id = storeContact("Anna", "Smith", kUser);
    // Replace the mirror by the card another program made of it.
    for (const QString& file : cardFiles()) QFile::remove(mailRoot_ + "/Contacts/" + file);
    // The card differs from what the record has: a telephone number in URI form, an address, a
    // birthday and a foreign UID. It carries the contact id in the User1 property, which is how
    // the write below finds it.
    const QByteArray card =
        "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:urn:uuid:other\r\nFN:Anna Smith\r\nN:Smith;Anna;;;\r\n"
        "TEL;VALUE=uri;TYPE=cell:tel:+1-555-0102\r\nADR;TYPE=home:;;1 Main St;Springfield;;12345;USA\r\n"
        "X-CARDORA-USER1:" +
        QByteArray::number(id) + "\r\nBDAY:19800101\r\nEND:VCARD\r\n";
    {
        QFile file(mailRoot_ + "/Contacts/other.vcf");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(card);
    }

    Duruduz contact;
    contact.setContact_Id(id);
    ASSERT_TRUE(contact.Read_From_Recordset());
    contact.setStrMobile("+1-555-0199");
    contact.setStrFunction("Chemist");
    ASSERT_TRUE(contact.Write_To_Recordset());

    QFile file(mailRoot_ + "/Contacts/other.vcf");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    // The first three must come through unchanged, as the record has no fields for them. The
    // number is replaced within its URI form, so "tel:" is still in front, and the job title is
    // added to a card that had none.
    for (const char* line : {"UID:urn:uuid:other", "ADR;TYPE=home:;;1 Main St;Springfield;;12345;USA", "BDAY:19800101",
                             "tel:+1-555-0199", "TITLE:Chemist"})
        EXPECT_TRUE(written.contains(line)) << line;
    // The write went into the file as the other program named it, and no second card appeared
    // beside it.
    EXPECT_EQ(cardFiles(), QStringList{"other.vcf"});
}

TEST_P(RecordsTest, TheRowIsStoredWhenTheMirrorCannotRun) {
    // No mail client at all.
    publieken().OutlookNamespace.reset();
    const qint32 first = storeContact("No", "Client", kUser);
    EXPECT_EQ(count(QStringLiteral("Contacts where Contact_Id = %1").arg(first)), 1);
    Duruduz contact;
    contact.setContact_Id(first);
    // Without a mail client the deletion of a card reports false, the same answer as for a contact
    // that has no card.
    EXPECT_FALSE(contact.Delete_From_Outlook());

    // A mail client whose contacts folder cannot be written.
    publieken().OutlookNamespace = mail::Namespace::logon(mailRoot_);
    ASSERT_TRUE(QDir(mailRoot_ + "/Contacts").removeRecursively());
    // An ordinary file in the place of the folder makes it impossible to put cards there. Unlike
    // taking away write permission, this also works when the tests run as an administrator.
    QFile blocker(mailRoot_ + "/Contacts");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const qint32 second = storeContact("Broken", "Folder", kUser);
    // The write still succeeds and returns an id: trouble with the card must not undo or hide the
    // stored row.
    EXPECT_GT(second, 0);
    EXPECT_EQ(count(QStringLiteral("Contacts where Contact_Id = %1").arg(second)), 1);
}

TEST_P(RecordsTest, ARefusedStatementReachesTheCaller) {
    // Dropping this table makes one statement of the contact deletion fail while the others could
    // still run, which is what is needed to show that the deletion is carried out as a whole or
    // not at all.
    query("Drop table RelationContactsAndMailing");
    const qint32 id = storeContact("Jan", "Jansen", kUser);
    const qint32 company = storeCompany("Acme", kUser);
    link(id, company);
    Duruduz contact;
    contact.setContact_Id(id);
    EXPECT_THROW(contact.Delete_From_Recordset(), platform::ado::Error);
    // Nothing of the deletion happened: the link and the row are as they were.
    EXPECT_EQ(count(QStringLiteral("RelationContactsAndCompanies where Contact_Id = %1").arg(id)), 1);
    EXPECT_EQ(count(QStringLiteral("Contacts where Contact_Id = %1 and not Deleted").arg(id)), 1);
}

// The names are taken from the current company and contact at the moment of asking. After a reset
// there are none and both ids are 0; newly made empty records give 0 as well.
TEST(RecordFields, TheActiveNamesComeFromTheCurrentRecords) {
    // This test has no fixture, so it clears the shared state itself, here to start from nothing
    // and at the end so that its records do not stay behind.
    addin::resetState();
    EXPECT_EQ(addin::records::currentActiveNames().companyId, 0);
    EXPECT_EQ(addin::records::currentActiveNames().contactId, 0);
    addin::records::makeCurrentRecords();
    // The setters below go through both pointers, so the test has to stop here if either one was
    // not made.
    ASSERT_TRUE(publieken().CurrentCompany && publieken().CurrentContact);
    EXPECT_EQ(addin::records::currentActiveNames().companyId, 0);
    publieken().CurrentCompany->setLng_Company_Id(4);
    publieken().CurrentCompany->setStrBedrijfsnaam("Acme");
    publieken().CurrentContact->setContact_Id(9);
    publieken().CurrentContact->setStrFullName("Jan Jansen");
    const addin::ActiveNames names = addin::records::currentActiveNames();
    EXPECT_EQ(names.companyId, 4);
    EXPECT_EQ(names.companyName, "Acme");
    EXPECT_EQ(names.contactId, 9);
    EXPECT_EQ(names.contactFullName, "Jan Jansen");
    addin::resetState();
}

}  // namespace
