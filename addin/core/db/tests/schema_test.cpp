/*
 * Checks the schema EnsureSchema creates and the helpers that number new rows and read long texts.
 * The SchemaTest fixture gives each test its own TestDatabase and an open connection, and requires
 * EnsureSchema to answer true before the test body runs. The tests on it cover column order and
 * types, rows written back as literals, comparison without case, and numbering while two
 * connections insert at once. DataSourceTest works without the fixture: it registers and removes
 * the ODBC source by name, then opens the database through that source.
 */
#include "addin/core/db/database.h"
#include "platform/ado/testing/odbc_test_env.h"

#include <QFile>
#include <QStringList>
#include <QSet>
#include <QThread>
#include <gtest/gtest.h>
#include <optional>

namespace duruduz {
namespace {

using platform::ado::Connection;
using platform::ado::DataType;
using platform::ado::Recordset;
using platform::ado::testing::Backend;

class SchemaTest : public ::testing::TestWithParam<Backend> {
protected:
    void SetUp() override {
        // Comes before the database is made, so nothing is built for a backend that does not meet
        // the requirement.
        TARN_REQUIRE_BACKEND(GetParam());
        db_.emplace(GetParam());
        c_.open(db_->connectionString());
        // True says that this call set up the schema; a repeated call on the same database answers
        // false. If it fails here, the test body does not run.
        ASSERT_TRUE(EnsureSchema(c_));
    }
    // Optional, because the backend is checked in SetUp before the database may be made. Declared
    // before c_ so that the connection, destroyed in reverse order, goes away while the database
    // still exists.
    std::optional<platform::ado::testing::TestDatabase> db_;
    Connection c_;
};

// Backups write and read the columns by position, so the order is part of the format.
TEST_P(SchemaTest, TablesHaveTheirColumnsInOrder) {
    const struct {
        const char* table;
        const char* columns;
    } tables[] = {
        {"Contacts",
         "Id,Contact_Id,FirstName,MiddleName,LastName,Fullname,Attn,Salutation,Function,Department,Phone,Mobile,Fax,"
         "EmailAddress,Company_Id,User_Id,Deleted"},
        {"Companies",
         "Id,Company_Id,Bedrijfsnaam,Zoekcode,PostAdres,PostPostcode,PostPlaats,ZakelijkAdres,ZakelijkPostcode,"
         "ZakelijkPlaats,TelefoonNummer,FaxNummer,BTWNummer,Land,District,Contact_Id,User_Id,Deleted"},
        {"RelationContactsAndCompanies", "Id,Contact_Id,Company_Id"},
        {"RelationContactsAndMailing", "Id,Mailing_Id,Contact_Id"},
        {"Mailing_Definition",
         "Id,Mailing_Id,Template_Id,Mailing_Name,Standard,Fax,Email,Email_Attm,EmailSubject,EmailBody,User_Id"},
        {"Template_Definition", "Id,Template_Id,Template_Name,Deleted,User_Id"},
        {"DocumentHistory",
         "Id,Doc_Id,DateCreated,TimeCreated,Location,Description,Contact_Id,Company_Id,Template_Id,User_Id,Company_"
         "Doc"},
        {"Menus",
         "Id,MenuName,intResource,strResource,PictureIndex,Volgorde,Tag,SideBar,MenuType,Superuser_Only,ButtonTip,"
         "Checked"},
        {"User_Definition", "Id,User_Id,Username,Machine_Name,Superuser,Connected,Last_Message,Last_Message_List"},
        {"System", "Id,Corporate_Environment,Dialog_Title"},
        {"Logging", "Id,Topic,Datum,Tijd,User_Id"},
        {"LoggingDetails", "Id,Topic_Id,Indent,LineMessage,User_Id"},
    };
    for (const auto& t : tables) {
        // Select * delivers the columns in table order, which is the very thing under test; naming
        // them here would hide a changed order.
        Recordset rs = c_.execute(QStringLiteral("Select * from %1").arg(QString::fromLatin1(t.table)));
        QStringList names;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            names << rs.fieldName(i);
        }
        // Both sides are lowered, so spelling and order count but the letter case a backend
        // reports does not.
        EXPECT_EQ(names.join(u',').toLower().toStdString(), QString::fromLatin1(t.columns).toLower().toStdString())
            << t.table;
    }
}

TEST_P(SchemaTest, ColumnsReportTheirAccessKinds) {
    c_.execute(
        "Insert into Mailing_Definition (Template_Id,Mailing_Name,Standard,Fax,Email,Email_Attm,EmailSubject,EmailBody,"
        "User_Id) Values(1,'m',True,False,False,False,'s','b',3)");
    // The date literal is month first: #12/05/2026# must come back as 5 December, where a
    // day-first reading would give 12 May. The time is given here as quoted text and must still
    // arrive in a timestamp column.
    c_.execute(
        "Insert into DocumentHistory (DateCreated,TimeCreated,Description,Contact_Id,Company_Id,Template_Id,"
        "User_id,Company_doc) Values(#12/05/2026#,'14:33:10','d',1,2,3,4,False)");
    c_.execute("Insert into LoggingDetails (Topic_Id,Indent,LineMessage,User_Id) Values(1,2,'x',-1)");
    Recordset m = c_.execute("Select * from Mailing_Definition");
    EXPECT_EQ(m["Mailing_Id"].type(), DataType::Integer);
    EXPECT_EQ(m["Mailing_Name"].type(), DataType::VarWChar);
    EXPECT_EQ(m["Standard"].type(), DataType::Boolean);
    EXPECT_EQ(m["EmailBody"].type(), DataType::LongVarWChar);
    Recordset d = c_.execute("Select * from DocumentHistory");
    EXPECT_EQ(d["DateCreated"].type(), DataType::DBTimeStamp);
    EXPECT_EQ(d["DateCreated"].value().toDate(), QDate(2026, 12, 5));
    EXPECT_EQ(d["TimeCreated"].type(), DataType::DBTimeStamp);
    EXPECT_EQ(d["TimeCreated"].value().toTime(), QTime(14, 33, 10));
    EXPECT_EQ(d["Doc_Id"].toInt(), 0);  // left at its default until numbered
    EXPECT_EQ(c_.execute("Select * from LoggingDetails")["Indent"].type(), DataType::SmallInt);
}

// Backups write each field as a literal chosen by its ADO type and insert the lines back;
// a row must come back equal.
TEST_P(SchemaTest, RowsSurviveBeingWrittenAsLiteralsAndInsertedBack) {
    // The doubled apostrophes are stored as single ones, so the description has to pass through
    // SqlQuote again before it can be written back.
    c_.execute(
        "Insert into DocumentHistory (Doc_Id,DateCreated,TimeCreated,Location,Description,Contact_Id,Company_Id,"
        "Template_Id,User_Id,Company_Doc) Values(5,#12/05/2026#,#14:33:10#,'/docs','O''Brien''s letter',1,2,3,4,True)");
    Recordset original = c_.execute("Select * from DocumentHistory");
    QStringList literals;
    for (int i = 1; i < original.fieldCount(); ++i) {  // the Id is dropped
        const platform::ado::Field f = original.field(i);
        // Texts need apostrophes and quoting, dates and times need # marks, and the remaining
        // kinds, here the numbers and the boolean, go in bare.
        switch (f.type()) {
            case DataType::VarWChar:
            case DataType::LongVarWChar:
                literals << "'" + SqlQuote(f.toString()) + "'";
                break;
            case DataType::DBTimeStamp:
                literals << "#" + f.toString() + "#";
                break;
            default:
                literals << f.toString();
                break;
        }
    }
    // The literals were collected from field 1 onward, so this column list must name the table's
    // columns in the same order, without Id. A column added to the table has to be added here too.
    c_.execute(
        "Insert into DocumentHistory (Doc_Id,DateCreated,TimeCreated,Location,Description,Contact_Id,Company_Id,"
        "Template_Id,User_Id,Company_Doc) Values (" +
        literals.join(u',') + ")");
    Recordset rows = c_.execute("Select * from DocumentHistory order by Id");
    ASSERT_EQ(rows.recordCount(), 2);
    // In Id order the copy is the second row. The recordset named original still stands on its own
    // first row, so the loop compares the copy with its source.
    rows.moveNext();
    // Starts at 1 because the two rows have different Ids.
    for (int i = 1; i < original.fieldCount(); ++i) {
        EXPECT_EQ(rows.field(i).value(), original.field(i).value()) << original.fieldName(i).toStdString();
    }
    EXPECT_EQ(rows["Description"].toString(), "O'Brien's letter");
}

TEST_P(SchemaTest, SeedRowsAndASecondEnsureLeaveOneSystemRow) {
    // The fixture has already called EnsureSchema once. The second call must report that nothing
    // was created and must not seed the System table again.
    EXPECT_FALSE(EnsureSchema(c_));
    Recordset rs = c_.execute("Select * from System");
    ASSERT_EQ(rs.recordCount(), 1);
    // The column is asked for in capitals, so this also shows that fields are found by name
    // without regard to case.
    EXPECT_EQ(rs["DIALOG_TITLE"].toString(), "Carrow and Tessel");
}

TEST_P(SchemaTest, TextComparesWithoutCase) {
    c_.execute("Insert into Template_Definition (Template_Name,User_Id) Values('Offerte',1)");
    // Deleted was left out of the insert, so finding the row also shows that it defaults to false;
    // a null would not satisfy "not deleted".
    EXPECT_EQ(
        c_.execute("Select * from Template_Definition where Template_Name = 'OFFERTE' and not deleted").recordCount(),
        1);
    // The single row differs from the literal in case only, so "not equal" must find nothing. A
    // comparison by case would return 1.
    EXPECT_EQ(c_.execute("Select * from Template_Definition where template_name <> 'offerte'").recordCount(), 0);
}

TEST_P(SchemaTest, NewRowsAreNumberedByTheirOwnIdOnly) {
    // Another user's row still pending at 0 (the insert and the numbering of two users
    // interleaved) must not be numbered by this user's insert.
    c_.execute("Insert into Contacts (Fullname,User_Id) Values('pending',2)");
    // This row also goes in with Contact_Id 0, exactly like the pending one. InsertAndNumber has
    // to tell them apart by the new row's Id, not by the 0.
    const qint32 id = InsertAndNumber(c_, "Insert into Contacts (Contact_Id,Fullname,User_Id) Values(0,'mine',1)",
                                      "Contacts", "Contact_Id");
    Recordset mine = c_.execute(QStringLiteral("Select * from Contacts where Contact_Id = %1").arg(id));
    ASSERT_EQ(mine.recordCount(), 1);
    EXPECT_EQ(mine["Fullname"].toString(), "mine");
    EXPECT_EQ(mine["Id"].toInt(), id);
    // The one row left at 0 is the pending one. Numbering all rows at 0 would leave none here.
    EXPECT_EQ(c_.execute("Select * from Contacts where Contact_Id = 0").recordCount(), 1);
}

TEST_P(SchemaTest, TwoConnectionsInsertingAtOnceGetDistinctIds) {
    // Each thread works on its own connection: the worker on this one, the test's thread on c_.
    Connection other;
    other.open(db_->connectionString());
    std::vector<qint32> ids;
    std::vector<qint32> otherIds;
    std::string workerError;
    QThread* worker = QThread::create([&] {
        // An exception that left the thread's function would end the whole program. Its text is
        // carried out in workerError and checked after the thread has finished.
        try {
            for (int i = 0; i < 20; ++i) {
                otherIds.push_back(InsertAndNumber(
                    other, QStringLiteral("Insert into Contacts (Fullname,User_Id) Values('b%1',2)").arg(i), "Contacts",
                    "Contact_Id"));
            }
        } catch (const std::exception& e) {
            workerError = e.what();
        }
    });
    worker->start();
    for (int i = 0; i < 20; ++i) {
        ids.push_back(InsertAndNumber(c_,
                                      QStringLiteral("Insert into Contacts (Fullname,User_Id) Values('a%1',1)").arg(i),
                                      "Contacts", "Contact_Id"));
    }
    // Must come before workerError is read and before the delete: the worker writes to locals of
    // this function, and a QThread may not be destroyed while it runs.
    worker->wait();
    delete worker;
    ASSERT_EQ(workerError, "");
    Recordset rs = c_.execute("Select Contact_Id, Id, Fullname, User_Id from Contacts order by Id");
    // 20 rows from each thread; fewer would mean that an insert was lost.
    ASSERT_EQ(rs.recordCount(), 40);
    QSet<qint32> seen;
    for (; !rs.eof(); rs.moveNext()) {
        EXPECT_EQ(rs["Contact_Id"].toInt(), rs["Id"].toInt()) << rs["Fullname"].toString().toStdString();
        seen.insert(rs["Contact_Id"].toInt());
    }
    // The set drops duplicates, so 40 entries for 40 rows means that no number was given out
    // twice.
    EXPECT_EQ(seen.size(), 40);
    // The table alone does not show what the callers were told. Each id returned to this thread
    // must lead to a row of user 1, not to one the worker inserted.
    for (qint32 id : ids) {
        Recordset row = c_.execute(QStringLiteral("Select User_Id from Contacts where Contact_Id = %1").arg(id));
        EXPECT_EQ(row["User_Id"].toInt(), 1);
    }
}

TEST_P(SchemaTest, ReadMemoFieldGivesTheWholeText) {
    QString body = QStringLiteral("  Dear O'Brien,\n");
    while (body.size() < 3000) {
        body += QStringLiteral("line %1 of the body\n").arg(body.size());
    }
    body += QStringLiteral("end  ");
    c_.execute("Insert into Mailing_Definition (Mailing_Name,EmailBody,User_Id) Values('full','" + SqlQuote(body) +
               "',1)");
    // EmailBody is left out here, and ReadMemoField must answer an empty text for it.
    c_.execute("Insert into Mailing_Definition (Mailing_Name,User_Id) Values('none',1)");
    Recordset rs = c_.execute("Select * from Mailing_Definition order by Id");
    EXPECT_EQ(ReadMemoField(rs["EmailBody"]), body);
    // The helper also has to work on an ordinary text column, not just on a long one.
    EXPECT_EQ(ReadMemoField(rs["Mailing_Name"]), "full");
    rs.moveNext();
    EXPECT_EQ(ReadMemoField(rs["EmailBody"]), "");
}

INSTANTIATE_TEST_SUITE_P(Backends, SchemaTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

TEST(DataSourceTest, RegisteredSourceIsFoundWhateverItsCaseAndMakesADatabase) {
    // Has to come first: the next check expects a configuration in which the source is not yet
    // registered.
    const QString folder = platform::ado::testing::usePrivateOdbcConfig();
    EXPECT_FALSE(DataSourceExists());
    const QString file = folder + "/" + kDatabaseFileName;
    // A source registered under another letter case counts as present.
    ASSERT_TRUE(platform::ado::registerDataSource("carrowtesseladdin", "SQLite3", {{"Database", file}}).ok);
    EXPECT_TRUE(DataSourceExists());
    // Removed again so that Create_Odbc_Dsn below starts without a source and has to register one
    // itself.
    ASSERT_TRUE(platform::ado::removeDataSource("carrowtesseladdin"));
    EXPECT_FALSE(DataSourceExists());

    const auto result = Create_Odbc_Dsn(file);
    ASSERT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_TRUE(DataSourceExists());

    Connection c;
    // The connection string is a constant and cannot know this run's folder. That the file exists
    // afterwards shows that the registered source led there.
    c.open(kConnectionString);
    EXPECT_TRUE(EnsureSchema(c));
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(c.execute("Select * from System").recordCount(), 1);
}

}  // namespace
}  // namespace duruduz
