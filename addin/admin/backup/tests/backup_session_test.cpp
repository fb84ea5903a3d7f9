/*
 * Drives BackupSession end to end, once per database backend, against temporary template, document
 * and backup folders and a mail client. The fixture seeds a data set of awkward values beside
 * another user's rows; tests back it up, then change, damage or interrupt things and restore.
 * State is compared as sorted string lists: dump for rows, snapshot for files, contactItems for
 * mail items. Restored rows get new ids, so dump can translate them back through the restore's id
 * maps. Faults injected into the session or the shared files object are switched off with 0 before
 * the results are checked.
 */
#include "addin/admin/backup/backup_session.h"

#include "addin/core/db/testing/database_fixture.h"
#include "addin/core/log/log_writer.h"
#include "platform/dialogs/dialogs.h"
#include "platform/mailclient/mailclient.h"
#include "platform/wordproc/application.h"
#include "platform/wordproc/document.h"
#include "platform/wordproc/testing/docx_readers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <limits>

using namespace duruduz::backup;
using platform::mailclient::ContactField;
namespace fs = std::filesystem;

namespace {

// Stands in for the maintenance window: it keeps what the session reports as plain strings and
// answers its questions from a queue, so a test can run a whole backup or restore without a user.
class Recorder : public BackupReporter {
public:
    // The indent becomes leading spaces and a topic gets "# " instead, so expected lines are
    // written with their spaces: text "Companies" at indent 3 is kept as "   Companies".
    void log(const QString& text, bool topic, int indent) override {
        lines << (topic ? u"# "_qs : QString(indent, u' ')) + text;
    }
    void mark(int, MarkState) override {}
    void status(const QString&) override {}
    // The lines of one message are joined with " / ", so a two-line message is one entry, as in
    // "Location for backup cannot be found / Check your settings".
    void message(const QStringList& l, int) override { messages << l.join(u" / "); }
    bool question(const QStringList& l) override {
        // The question is kept before it is answered, so questions.last() is the one that stopped
        // the command when the answer was no.
        questions << l.join(u" / ");
        // An empty queue means yes, so a test that sets no answers passes the confirmations of a
        // restore. Answers are used up from the front, one per question.
        if (answers.empty()) return true;
        const bool a = answers.front();
        answers.pop_front();
        return a;
    }
    QStringList lines, messages, questions;
    std::deque<bool> answers;
};

// A file that cannot be opened gives "<missing>" and not empty bytes, so a lost file never
// compares equal to an empty one.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under a folder with its bytes, relative path first.
QStringList snapshot(const QString& root) {
    QStringList out;
    // A missing folder gives one marker entry, whereas a folder without files gives an empty list;
    // the two must differ when a test checks that nothing was changed.
    if (!QDir(root).exists()) return {u"<no folder>"_qs};
    // Only regular files are listed, so an empty subfolder does not show. The bytes go in as hex,
    // because a filed document may hold zero bytes or bytes that are no text: "scan" appears as
    // "7363616e".
    for (const auto& e : fs::recursive_directory_iterator(root.toStdString()))
        if (e.is_regular_file())
            out << QDir(root).relativeFilePath(QString::fromStdString(e.path().string())) + u"="_qs +
                       QString::fromLatin1(readAll(QString::fromStdString(e.path().string())).toHex());
    // The directory iterator promises no order, so two equal folders compare equal only after
    // sorting.
    out.sort();
    return out;
}

// The user whose data set is backed up and restored by default. User -1 stands for the corporate
// data set in these tests.
constexpr qint32 kUser = 7;
// Owner of the rows that a backup or restore of another data set must leave alone.
constexpr qint32 kOther = 8;

// Gives each test a fresh set of folders, a mail client and a recorder on top of the database that
// DatabaseTest supplies. The helpers fall into two groups: add, writeTemplate, writeDocument and
// seed build state, while dump and contactItems read it back in a comparable form.
class BackupSessionTest : public duruduz::testing::DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base set-up leaves only that function, so without this return the rest
        // would still run for a backend the base has skipped.
        if (IsSkipped()) return;
        ASSERT_TRUE(tmp.isValid());
        folders = {tmp.filePath(u"templates"_qs), tmp.filePath(u"documents"_qs), tmp.filePath(u"backups"_qs)};
        // The roots have to exist beforehand: a backup stops with a message when the backups
        // folder is not there, as MissingRootStopsAndDeletingNeedsASelection shows.
        for (const QString& f : {folders.templates, folders.documents, folders.backupsRoot}) QDir().mkpath(f);
        mail = platform::mailclient::Namespace::logon(tmp.filePath(u"mail"_qs));
    }

    // Sessions made here share the fixture's reporter and files object, so messages and the count
    // of file operations run on from one session to the next. The corporate data set takes user
    // -1.
    BackupSession session(qint32 user = kUser) {
        BackupSession s(connection(), user, folders, reporter, files);
        s.setMailClient(mail);
        return s;
    }

    // Inserts a row; the business id (first column) becomes the row's Id unless given.
    qint32 add(const char* table, std::map<QString, Value> values, bool numbered = true) {
        // The table must be one of the eight backup tables: FindTable gives nullptr for another
        // name and the result is used at once.
        const TableLayout& layout = *FindTable(QString::fromLatin1(table));
        // One slot more than the columns, because field 0 is the row's Id. It stays Null and
        // InsertStatement drops it, so the database picks the Id.
        Row row(static_cast<std::size_t>(layout.fieldCount()) + 1);
        // Boolean columns default to false; the other columns that the caller leaves out are
        // inserted as Null.
        for (int i = 0; i < layout.fieldCount(); ++i)
            if (layout.kinds[static_cast<std::size_t>(i)] == ColumnKind::Boolean)
                row[static_cast<std::size_t>(i) + 1] = Value::ofBoolean(false);
        // Column index 0 is row field 1, hence the + 1. The names must be columns of the layout,
        // in any letter case.
        for (const auto& [column, v] : values) row[static_cast<std::size_t>(layout.columnIndex(column)) + 1] = v;
        connection().execute(InsertStatement(layout, row));
        const auto id = static_cast<qint32>(connection().lastInsertId());
        // The business id can be set only after the insert, when the database has chosen the Id.
        // Relation tables pass numbered = false: their _Id columns refer to rows of other tables
        // and would be overwritten here.
        if (numbered && layout.columns[0].endsWith(u"_Id"))
            connection().execute(
                u"Update %1 set %2 = Id where Id = %3"_qs.arg(layout.table, layout.columns[0]).arg(id));
        // For a numbered row this is the Id and the business id at once, so callers can use it
        // directly as a reference in other rows.
        return id;
    }

    // Makes a template whose file name and TemplateNumber property both carry its id; a restore
    // has to renew both. The body goes into the XML as it stands, so it must hold no < or &.
    void writeTemplate(qint32 id, const QString& body) {
        auto doc = platform::wordproc::Document::fromPackage(
            platform::wordproc::Document::packageWithBody(u"<w:p><w:r><w:t>"_qs + body + u"</w:t></w:r></w:p>"_qs),
            folders.templates + u"/%1.doc"_qs.arg(id));
        doc->setCustomProperty({u"TemplateNumber"_qs, platform::wordproc::PropertyType::Number, QVariant(id), false});
        doc->saveAs(folders.templates + u"/%1.doc"_qs.arg(id));
    }

    void writeDocument(qint32 company, qint32 doc, const QByteArray& bytes) {
        // Filed documents lie in one folder per company, named by the company's id. A failed
        // assertion below leaves only this helper and the calling test goes on.
        QDir().mkpath(folders.documents + u"/%1"_qs.arg(company));
        QFile f(folders.documents + u"/%1/%2.Doc"_qs.arg(company).arg(doc));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // A data set full of hard values, with another user's rows around it whose ids collide
    // with what a restore might pick.
    void seed(qint32 user) {
        auto t = [](const QString& s) { return Value::ofText(s); };
        auto i = [](qint64 v) { return Value::ofInteger(v); };
        // Each repeat puts the field separator », apostrophes and a CR LF inside one field, so a
        // reader that splits on them without minding the quotes would tear the row apart.
        const QString memo = (u"Regel \u00BC \u00BB 'quote'\r\n"_qs).repeated(150);  // over 3,000 characters
        // Inserted ahead of the user's contacts, so their ids do not start the table. A restore
        // that forgets the owner in a condition would touch this row, which dump(kOther) shows.
        add("Contacts", {{u"FirstName"_qs, t(u"Other"_qs)}, {u"User_Id"_qs, i(kOther)}});
        // Holds a text of three blanks next to a Null. dump prints a Null as "<Null>", so a blank
        // text that is trimmed, or a Null that comes back as text, makes the lists differ.
        const qint32 waarborg = add("Companies", {{u"Bedrijfsnaam"_qs, t(u"Waarborg"_qs)},
                                                  {u"User_Id"_qs, i(user)},
                                                  {u"Zoekcode"_qs, t(u"   "_qs)},
                                                  {u"Land"_qs, Value::null()}});
        // Rows marked Deleted belong to the data set too: this company, its contact Ghost and the
        // template Old must all come back from a restore with the mark still set.
        const qint32 gone = add("Companies", {{u"Bedrijfsnaam"_qs, t(u"Gone BV"_qs)},
                                              {u"User_Id"_qs, i(user)},
                                              {u"Deleted"_qs, Value::ofBoolean(true)}});
        // Each text is hard on the line format in its own way: apostrophes inside and at both
        // ends, the separator, a CR LF, a single LF, a single CR, and characters outside
        // Windows-1252, one of them outside the basic plane and so two UTF-16 units.
        const qint32 oneill = add("Contacts", {{u"FirstName"_qs, t(u"O'Neill"_qs)},
                                               {u"LastName"_qs, t(u"'x'"_qs)},
                                               {u"Attn"_qs, t(u"a\u00BBb \u00BC"_qs)},
                                               {u"Salutation"_qs, t(u"Dear\r\nSir"_qs)},
                                               {u"Function"_qs, t(u"lone\nLF"_qs)},
                                               {u"Department"_qs, t(u"lone\rCR"_qs)},
                                               {u"Fullname"_qs, t(u"\u0416\u4E2D \U0001F600"_qs)},
                                               {u"Phone"_qs, t(QString())},
                                               {u"Company_Id"_qs, i(waarborg)},
                                               {u"User_Id"_qs, i(user)}});
        const qint32 ghost = add("Contacts", {{u"FirstName"_qs, t(u"Ghost"_qs)},
                                              {u"Deleted"_qs, Value::ofBoolean(true)},
                                              {u"Company_Id"_qs, i(gone)},
                                              {u"User_Id"_qs, i(user)}});
        // The company and the contact refer to each other. The contact needed the company's id, so
        // the company's reference can be filled only now; a restore meets the same circle when it
        // renumbers.
        connection().execute(u"Update Companies set Contact_Id = %1 where Id = %2"_qs.arg(oneill).arg(waarborg));
        add("Companies", {{u"Bedrijfsnaam"_qs, t(u"Other's"_qs)}, {u"User_Id"_qs, i(kOther)}});
        const qint32 tpl =
            add("Template_Definition", {{u"Template_Name"_qs, t(u"Brief"_qs)}, {u"User_Id"_qs, i(user)}});
        // A deleted template still has its file, written below, so the file must be carried along
        // with the row.
        const qint32 tplDeleted = add(
            "Template_Definition",
            {{u"Template_Name"_qs, t(u"Old"_qs)}, {u"Deleted"_qs, Value::ofBoolean(true)}, {u"User_Id"_qs, i(user)}});
        const qint32 mailing = add("Mailing_Definition", {{u"Template_Id"_qs, i(tpl)},
                                                          {u"Mailing_Name"_qs, t(u"Kerst"_qs)},
                                                          {u"EmailBody"_qs, t(memo)},
                                                          {u"EmailSubject"_qs, Value::null()},
                                                          {u"Email"_qs, Value::ofBoolean(true)},
                                                          {u"User_Id"_qs, i(user)}});
        // The relation rows have no owner column; they belong to the data set through the contact
        // and company they join. The last of the three joins two deleted rows.
        add("RelationContactsAndMailing", {{u"Mailing_Id"_qs, i(mailing)}, {u"Contact_Id"_qs, i(oneill)}}, false);
        add("RelationContactsAndCompanies", {{u"Contact_Id"_qs, i(oneill)}, {u"Company_Id"_qs, i(waarborg)}}, false);
        add("RelationContactsAndCompanies", {{u"Contact_Id"_qs, i(ghost)}, {u"Company_Id"_qs, i(gone)}}, false);
        const qint32 doc = add("DocumentHistory", {{u"DateCreated"_qs, Value::ofDate(QDate(2026, 1, 31))},
                                                   {u"TimeCreated"_qs, Value::ofTime(QTime(23, 59, 58))},
                                                   {u"Description"_qs, t(u"Offerte 'A'"_qs)},
                                                   {u"Contact_Id"_qs, i(oneill)},
                                                   {u"Company_Id"_qs, i(waarborg)},
                                                   {u"Template_Id"_qs, i(tpl)},
                                                   {u"User_Id"_qs, i(user)},
                                                   {u"Company_Doc"_qs, Value::ofBoolean(user == -1)}});
        // The stored path contains the ids of both the company and the document, so it is known
        // only after the insert, and a restore that renumbers them must rewrite it.
        connection().execute(u"Update DocumentHistory set Location = '%1' where Id = %2"_qs
                                 .arg(folders.documents + u"/%1/%2.Doc"_qs.arg(waarborg).arg(doc))
                                 .arg(doc));
        writeTemplate(tpl, u"Geachte"_qs);
        writeTemplate(tplDeleted, u"Oud"_qs);
        // The length is given because the content has a zero byte after "filed ": without the 17,
        // the array would end after 6 bytes.
        writeDocument(waarborg, doc, QByteArray("filed \x00\xff document", 17));
        // Contact items go with a user's own set, not with the corporate one. User1 ties an item
        // to its contact, and the first name repeats the old id so that a test can still tell the
        // item after User1 has been renumbered.
        if (user != -1) {
            for (qint32 c : {oneill, ghost}) {
                auto item = mail->defaultFolder(platform::mailclient::FolderContacts).add();
                item.set(ContactField::FirstName, u"item %1"_qs.arg(c));
                item.set(ContactField::User1, QString::number(c));
                item.save();
            }
        }
    }

    // The data set's rows, business ids and references turned back into old ids by maps.
    QStringList dump(qint32 user, const RestoreOutcome* mapped = nullptr) {
        // The restore's maps go from old to new id and are turned round here. If contact 2 came
        // back as 5, back["Contacts"][5] is 2, and a reference to 5 is printed as 2, as it stood
        // before the backup.
        std::map<QString, std::map<qint32, qint32>> back;
        if (mapped)
            for (const auto& [table, m] : mapped->idMaps)
                for (const auto& [o, n] : m) back[table][n] = o;
        // An id that is not in the map is printed as it is, so a reference the restore did not
        // renumber shows up as a difference. Without maps nothing is translated.
        auto ref = [&](const char* table, const QString& v) {
            if (!mapped) return v;
            const auto& m = back[QString::fromLatin1(table)];
            const auto it = m.find(v.toInt());
            return it == m.end() ? v : QString::number(it->second);
        };
        const std::map<QString, const char*> refs = {{u"Contact_Id"_qs, "Contacts"},
                                                     {u"Company_Id"_qs, "Companies"},
                                                     {u"Template_Id"_qs, "Template_Definition"},
                                                     {u"Mailing_Id"_qs, "Mailing_Definition"},
                                                     {u"Doc_Id"_qs, "DocumentHistory"}};
        QStringList out;
        const QString n = QString::number(user);
        // Tables without an owner column need their own condition: the relation tables are reached
        // through the owner of the contact or company, and Menus is taken whole whatever the user.
        const std::map<QString, QString> where = {
            {u"RelationContactsAndMailing"_qs,
             u"Contact_Id in (Select Contact_Id from Contacts where User_Id = "_qs + n + u")"_qs},
            {u"RelationContactsAndCompanies"_qs,
             u"Company_Id in (Select Company_Id from Companies where User_Id = "_qs + n + u")"_qs},
            {u"Menus"_qs, u"1 = 1"_qs}};
        for (const TableLayout& layout : BackupTables()) {
            const QString w = where.count(layout.table) ? where.at(layout.table) : u"User_Id = "_qs + n;
            QStringList rows;
            // The row's own Id is not printed, since the layout's columns start after it. The
            // business id in the first column is, after translation.
            for (auto rs = connection().execute(u"Select * from %1 where %2"_qs.arg(layout.table, w)); !rs.eof();
                 rs.moveNext()) {
                QStringList fields;
                for (const QString& c : layout.columns) {
                    QString v = rs.field(c).isNull() ? u"<Null>"_qs : rs.field(c).toString();
                    if (refs.count(c)) v = ref(refs.at(c), v);
                    // The path changes with the ids and is checked separately by the tests that
                    // care, so a constant takes its place here.
                    if (c == u"Location") v = u"<loc>"_qs;
                    fields << c + u"="_qs + v;
                }
                rows << fields.join(u'|');
            }
            // New ids can bring the rows back in another order. Sorting after the ids have been
            // translated makes the comparison independent of that.
            rows.sort();
            out << layout.table + u":\n"_qs + rows.join(u'\n');
        }
        return out;
    }

    // The set's manifest rewritten to list its table files as they are now.
    void relist(const QString& set) {
        // Lets a test alter a table file and still get past the manifest's check of sizes and row
        // counts, so that the restore goes on to read the changed line itself.
        std::vector<ManifestEntry> entries;
        for (const TableLayout& layout : BackupTables()) {
            const QByteArray bytes = readAll(set + u"/"_qs + layout.fileName);
            const TableFileContent content = ReadTableFile(layout, bytes);
            // Rejected lines are counted with the rows, because the manifest counts what was
            // written, not what can be read back.
            entries.push_back({layout.fileName, layout.table,
                               static_cast<qint64>(content.rows.size() + content.rejected.size()), bytes.size()});
        }
        QFile f(set + u"/manifest.txt"_qs);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(WriteManifest(entries));
    }

    QStringList contactItems() {
        QStringList out;
        // An item appears as its first name, "@" and User1. The seeded item of contact 2 is "item
        // 2@2" before a restore and "item 2@5" after one that made the contact 5.
        for (const auto& item : mail->defaultFolder(platform::mailclient::FolderContacts).items())
            out << item.firstName() + u"@"_qs + item.user1();
        out.sort();
        return out;
    }

    // Declared before the other members and so destroyed after them: the folder is still there
    // when the mail client that works in it goes away.
    QTemporaryDir tmp;
    DataSetFolders folders;
    Recorder reporter;
    // Counts file operations across sessions. Tests therefore look at the difference in
    // operationCount, while failAtOperation(k) counts k from the moment it is called.
    BackupFiles files;
    std::shared_ptr<platform::mailclient::Namespace> mail;
};

// Day and month are both possible months, so swapping them would show in the set's name. Names go
// down to the minute; a test that needs another set adds 60 seconds.
const QDateTime kMoment(QDate(2026, 12, 9), QTime(14, 5));

TEST_P(BackupSessionTest, BackupChangeRestoreGivesTheDataSetBackRenumbered) {
    seed(kUser);
    // Taken before the backup, with the ids as they are now. After the restore, dump is given the
    // outcome's maps so that both lists speak of the same old ids.
    const QStringList before = dump(kUser);
    const QStringList others = dump(kOther);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name) << reporter.messages.join(u'\n').toStdString();
    EXPECT_EQ(*name, u"09-12-26-14-05"_qs);
    EXPECT_EQ(s.ListBackups(), QStringList{*name});
    EXPECT_FALSE(s.Backup(kMoment)) << "a second backup in the same minute";
    EXPECT_TRUE(reporter.messages.last().startsWith(u"Cannot overwrite backup,"_qs));

    // Change the data set after the backup.
    connection().execute(u"Update Companies set Bedrijfsnaam = 'Changed' where User_Id = %1"_qs.arg(kUser));
    // With the changed names above, the missing contact and the added one below, the restore has
    // to replace, bring back and remove rows.
    connection().execute(u"Delete from Contacts where FirstName = 'Ghost'"_qs);
    add("Contacts", {{u"FirstName"_qs, Value::ofText(u"New"_qs)}, {u"User_Id"_qs, Value::ofInteger(kUser)}});
    // With the mail folder emptied, the contact items found after the restore can come only from
    // the copies in the set.
    for (auto item : mail->defaultFolder(platform::mailclient::FolderContacts).items()) item.remove();

    const RestoreOutcome out = s.Restore(*name);
    ASSERT_TRUE(out.restored) << out.refusal.toStdString() << reporter.messages.join(u'\n').toStdString();
    EXPECT_TRUE(out.leftOvers.isEmpty());
    // One comparison covers values and references: a row that is lost, doubled or tied to the
    // wrong contact or company changes the translated list.
    EXPECT_EQ(dump(kUser, &out), before);
    EXPECT_EQ(dump(kOther), others) << "another user's rows are untouched";

    // Every business id is the row's new Id, and every id moved.
    for (const char* t : {"Contacts:Contact_Id", "Companies:Company_Id", "DocumentHistory:Doc_Id"}) {
        // Splits "Contacts:Contact_Id" into table and column. The count runs over the whole table,
        // which works because add gave the other user's rows matching ids as well.
        const QStringList tc = QString::fromLatin1(t).split(u':');
        auto rs = connection().execute(u"Select count(*) as n from %1 where %2 <> Id"_qs.arg(tc[0], tc[1]));
        EXPECT_EQ(rs.field(0).toInt(), 0) << t;
    }
    // If an id stayed the same, a reference that the restore forgot to renumber would still look
    // right and the checks above would prove less.
    for (const auto& [table, m] : out.idMaps)
        for (const auto& [o, n] : m) EXPECT_NE(o, n) << table.toStdString();
    auto oneill = connection().execute(u"Select * from Contacts where FirstName = 'O''Neill'"_qs);
    ASSERT_FALSE(oneill.eof());
    // Line ends inside a text must return exactly: a reader that normalised them, or took them for
    // the end of a row, would fail on one of these two.
    EXPECT_EQ(oneill[u"Salutation"_qs].toString(), u"Dear\r\nSir"_qs);
    EXPECT_EQ(oneill[u"Function"_qs].toString(), u"lone\nLF"_qs);
    const qint32 newContact = oneill[u"Contact_Id"_qs].toInt();

    // Files follow: the template under its new id with the new TemplateNumber, read by
    // python-docx; the filed document under its new company and id, same bytes.
    auto tpl = connection().execute(u"Select Template_Id from Template_Definition where Template_Name = 'Brief'"_qs);
    const qint32 newTpl = tpl.field(0).toInt();
    const auto reading = platform::wordproc::testing::readWithPythonDocx(folders.templates + u"/%1.doc"_qs.arg(newTpl));
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, QStringList{u"Geachte"_qs});
    EXPECT_EQ(reading.properties.value(u"TemplateNumber"_qs), QString::number(newTpl));
    auto doc = connection().execute(u"Select * from DocumentHistory where User_Id = %1"_qs.arg(kUser));
    const QString location = doc[u"Location"_qs].toString();
    EXPECT_EQ(location,
              folders.documents + u"/%1/%2.Doc"_qs.arg(doc[u"Company_Id"_qs].toInt()).arg(doc[u"Doc_Id"_qs].toInt()));
    EXPECT_EQ(readAll(location), QByteArray("filed \x00\xff document", 17));
    // One file in the whole tree means that the copy under the old company id is gone and nothing
    // was left lying beside the new one.
    EXPECT_EQ(snapshot(folders.documents).size(), 1);

    // The contact items are the set's copies, linked to the new ids; what was in the
    // folder before the restore is kept aside.
    const QStringList items = contactItems();
    ASSERT_EQ(items.size(), 2);
    for (const QString& item : items) {
        // Dropping the 5 characters of "item " turns "item 2@5" into "2" and "5": the old id and
        // the new one, which must be a pair in the restore's map for Contacts.
        const QStringList parts = item.mid(5).split(u'@');  // "item <old id>@<User1>"
        EXPECT_EQ(parts[1].toInt(), out.idMaps.at(u"Contacts"_qs).at(parts[0].toInt())) << item.toStdString();
    }
    EXPECT_TRUE(items.contains(u"item %1@%2"_qs.arg(out.idMaps.at(u"Contacts"_qs).begin()->first).arg(newContact)) ||
                items.join(u',').contains(u"@%1"_qs.arg(newContact)));
    const auto replaced = mail->defaultFolder(platform::mailclient::FolderDrafts)
                              .folder(u"BackupsOfContacts"_qs)
                              ->folder(*name + u"-replaced"_qs);
    // The folder for replaced items is made even when there was nothing to put in it, so its
    // absence would be an error and not an empty result.
    ASSERT_TRUE(replaced);
    EXPECT_EQ(replaced->count(), 0) << "the folder was emptied before the restore";
}

// The table files are written straight from the driver; older sets and restore rely on
// them being exactly what the values of each row make.
TEST_P(BackupSessionTest, TableFilesAreWhatTheRowValuesMake) {
    // The second round adds the corporate set to a database that still holds the first user's
    // rows, so the selection by owner is tested as well.
    for (const qint32 user : {kUser, -1}) {
        SCOPED_TRACE(user);
        seed(user);
        auto t = [](const QString& s) { return Value::ofText(s); };
        auto i = [](qint64 v) { return Value::ofInteger(v); };
        // The text begins with U+FEFF, whose bytes equal the file's marker, and the others mix
        // separators, lone line ends and a surrogate pair. The company id is the lowest 32-bit
        // value, the longest integer to write: -2147483648.
        add("Contacts", {{u"FirstName"_qs, t(u"\uFEFFbom first"_qs)},
                         {u"LastName"_qs, t(u"\u00BB\u00BC\u00BC\u00BB''\r\n\n\r\U0001F600\u00BB"_qs)},
                         {u"Fullname"_qs, t(u"\u00E9\u00BBx\u00BC\u4E2D\r"_qs)},
                         {u"Company_Id"_qs, i(std::numeric_limits<qint32>::min())},
                         {u"User_Id"_qs, i(user)}});
        add("Companies", {{u"Bedrijfsnaam"_qs, t(u"\u00BC"_qs)},
                          {u"Contact_Id"_qs, i(std::numeric_limits<qint32>::max())},
                          {u"User_Id"_qs, i(user)}});
        // Null in a text, a date and an integer column of one row, beside a time one second after
        // midnight, which needs its leading zeros.
        add("DocumentHistory", {{u"Description"_qs, Value::null()},
                                {u"DateCreated"_qs, Value::null()},
                                {u"TimeCreated"_qs, Value::ofTime(QTime(0, 0, 1))},
                                {u"Contact_Id"_qs, Value::null()},
                                {u"User_Id"_qs, i(user)},
                                {u"Company_Doc"_qs, Value::ofBoolean(user == -1)}});
        // SQLite does not hold a column to its declared type, so these values can exist there,
        // while a strictly typed integer column would refuse 'abc'. The second value of the list
        // tests a number read as text, and C2 BB are the separator's own bytes.
        if (connection().dialect() == platform::ado::Dialect::SQLite) {
            // What SQLite stores as it comes: bytes that are not UTF-8, a number in a text
            // column, a text and a fraction in integer columns.
            connection().execute(
                u"Insert into Contacts (FirstName,LastName,Attn,Company_Id,Contact_Id,User_Id) Values "
                "(CAST(X'4F27C328FF0D' AS TEXT), 42, CAST(X'C2BB' AS TEXT), 'abc', 2.5, %1)"_qs.arg(user));
        }
        // The second set is made a minute later, because a name that exists already is refused.
        const auto name = session(user).Backup(kMoment.addSecs(user == -1 ? 60 : 0));
        ASSERT_TRUE(name);
        std::vector<ManifestEntry> manifest;
        for (const TableLayout& layout : BackupTables()) {
            std::vector<Row> rows;
            // The expected file takes the longer way, from driver row to Values to WriteTableFile.
            // The bytes are compared whole, so the order of the rows counts as well as their
            // content.
            for (auto rs = connection().execute(BackupSelection(layout, user)); !rs.eof(); rs.moveNext())
                rows.push_back(BackupRow(layout, rs));
            const QString file = folders.backupsRoot + u"/"_qs + *name + u"/"_qs + layout.fileName;
            // A table without rows too: its file holds the marker alone.
            EXPECT_EQ(readAll(file), WriteTableFile(layout, rows)) << layout.fileName.toStdString();
            // The manifest is built from the same rows, so its row counts and sizes are checked
            // against a calculation that does not use the backup's own counting.
            manifest.push_back(
                {layout.fileName, layout.table, static_cast<qint64>(rows.size()), WriteTableFile(layout, rows).size()});
        }
        EXPECT_EQ(readAll(folders.backupsRoot + u"/"_qs + *name + u"/manifest.txt"_qs), WriteManifest(manifest));
    }
}

TEST_P(BackupSessionTest, CorporateSetIntoAnotherDatabaseKeepsFilerAndMenus) {
    seed(-1);
    auto s = session(-1);
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    const QStringList before = dump(-1);
    // Menus has no owner and is compared whole, so the rows removed here must be put back by the
    // corporate restore for the two lists to match.
    connection().execute(u"Delete from Menus where Id > 3"_qs);
    const RestoreOutcome out = s.Restore(*name);
    ASSERT_TRUE(out.restored) << out.refusal.toStdString();
    EXPECT_EQ(dump(-1, &out), before) << "menus come back from the set";
    EXPECT_TRUE(contactItems().isEmpty()) << "a corporate restore touches no contact items";
}

TEST_P(BackupSessionTest, CraftedFieldRefusesTheSetAndChangesNothing) {
    seed(kUser);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    const QString file = folders.backupsRoot + u"/"_qs + *name + u"/7.txt"_qs;
    QByteArray bytes = readAll(file);
    // The text now ends at the apostrophe after x, and what follows no longer fits a text field.
    // The line must be refused as data; it must never reach the database as part of a statement.
    bytes.replace("'O''Neill'", "'x'); Delete from Contacts; --");
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    // Closed first, because relist opens the file anew and has to see the bytes that were just
    // written.
    f.close();
    // The changed field is 20 bytes longer, 30 instead of 10, so with the old manifest the set
    // would be refused for its size and the line would not be judged at all.
    relist(folders.backupsRoot + u"/"_qs + *name);  // crafted with its manifest
    const QStringList before = dump(kUser), docs = snapshot(folders.documents), items = contactItems();
    const RestoreOutcome out = s.Restore(*name);
    EXPECT_FALSE(out.restored);
    // The refusal gives file and line, which shows that it came from reading the field and not
    // from the manifest.
    EXPECT_TRUE(out.refusal.contains(u"7.txt, line"_qs)) << out.refusal.toStdString();
    EXPECT_EQ(dump(kUser), before);
    EXPECT_EQ(snapshot(folders.documents), docs);
    EXPECT_EQ(contactItems(), items);
}

TEST_P(BackupSessionTest, OlderSetWithAWrongLineAsksThenRestoresTheRest) {
    auto s = session();
    const QString set = folders.backupsRoot + u"/01-02-03-04-05"_qs;
    QDir().mkpath(set);
    QFile f(set + u"/6.txt"_qs);
    // The literals below break off after \xbb wherever a hex digit follows: a hex escape takes in
    // all the hex digits after it, so "\xbb40" would be read as one longer escape.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // cp1252, Dutch Booleans, no marker; the second line has a field too few.
    f.write(
        "40\xbb"
        "40\xbb'Caf\xe9 \xbc Waarborg'\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''"
        "\xbb''\xbb"
        "0\xbb"
        "3\xbbOnwaar\r\n"
        "41\xbb"
        "41\xbb'Kort'\xbbWaar\r\n");
    // Closing writes out the buffered bytes before the restore opens the file.
    f.close();
    reporter.answers = {true, false};  // start restore, then refuse the lines that cannot be read
    EXPECT_FALSE(s.Restore(u"01-02-03-04-05"_qs).restored);
    // Fields are counted after the leading Id: the second line has 41, 'Kort' and Waar, so 3,
    // against the 17 columns of Companies.
    EXPECT_TRUE(reporter.questions.last().contains(u"6.txt line 2: 17 fields expected, 3 found"_qs))
        << reporter.questions.last().toStdString();
    // Saying no to the bad line must also keep the good first line out: the set is restored as
    // agreed or not at all.
    auto none = connection().execute(u"Select count(*) from Companies"_qs);
    EXPECT_EQ(none.field(0).toInt(), 0);

    // A fresh pair of answers, since the first attempt used up both.
    reporter.answers = {true, true};
    const RestoreOutcome out = s.Restore(u"01-02-03-04-05"_qs);
    ASSERT_TRUE(out.restored) << out.refusal.toStdString();
    auto rs = connection().execute(u"Select * from Companies"_qs);
    ASSERT_FALSE(rs.eof());
    // The bytes E9 and BC are read as Windows-1252 because the file has no marker; read as UTF-8
    // they would be invalid.
    EXPECT_EQ(rs[u"Bedrijfsnaam"_qs].toString(), u"Caf\u00E9 \u00BC Waarborg"_qs);
    // None of the line's integers is 7, so the owner cannot have been taken from the file.
    EXPECT_EQ(rs[u"User_Id"_qs].toInt(), kUser) << "the restoring user owns the rows";
    EXPECT_EQ(rs[u"Company_Id"_qs].toInt(), rs[u"Id"_qs].toInt());
    EXPECT_FALSE(rs[u"Deleted"_qs].toBool());
    // The search starts at the heading of the restoring part, since a restore also logs table
    // names earlier, under the heading for deleting the original rows.
    const qsizetype at = reporter.lines.indexOf(
        u"   Companies"_qs, reporter.lines.indexOf(u" Tables: Restoring backup information for:"_qs));
    ASSERT_GE(at, 0) << reporter.lines.join(u'\n').toStdString();
    EXPECT_EQ(reporter.lines.mid(at + 1, 3),
              (QStringList{u"    Errors detected: 1"_qs, u"    Line ##    Fields expected     Fields encountered"_qs,
                           u"    2\t\t17\t\t\t3"_qs}));
    EXPECT_TRUE(reporter.lines.contains(u"   Contacts, nothing to restore .."_qs));
}

TEST_P(BackupSessionTest, FailureAtAnyStepBeforeTheCommitChangesNothing) {
    seed(kUser);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    // Two rounds over the same restore: first each SQL statement is made to fail in turn, then
    // each file operation.
    for (const bool statements : {true, false}) {
        // Makes the present state differ from the set, so that a restore that got partly through
        // would be noticed. It is repeated for the second round because the first ends with a
        // restore that succeeded.
        connection().execute(u"Update Contacts set FirstName = 'Changed' where User_Id = %1"_qs.arg(kUser));
        const QStringList before = dump(kUser), docs = snapshot(folders.documents), tpls = snapshot(folders.templates),
                          items = contactItems();
        // There is no fixed upper limit: k grows until a restore succeeds, so steps added to the
        // restore later are covered without changing the test.
        for (int k = 1;; ++k) {
            SCOPED_TRACE(testing::Message() << (statements ? "statement " : "file operation ") << k);
            const int opsBefore = files.operationCount();
            if (statements)
                s.failAtStatement(k);
            else
                files.failAtOperation(k);
            const RestoreOutcome out = s.Restore(*name);
            // A failed statement is recognised by its text in the refusal. File operations are
            // counted instead: with 12 done in this attempt, a fault set at 12 was reached and one
            // at 13 was not.
            const bool fired =
                statements ? out.refusal.contains(u"injected"_qs) : files.operationCount() - opsBefore >= k;
            // Both faults are taken away before the checks, which run statements and file
            // operations of their own.
            s.failAtStatement(0);
            files.failAtOperation(0);
            // Restored means either that k lies beyond the last step or that the fault struck
            // after the commit, where it may no longer undo anything. Both end the round.
            if (out.restored) {
                if (fired) {
                    // A failure after the commit leaves nothing that a later start takes
                    // for an unfinished restore and rolls back.
                    const QStringList after = snapshot(folders.documents);
                    BackupSession::FinishInterruptedRestore(folders, files);
                    EXPECT_EQ(snapshot(folders.documents), after);
                }
                // dump is called without maps here, so the new ids alone make the lists differ, as
                // do the names that came back.
                EXPECT_NE(dump(kUser), before);
                break;
            }
            // A restore that fails without the fault having struck has another cause. The
            // assertion stops the test there, because otherwise the loop would go on without end.
            ASSERT_TRUE(fired) << out.refusal.toStdString();
            // Assertions and not expectations: once one attempt has left something behind, the
            // later rounds would start from a wrong state and say nothing useful.
            ASSERT_EQ(dump(kUser), before);
            ASSERT_EQ(snapshot(folders.documents), docs);
            ASSERT_EQ(snapshot(folders.templates), tpls);
            ASSERT_EQ(contactItems(), items);
        }
    }
}

// The log as the maintenance window writes it: into the data set's database, through the
// connection the restore rolls back.
class StoredLog : public Recorder {
public:
    // The connection is only referred to and must outlive the log; here the fixture owns it.
    explicit StoredLog(platform::ado::Connection& c) : connection(c) {}
    // Only the log lines go to the database. Messages and questions are still kept by Recorder,
    // and lines stays empty.
    void log(const QString& text, bool topic, int indent) override {
        duruduz::WriteLog(connection, kUser, text, topic, static_cast<qint16>(indent));
    }
    platform::ado::Connection& connection;
};

TEST_P(BackupSessionTest, AFailedRestoreIsLoggedUnderItsOwnTopic) {
    seed(kUser);
    StoredLog log(connection());
    // Built by hand and not through session(), because it needs the log that writes to the
    // database. It gets no mail client, so this restore has no contact items to handle.
    BackupSession s(connection(), kUser, folders, log, files);
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    // The first statement inside the transaction, one of the inserts, and the renaming of
    // the staged folders just before the commit.
    for (const auto& [statement, fileOperation] : {std::pair{1, 0}, std::pair{9, 0}, std::pair{0, -1}}) {
        SCOPED_TRACE(testing::Message() << statement << " " << fileOperation);
        // A different topic comes last before the restore. If the rollback takes the restore's own
        // topic row away, the failure would end up under this one, which is what the query below
        // would show.
        duruduz::WriteLog(connection(), kUser, u"Earlier topic"_qs, true, 0);
        s.failAtStatement(statement);
        // The negative number only marks the third case: which operation to fail is not known in
        // advance and has to be measured.
        if (fileOperation < 0) {
            // A whole restore ends with the two set-aside folders marked done and deleted
            // after the commit: the operation before them renames the staged documents
            // folder into place.
            const int before = files.operationCount();
            ASSERT_TRUE(s.Restore(*name).restored);
            // The last four operations are two renames and two deletions after the commit. If a
            // whole restore takes 20, number 16 is the last one before them. This relies on two
            // restores of the same set taking the same number of operations.
            files.failAtOperation(files.operationCount() - before - 4);
        }
        const RestoreOutcome out = s.Restore(*name);
        s.failAtStatement(0);
        files.failAtOperation(0);
        ASSERT_FALSE(out.restored);
        // Newest first, so the row read is the failure just logged. The join gives the topic under
        // which that line was stored.
        auto rs = connection().execute(
            u"Select Logging.Topic from LoggingDetails, Logging where LoggingDetails.Topic_Id = Logging.Id and "
            "LoggingDetails.LineMessage like '(*) Restore failed%' order by LoggingDetails.Id desc"_qs);
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs.field(0).toString(), u"Restore executed"_qs);
        // Clears the lines so that the next round cannot find this failure and pass by mistake.
        connection().execute(u"Delete from LoggingDetails"_qs);
    }
}

TEST_P(BackupSessionTest, FailedBackupLosesNoFileAndListsNoSet) {
    seed(kUser);
    writeTemplate(999, u"Unused"_qs);                   // no row names it: moved aside
    writeDocument(4242, 1, "orphan");                   // no such company: moved aside
    QFile loose(folders.documents + u"/loose.Doc"_qs);  // the user's: stays where it is
    ASSERT_TRUE(loose.open(QIODevice::WriteOnly));
    loose.close();
    // Compares bare file names, since the backup may move files into an Unused folder but must not
    // lose them. The backups folder is not searched, so a copy in the set cannot stand in for a
    // lost original.
    auto fileNames = [&] {
        QStringList out;
        for (const QString& root : {folders.templates, folders.documents})
            for (const auto& e : fs::recursive_directory_iterator(root.toStdString()))
                if (e.is_regular_file()) out << QString::fromStdString(e.path().filename().string());
        out.sort();
        out.removeDuplicates();  // a file copied aside whose removal then failed is in two places
        return out;
    };
    const QStringList all = fileNames();
    for (int k = 1;; ++k) {
        SCOPED_TRACE(k);
        auto s = session();
        const int opsBefore = files.operationCount();
        files.failAtOperation(k);
        // Each attempt has its own minute and thus its own set name, so a refusal because of an
        // existing name cannot be mistaken for the injected failure.
        const auto name = s.Backup(kMoment.addSecs(60 * k));
        files.failAtOperation(0);
        EXPECT_EQ(fileNames(), all);
        // Fewer than k operations were done, so the fault was never reached: this backup ran
        // undisturbed and must be the only set in the list after the failed ones.
        if (files.operationCount() - opsBefore < k) {
            ASSERT_TRUE(name);
            EXPECT_EQ(s.ListBackups().size(), 1);
            break;
        }
        EXPECT_FALSE(name);
        EXPECT_TRUE(s.ListBackups().isEmpty());
        // Looks past ListBackups at the folder itself, hidden entries included, so a half-written
        // set under a temporary or dotted name would be found too.
        EXPECT_EQ(QDir(folders.backupsRoot).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                  QStringList());
    }
    // Checked after the whole series of failed attempts: the file moved aside has arrived in the
    // end, whichever attempts were broken off on the way.
    EXPECT_TRUE(QFile::exists(folders.templates + u"/Unused/999.doc"_qs));
    EXPECT_TRUE(QFile::exists(folders.documents + u"/Unused/4242/1.Doc"_qs));
    EXPECT_TRUE(QFile::exists(folders.documents + u"/loose.Doc"_qs));
}

TEST_P(BackupSessionTest, MissingRootStopsAndDeletingNeedsASelection) {
    auto s = session();
    QDir(folders.backupsRoot).removeRecursively();
    EXPECT_FALSE(s.Backup(kMoment));
    EXPECT_EQ(reporter.messages.last(), u"Location for backup cannot be found / Check your settings"_qs);
    // An empty name is what the window passes when no set is selected; it is answered with a
    // message and changes nothing.
    EXPECT_FALSE(s.Restore(QString()).restored);
    EXPECT_EQ(reporter.messages.last(), u"Select an item from the list first"_qs);

    QDir().mkpath(folders.backupsRoot);
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    // The same question guards deleting and restoring, so a no must stop both.
    s.setAuthorisation([] { return false; });
    EXPECT_FALSE(s.DeleteBackup(*name));
    EXPECT_FALSE(s.Restore(*name).restored);
    // An empty function takes the check away again, after which the same deletion succeeds.
    s.setAuthorisation({});
    EXPECT_TRUE(s.DeleteBackup(*name));
    EXPECT_TRUE(s.ListBackups().isEmpty());
    // Deleting a set also removes its copies of the contact items, which lie in the mail client's
    // drafts and not in the set's folder.
    EXPECT_FALSE(
        mail->defaultFolder(platform::mailclient::FolderDrafts).folder(u"BackupsOfContacts"_qs)->folder(*name));
}

// Open documents are closed before a backup or a restore starts; a changed one is asked
// about with the word processor's own question: Yes saves it, No drops the changes, and
// Cancel stops the command before it has changed anything.
TEST_P(BackupSessionTest, ChangedDocumentsAreAskedAboutAndCancelStopsTheCommand) {
    using platform::dialogs::Button;
    seed(kUser);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    // Two open documents, of which only letter.doc gets changed: the other must be closed without
    // a question.
    const QString letter = tmp.filePath(u"letter.doc"_qs), other = tmp.filePath(u"other.doc"_qs);
    for (const QString& path : {letter, other})
        platform::wordproc::Document::fromPackage(
            platform::wordproc::Document::packageWithBody(u"<w:p><w:r><w:t>Dear Sir</w:t></w:r></w:p>"_qs), path)
            ->saveAs(path);
    QStringList asked;
    Button answer = Button::Cancel;
    // The handler serves the whole program and refers to asked and answer in this function, so the
    // previous one is kept and put back at the end.
    const auto previous = platform::dialogs::setHandler([&](const platform::dialogs::Request& r) {
        asked << r.text;
        return platform::dialogs::Reply(answer);
    });
    platform::wordproc::Application word;
    s.setWordProcessor(&word);
    int minute = 1;
    // Each answer is tried with a backup and with a restore, so six rounds start with the same two
    // documents open.
    for (const Button a : {Button::Cancel, Button::No, Button::Yes}) {
        for (const bool restore : {false, true}) {
            SCOPED_TRACE(testing::Message() << (restore ? "restore, answer " : "backup, answer ") << int(a));
            answer = a;
            asked.clear();
            word.openDocument(other);
            // Inserts at the empty range at the start, which makes the open document differ from
            // its file without saving it.
            word.openDocument(letter)->replaceRange({0, 0}, u"Changed "_qs);
            const QStringList before = dump(kUser), sets = s.ListBackups();
            // A backup needs a minute that has no set yet. A restore uses the first set
            // throughout.
            const bool done =
                restore ? s.Restore(*name).restored : s.Backup(kMoment.addSecs(60 * ++minute)).has_value();
            EXPECT_EQ(asked, QStringList{u"Do you want to save the changes to letter.doc?"_qs});
            EXPECT_EQ(done, a != Button::Cancel);
            // After Cancel both documents must still be open, the unchanged one too: the command
            // may not close part of them and then stop.
            EXPECT_EQ(word.documentCount(), a == Button::Cancel ? 2 : 0);
            // Reads the file from disk, not the open document, so it tells a saved change from a
            // dropped one.
            EXPECT_EQ(platform::wordproc::Document::open(letter)->content().startsWith(u"Changed "_qs),
                      a == Button::Yes);
            if (a == Button::Cancel) {
                EXPECT_EQ(dump(kUser), before);
                // The unchanged list shows that the cancelled backup did not leave a set behind.
                // The documents still open are then closed so that the next round starts with
                // none.
                EXPECT_EQ(s.ListBackups(), sets);
                while (word.documentCount() > 0) word.closeDocument(word.document(1));
            }
            if (a == Button::Yes)  // the saved change is undone for the next round
                platform::wordproc::Document::fromPackage(
                    platform::wordproc::Document::packageWithBody(u"<w:p><w:r><w:t>Dear Sir</w:t></w:r></w:p>"_qs),
                    letter)
                    ->saveAs(letter);
        }
    }
    // Without this, later tests would call a handler that refers to variables that no longer
    // exist.
    platform::dialogs::setHandler(previous);
}

// Makes the parent folders and replaces the whole content, so it serves both to craft a set from
// nothing and to damage a file of an existing one.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A set written now says what it holds: a table file that is missing, empty, cut short or
// not what the manifest lists refuses the whole set, naming the file, and changes nothing.
TEST_P(BackupSessionTest, DamagedSetIsRefusedWholeNamingTheFile) {
    seed(kUser);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    const QString good = folders.backupsRoot + u"/"_qs + *name;
    // The present state now differs from the set, so a restore that went ahead in spite of the
    // damage would change the dump.
    connection().execute(u"Update Contacts set FirstName = 'Changed' where User_Id = %1"_qs.arg(kUser));
    const QStringList before = dump(kUser), docs = snapshot(folders.documents), tpls = snapshot(folders.templates),
                      items = contactItems();
    using Change = std::function<void(const QString&)>;
    // Keeps the first bytes of a file: cut(0) leaves it empty and cut(3) leaves just the 3-byte
    // UTF-8 marker, which alone would be a valid table without rows. Only the manifest can tell
    // that rows are missing.
    auto cut = [](qsizetype keep) {
        return Change([keep](const QString& path) { writeBytes(path, readAll(path).left(keep)); });
    };
    auto edit = [](const char* from, const char* to) {
        return Change([from, to](const QString& path) { writeBytes(path, readAll(path).replace(from, to)); });
    };
    const struct {
        const char* file;  // damaged, and named in the refusal with the cause
        Change damage;
        const char* cause;
    } cases[] = {
        {"7.txt", cut(0), "empty (0 bytes)"},
        {"7.txt", cut(3), "the manifest lists"},  // the marker and no row
        {"6.txt", [](const QString& path) { QFile::remove(path); }, "missing"},
        {"7.txt", [](const QString& path) { writeBytes(path, readAll(path).chopped(9)); }, "(cut short)"},
        {"7.txt",  // cut after its first line
         [](const QString& path) {
             // Keeps everything up to and including the first CR LF. The file then ends like a
             // finished one, so its last bytes alone do not give the loss away.
             const QByteArray b = readAll(path);
             writeBytes(path, b.left(b.indexOf("\r\n") + 2));
         },
         "(cut short)"},
        {"5.txt", [](const QString& path) { writeBytes(path, QByteArray(readAll(path).size(), 'x')); }, "no marker"},
        {"manifest.txt", cut(40), "cut short"},
    };
    int minute = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.cause);
        // Each case damages its own copy of the good set, under a valid name one minute further
        // on: the first copy is 09-12-26-14-06.
        const QString damaged = BackupSession::SetName(kMoment.addSecs(60 * ++minute));
        const QString path = folders.backupsRoot + u"/"_qs + damaged;
        fs::copy(good.toStdString(), path.toStdString(), fs::copy_options::recursive);
        c.damage(path + u"/"_qs + QString::fromLatin1(c.file));
        const RestoreOutcome out = s.Restore(damaged);
        EXPECT_FALSE(out.restored);
        // The full path is asked for and not just the file name, so the message must point to the
        // set that was chosen.
        EXPECT_TRUE(out.refusal.contains(path + u"/"_qs + QString::fromLatin1(c.file)) &&
                    out.refusal.contains(QString::fromUtf8(c.cause)))
            << out.refusal.toStdString();
        EXPECT_EQ(dump(kUser), before);
        EXPECT_EQ(snapshot(folders.documents), docs);
        EXPECT_EQ(snapshot(folders.templates), tpls);
        EXPECT_EQ(contactItems(), items);
    }
    // A manifest that lies about a file's rows names that file.
    const QString lying = BackupSession::SetName(kMoment.addSecs(60 * ++minute));
    fs::copy(good.toStdString(), (folders.backupsRoot + u"/"_qs + lying).toStdString(), fs::copy_options::recursive);
    // Raises the row count for Contacts from 2, O'Neill and Ghost, to 3 and leaves the size in
    // bytes correct, so the refusal must come from counting the rows.
    edit(
        "7.txt\xC2\xBB"
        "Contacts\xC2\xBB"
        "2",
        "7.txt\xC2\xBB"
        "Contacts\xC2\xBB"
        "3")(folders.backupsRoot + u"/"_qs + lying + u"/manifest.txt"_qs);
    const RestoreOutcome out = s.Restore(lying);
    EXPECT_FALSE(out.restored);
    EXPECT_TRUE(out.refusal.endsWith(lying + u"/7.txt: 2 rows, the manifest lists 3"_qs)) << out.refusal.toStdString();
    EXPECT_EQ(dump(kUser), before);
    // Shows that the refusals came from the damage done to the copies and not from a fault in the
    // set they were copied from.
    ASSERT_TRUE(s.Restore(*name).restored) << "the whole set still restores";
}

// Sets of the oldest form (no marker, no manifest): a missing or empty file is a table
// without rows, and every date form such a set may hold is read, month first.
TEST_P(BackupSessionTest, OlderSetsReadEachDateFormAndLogMissingFiles) {
    auto s = session();
    const QString set = folders.backupsRoot + u"/01-02-03-04-05"_qs;
    // Company 40 is what the history rows below refer to. The line holds the Id and then 17
    // fields, the number Companies needs.
    writeBytes(set + u"/6.txt"_qs,
               "40\xbb"
               "40\xbb'Waarborg'\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''\xbb''"
               "\xbb''\xbb''\xbb"
               "0\xbb"
               "3\xbbOnwaar\r\n");
    // An empty file next to the missing ones: in a set without a manifest both count as tables
    // without rows, whereas the test before this refuses an empty file.
    writeBytes(set + u"/2.txt"_qs, {});
    ASSERT_TRUE(s.Restore(u"01-02-03-04-05"_qs).restored);
    for (const char* table : {"Mailing_Definition", "Contacts", "DocumentHistory"})
        EXPECT_TRUE(reporter.lines.contains(u"   "_qs + QString::fromLatin1(table) + u", nothing to restore .."_qs))
            << table << "\n"
            << reporter.lines.join(u'\n').toStdString();

    // The month comes first unless that is impossible: 9-12 is September 12, but 25-12 can only be
    // December 25. 13/25 fits neither way and is refused. From a combined value only the part the
    // column needs is used, so 12/30/1899 14:05:07 gives 14:05:07 and a date alone gives midnight.
    // Dots, hour 25 and a blank before the closing # are refused.
    const struct {
        const char* date;
        const char* time;
        QDate wantDate;  // invalid: the set is refused
        QTime wantTime;
    } forms[] = {
        {"#12/9/2026#", "#14:05:00#", QDate(2026, 12, 9), QTime(14, 5)},
        {"#12/9/2026 14:05:00#", "#12/30/1899 14:05:07#", QDate(2026, 12, 9), QTime(14, 5, 7)},
        {"#9-12-2026#", "#2:05:09 PM#", QDate(2026, 9, 12), QTime(14, 5, 9)},  // month first
        {"#25-12-2026#", "#14:05#", QDate(2026, 12, 25), QTime(14, 5)},        // day first: no month 25
        {"#2026-12-09 14:05:00#", "#30-12-1899#", QDate(2026, 12, 9), QTime(0, 0)},
        {"#2026-12-09#", "#12:00:00 AM#", QDate(2026, 12, 9), QTime(0, 0)},
        {"#13/25/2026#", "#14:05:00#", {}, {}},
        {"#9.12.2026#", "#14:05:00#", {}, {}},
        {"#12/9/2026#", "#25:00:00#", {}, {}},
        {"#12/9/2026 #", "#14:05:00#", {}, {}},
    };
    for (const auto& f : forms) {
        SCOPED_TRACE(testing::Message() << f.date << " " << f.time);
        // Each round overwrites only this file; the company line stays, so the reference to
        // company 40 can be resolved every time.
        writeBytes(set + u"/8.txt"_qs, QByteArray("5\xbb"
                                                  "5\xbb") +
                                           f.date + "\xbb" + f.time +
                                           "\xbb'C:\\Docs\\7\\40\\5.Doc'\xbb'Brief'\xbb"
                                           "0\xbb"
                                           "40\xbb"
                                           "0\xbb"
                                           "7\xbbOnwaar\r\n");
        const RestoreOutcome out = s.Restore(u"01-02-03-04-05"_qs);
        EXPECT_EQ(out.restored, f.wantDate.isValid()) << out.refusal.toStdString();
        if (!out.restored) {
            // The recorder says yes to every question here, and still the set is refused: a field
            // that does not fit its column stops the restore, whereas a wrong number of fields
            // only leads to a question.
            EXPECT_TRUE(out.refusal.contains(u"8.txt, line 1: "_qs)) << out.refusal.toStdString();
            continue;
        }
        auto rs = connection().execute(u"Select * from DocumentHistory where User_Id = %1"_qs.arg(kUser));
        ASSERT_FALSE(rs.eof());
        EXPECT_EQ(rs[u"DateCreated"_qs].value().toDate(), f.wantDate);
        EXPECT_EQ(rs[u"TimeCreated"_qs].value().toTime(), f.wantTime);
        // The company gets a new id in each round, and the history row must follow the map of that
        // same restore.
        EXPECT_EQ(rs[u"Company_Id"_qs].toInt(), out.idMaps.at(u"Companies"_qs).at(40));
    }
}

TEST_P(BackupSessionTest, DeletingTakesASetNameNeverAPath) {
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    writeBytes(tmp.filePath(u"victim/keep.txt"_qs), "keep");
    // Lies inside the backups folder but does not have the name of a set, so neither DeleteBackup
    // nor ListBackups may take it for one.
    writeBytes(folders.backupsRoot + u"/notaset/keep.txt"_qs, "keep");
    // Covers a way up, an absolute path, a way up through an existing set, an ordinary folder, a
    // well-formed name without a set, a trailing slash and the folder itself.
    for (const QString& bad : {u"../victim"_qs, tmp.filePath(u"victim"_qs), *name + u"/../../victim"_qs, u"notaset"_qs,
                               u"31-12-26-23-59"_qs, *name + u"/"_qs, u"."_qs}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(s.DeleteBackup(bad));
        EXPECT_EQ(readAll(tmp.filePath(u"victim/keep.txt"_qs)), "keep");
        EXPECT_EQ(readAll(folders.backupsRoot + u"/notaset/keep.txt"_qs), "keep");
        EXPECT_EQ(s.ListBackups(), QStringList{*name});
    }
    // A restore puts the contact items it replaces aside beside the set's copies; deleting
    // the set takes both.
    ASSERT_TRUE(s.Restore(*name).restored);
    // This folder is fetched before the deletion and used again after it, so the same place is
    // examined both times.
    const auto backups = mail->defaultFolder(platform::mailclient::FolderDrafts).folder(u"BackupsOfContacts"_qs);
    ASSERT_TRUE(backups && backups->folder(*name + u"-replaced"_qs));
    EXPECT_TRUE(s.DeleteBackup(*name));
    EXPECT_FALSE(backups->folder(*name));
    EXPECT_FALSE(backups->folder(*name + u"-replaced"_qs));
}

// Files directly in the documents folder, and folders that are no company's, are the
// user's: a backup and a restore leave them as they are. A backup moves nothing of a
// company folder but empty ones out of the way, and deletes no file.
TEST_P(BackupSessionTest, TheUsersDocumentsSurviveBackupAndRestore) {
    seed(kUser);
    // The deleted company has a row but no filed document, so its folder is one that the backup
    // looks at without finding anything of its own there.
    const QString gone = QString::number(
        connection().execute(u"Select Company_Id from Companies where Bedrijfsnaam = 'Gone BV'"_qs).field(0).toInt());
    // Loose files, a folder that is no number, and an Unused folder that already has content: a
    // backup puts its own things into Unused and must keep what lies there.
    const QMap<QString, QByteArray> own = {
        {u"Mailing.doc"_qs, QByteArray("mailing \x00\xff", 10)},
        {u"MERGEDOCUMENT1.DOC"_qs, "letter one"},
        {u"MERGEDOCUMENT2.DOC"_qs, "letter two"},
        {u"Mine/notes.txt"_qs, "notes"},
        {u"Unused/old.doc"_qs, "kept aside earlier"},
    };
    for (auto it = own.begin(); it != own.end(); ++it) writeBytes(folders.documents + u"/"_qs + it.key(), it.value());
    // A company with a row but no documents, whose folder holds a folder of the user's.
    writeBytes(folders.documents + u"/"_qs + gone + u"/Scans/scan.pdf"_qs, "scan");
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    for (auto it = own.begin(); it != own.end(); ++it)
        EXPECT_EQ(readAll(folders.documents + u"/"_qs + it.key()), it.value())
            << "after the backup: " << it.key().toStdString();
    // The scan may have been moved with its folder, so it is looked for by name anywhere below the
    // documents folder. Exactly one hit means neither lost nor doubled.
    QStringList scans;
    for (const QString& f : snapshot(folders.documents))
        if (f.contains(u"scan.pdf="_qs)) scans << f;
    ASSERT_EQ(scans.size(), 1) << snapshot(folders.documents).join(u'\n').toStdString();
    EXPECT_TRUE(scans[0].endsWith(u"="_qs + QString::fromLatin1(QByteArray("scan").toHex())));

    const RestoreOutcome out = s.Restore(*name);
    ASSERT_TRUE(out.restored) << out.refusal.toStdString();
    for (auto it = own.begin(); it != own.end(); ++it)
        EXPECT_EQ(readAll(folders.documents + u"/"_qs + it.key()), it.value())
            << "after the restore: " << it.key().toStdString();
    // These folders stand beside the documents folder while a restore swaps it. One left behind
    // could be taken for an interrupted restore at the next start.
    for (const char* suffix : {".restore-new", ".restore-old", ".restore-done"})
        EXPECT_FALSE(QFileInfo::exists(folders.documents + QString::fromLatin1(suffix))) << suffix;
}

// The log of a restore: what it replaces, each table it empties, and the mail-client
// entries that are no contact put back.
TEST_P(BackupSessionTest, RestoreLogNamesWhatItReplaces) {
    seed(kUser);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    const auto copies =
        mail->defaultFolder(platform::mailclient::FolderDrafts).folder(u"BackupsOfContacts"_qs)->folder(*name);
    // A vCard of kind group is a distribution list and not a contact. It is placed among the set's
    // copies after the backup, so the restore has to deal with an entry that no contact row
    // matches.
    writeBytes(copies->path() + u"/list.vcf"_qs,
               "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:1\r\nEND:VCARD\r\n");
    // Drops the lines of the backup, so that what is found below was logged by the restore.
    reporter.lines.clear();
    ASSERT_TRUE(s.Restore(*name).restored);
    const QStringList& l = reporter.lines;
    const qsizetype at = l.indexOf(u"Documents: ## Originals deleted:"_qs);
    ASSERT_GE(at, 0) << l.join(u'\n').toStdString();
    // Eleven lines in a row are compared, so an extra line, a missing table or another order fails
    // as well.
    EXPECT_EQ(l.mid(at, 11), (QStringList{u"Documents: ## Originals deleted:"_qs, u"  1\t1 Companies"_qs,
                                          u"  2\tTemplates"_qs, u" Tables: Deleting original information for:"_qs,
                                          u"   RelationContactsAndMailing"_qs, u"   RelationContactsAndCompanies"_qs,
                                          u"   Template_Definition"_qs, u"   Mailing_Definition"_qs,
                                          u"   DocumentHistory"_qs, u"   Companies"_qs, u"   Contacts"_qs}));
    EXPECT_TRUE(l.contains(u"  1\t Items other then Contacts"_qs)) << l.join(u'\n').toStdString();
    // The list has neither a first name nor a User1, so contactItems shows it as a bare "@".
    EXPECT_TRUE(contactItems().contains(u"@"_qs)) << "the list is back among the contacts";
}

// After a restore the filed letters' own ids (contact, company, template) are the ones
// their history rows now hold, as python-docx reads them.
TEST_P(BackupSessionTest, FiledLettersFollowTheirRenumberedRows) {
    seed(kUser);
    // The seed makes one history row for this user; the letter borrows its contact, company and
    // template, so its references point to rows that are in the set.
    auto row = connection().execute(u"Select * from DocumentHistory where User_Id = %1"_qs.arg(kUser));
    const qint32 contact = row[u"Contact_Id"_qs].toInt(), company = row[u"Company_Id"_qs].toInt(),
                 tpl = row[u"Template_Id"_qs].toInt();
    const qint32 doc = add("DocumentHistory", {{u"Description"_qs, Value::ofText(u"Letter"_qs)},
                                               {u"Contact_Id"_qs, Value::ofInteger(contact)},
                                               {u"Company_Id"_qs, Value::ofInteger(company)},
                                               {u"Template_Id"_qs, Value::ofInteger(tpl)},
                                               {u"User_Id"_qs, Value::ofInteger(kUser)},
                                               {u"Company_Doc"_qs, Value::ofBoolean(false)}});
    const QString path = folders.documents + u"/%1/%2.Doc"_qs.arg(company).arg(doc);
    // The path can be stored only now, because the file is named after the id that the insert
    // returned.
    connection().execute(u"Update DocumentHistory set Location = '%1' where Id = %2"_qs.arg(path).arg(doc));
    auto letter = platform::wordproc::Document::fromPackage(
        platform::wordproc::Document::packageWithBody(u"<w:p><w:r><w:t>Dear Sir</w:t></w:r></w:p>"_qs), path);
    using platform::wordproc::PropertyType;
    // The three ids are written with their old values. A restore that copied the file unchanged
    // would leave them behind, and they would no longer match the row.
    letter->setCustomProperty({u"Db Contact_Id"_qs, PropertyType::Number, QVariant(contact), false});
    letter->setCustomProperty({u"Db Company_Id"_qs, PropertyType::Number, QVariant(company), false});
    letter->setCustomProperty({u"TemplateNumber"_qs, PropertyType::Number, QVariant(tpl), false});
    // This property is no id and must come through the rewriting untouched.
    letter->setCustomProperty({u"Db Filed"_qs, PropertyType::String, u"Yes"_qs, false});
    letter->saveAs(path);
    auto s = session();
    const auto name = s.Backup(kMoment);
    ASSERT_TRUE(name);
    const RestoreOutcome out = s.Restore(*name);
    ASSERT_TRUE(out.restored) << out.refusal.toStdString();
    auto rs = connection().execute(u"Select * from DocumentHistory where Description = 'Letter'"_qs);
    ASSERT_FALSE(rs.eof());
    // Makes sure that the company was really renumbered; with an unchanged id the comparisons
    // below would pass even if the letter had not been rewritten.
    EXPECT_NE(rs[u"Company_Id"_qs].toInt(), company);
    const auto reading = platform::wordproc::testing::readWithPythonDocx(rs[u"Location"_qs].toString());
    ASSERT_TRUE(reading.error.isEmpty()) << reading.error.toStdString();
    EXPECT_EQ(reading.paragraphs, QStringList{u"Dear Sir"_qs});
    // Compared with the restored row and not with a fixed number, since the new ids depend on the
    // database.
    EXPECT_EQ(reading.properties.value(u"Db Contact_Id"_qs), rs[u"Contact_Id"_qs].toString());
    EXPECT_EQ(reading.properties.value(u"Db Company_Id"_qs), rs[u"Company_Id"_qs].toString());
    EXPECT_EQ(reading.properties.value(u"TemplateNumber"_qs), rs[u"Template_Id"_qs].toString());
    EXPECT_EQ(reading.properties.value(u"Db Filed"_qs), u"Yes"_qs);
}

// A restore swaps a folder through two renames and marks the old one done after its
// commit. Whatever moment it was stopped at, the next start or restore brings back a
// whole folder and loses none of the user's files.
TEST_P(BackupSessionTest, AnInterruptedRestoreIsRolledBackOrFinished) {
    seed(kUser);
    writeBytes(folders.documents + u"/Mailing.doc"_qs, "mailing");
    // The swap works with three siblings of the documents folder: the staged new folder, the old
    // one set aside, and the old one renamed once the restore is committed.
    const QString docs = folders.documents, aside = docs + u".restore-old"_qs, staged = docs + u".restore-new"_qs,
                  done = docs + u".restore-done"_qs;
    const QStringList before = snapshot(docs), templates = snapshot(folders.templates);
    auto move = [](const QString& from, const QString& to) {
        ASSERT_TRUE(QDir().rename(from, to)) << from.toStdString();
    };
    // The staged folder holds a document that the old one lacks, so the result tells which of the
    // two folders won.
    auto stage = [&](const QString& folder) { writeBytes(folder + u"/99/1.Doc"_qs, "restored"); };
    // After a commit the result is the staged document together with the user's own file, which
    // the restore carries over; the seeded document of the old folder is gone.
    const QStringList restored = {u"99/1.Doc="_qs + QString::fromLatin1(QByteArray("restored").toHex()),
                                  u"Mailing.doc="_qs + QString::fromLatin1(QByteArray("mailing").toHex())};
    // Each case rebuilds by hand what lies on disk at one moment of the swap. Only the last has
    // the folder marked done, and only there does the new folder stay; in the others the old one
    // must return in full.
    const struct {
        const char* moment;
        std::function<void()> stop;
        QStringList want;
    } cases[] = {
        {"staged", [&] { stage(staged); }, before},
        {"between the two renames",
         [&] {
             // At this moment there is no documents folder at all: the whole content lies in the
             // one set aside and has to be renamed back.
             stage(staged);
             move(docs, aside);
         },
         before},
        {"swapped, the user's file not yet moved",
         [&] {
             // The new folder is already in place but not committed, so it has to give way to the
             // old one.
             stage(staged);
             move(docs, aside);
             move(staged, docs);
         },
         before},
        {"swapped and the user's file moved, not committed",
         [&] {
             // The user's file now exists only in the new folder. Rolling back by just deleting
             // that folder would lose it, so it has to be taken back first.
             stage(staged);
             move(docs, aside);
             move(staged, docs);
             move(aside + u"/Mailing.doc"_qs, docs + u"/Mailing.doc"_qs);
         },
         before},
        {"committed",
         [&] {
             // Differs from the case before by one rename, aside to done, and that alone turns the
             // wanted result from the old folder into the new one.
             stage(staged);
             move(docs, aside);
             move(staged, docs);
             move(aside + u"/Mailing.doc"_qs, docs + u"/Mailing.doc"_qs);
             move(aside, done);
         },
         restored},
    };
    const std::string copy = tmp.filePath(u"copy"_qs).toStdString();
    // The cases take the documents folder apart, so a full copy is kept outside it and the swap
    // names.
    fs::copy(docs.toStdString(), copy, fs::copy_options::recursive);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moment);
        // Clears what the previous case may have left, so that each starts from the same tree and
        // none of the three swap folders.
        for (const QString& folder : {docs, aside, staged, done}) QDir(folder).removeRecursively();
        fs::copy(copy, docs.toStdString(), fs::copy_options::recursive);
        c.stop();
        // Called without a session or a database, as at a start of the program: the folders on
        // disk alone must tell what to do.
        BackupSession::FinishInterruptedRestore(folders, files);
        EXPECT_EQ(snapshot(docs), c.want);
        // Whichever way it ended, none of the swap folders may remain, or the next start would
        // find an interrupted restore again.
        for (const QString& left : {aside, staged, done}) EXPECT_FALSE(QFileInfo::exists(left)) << left.toStdString();
        // The templates folder had no swap under way and must not be touched while the other is
        // put right.
        EXPECT_EQ(snapshot(folders.templates), templates);
    }
}

// Runs each TEST_P above once per backend and takes the backend's name into the test's name, so a
// failure shows which database it came from.
INSTANTIATE_TEST_SUITE_P(Backends, BackupSessionTest, TARN_ALL_BACKENDS, platform::ado::testing::backendName);

}  // namespace
