/*
 * Drives the contact side of the mail client against real folders on disk. Each test starts from a
 * root of its own, works through Namespace, Folder and ContactItem, and checks what the objects
 * answer and, in many cases, what stands in the files. Several tests write, rename or delete card
 * files directly, as another program would, and expect the next look-up to follow. Such files are
 * placed after logon, since writeFile makes no folders.
 */
#include "platform/mailclient/mailclient.h"

#include "platform/testsupport/test_env.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

using namespace platform::mailclient;

namespace {

// A path with a random name that is not created here, so the tests share no files and logon meets
// a root that does not exist yet.
QString freshRoot() {
    return testsupport::scratchDir() + "/mail-" + QUuid::createUuid().toString(QUuid::Id128);
}

// ASSERT_TRUE leaves only this helper, not the calling test. The file is closed on return, so a
// look-up that follows sees the full new content.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The values carry the characters that vCard escapes and some outside ASCII. FullName has "Berg,
// Sr." where LastName has "Berg; Sr.", so a full name put together from the parts would be
// noticed.
const std::pair<ContactField, QString> kAllFields[] = {
    {ContactField::FirstName, "Jan"},
    {ContactField::MiddleName, "van der"},
    {ContactField::LastName, "Berg; Sr."},
    {ContactField::FullName, "Jan van der Berg, Sr."},
    {ContactField::JobTitle, "Buyer\\Seller"},
    {ContactField::Department, "Sales"},
    {ContactField::HomeTelephoneNumber, "+31 20 555 0101"},
    {ContactField::MobileTelephoneNumber, "+31 6 5555 0102"},
    {ContactField::HomeFaxNumber, "+31 20 555 0103"},
    {ContactField::Email1Address, "jan@example.nl"},
    {ContactField::User1, "42"},
    {ContactField::User2, "Deleted"},
    {ContactField::User3, QString::fromUtf8("T.a.v. de heer Müller\nafdeling inkoop")},
    {ContactField::User4, "Geachte heer O'Brien,"},
    {ContactField::CompanyName, "Berg & Zn; Holding"},
};

}  // namespace

TEST(MailClient, DefaultFoldersByNumber) {
    auto app = Application::create(freshRoot());
    EXPECT_THROW(app->getNamespace("IMAP"), MailClientError);
    auto ns = app->getNamespace("MAPI");
    EXPECT_EQ(app->getNamespace("mapi"), ns);
    EXPECT_EQ(ns->defaultFolder(FolderOutbox).name(), "Outbox");
    EXPECT_EQ(ns->defaultFolder(FolderContacts).name(), "Contacts");
    EXPECT_EQ(ns->defaultFolder(FolderDrafts).name(), "Drafts");
    EXPECT_EQ(ns->defaultFolder(FolderContacts).defaultItemType(), FolderContacts);
    EXPECT_THROW(ns->defaultFolder(6), MailClientError);
    EXPECT_THROW(ns->defaultFolder(FolderOutbox).items(), MailClientError);
}

TEST(MailClient, EveryFieldSurvivesSaveAndAFreshRead) {
    const QString root = freshRoot();
    {
        // This namespace and its item go out of scope before the second logon, so the values
        // compared below cannot come from these objects.
        auto ns = Namespace::logon(root);
        ContactItem item = ns->defaultFolder(FolderContacts).add();
        for (const auto& [field, value] : kAllFields) item.set(field, value);
        item.save();
        EXPECT_TRUE(item.entryId().endsWith(".vcf"));
        EXPECT_TRUE(QFile::exists(root + "/Contacts/" + item.entryId()));
    }
    auto ns = Namespace::logon(root);
    std::vector<ContactItem> items = ns->defaultFolder(FolderContacts).items();
    ASSERT_EQ(items.size(), 1u);
    for (const auto& [field, value] : kAllFields) EXPECT_EQ(items[0].get(field), value) << int(field);
    EXPECT_EQ(items[0].itemClass(), ClassContact);
    // Standard properties where vCard has them.
    const QByteArray file = readFile(root + "/Contacts/" + items[0].entryId());
    // The semicolon inside "Berg; Sr." is written as \;, so the bare ones separate last, first and
    // middle name, with two empty parts after them. ORG joins CompanyName and Department in the
    // same way. UID is checked for its presence alone.
    for (const char* line : {"N:Berg\\; Sr.;Jan;van der;;", "FN:Jan van der Berg\\, Sr.", "TITLE:Buyer\\\\Seller",
                             "ORG:Berg & Zn\\; Holding;Sales", "TEL;TYPE=CELL:+31 6 5555 0102",
                             "EMAIL;TYPE=INTERNET:jan@example.nl", "X-CARDORA-USER1:42", "UID:"})
        EXPECT_TRUE(file.contains(line)) << line;
    // No temporary files are left behind.
    EXPECT_EQ(QDir(root + "/Contacts").entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(MailClient, CardsOfOtherProgramsAreReadAndKeepWhatIsNotMapped) {
    struct Case {
        const char* name;
        QByteArray card;
        QString first, last, full, home, mobile, fax, email, department, title;
    };
    // In the first card the home phone and the fax both carry HOME, so FAX must decide between
    // them, and the WORK number is neither. In the second, tel: is not part of the number, a plain
    // TYPE=fax counts as the home fax, and the folded FN loses one of its two blanks.
    const Case cases[] = {
        {"v3 with grouped and upper-case types",
         "BEGIN:VCARD\r\nVERSION:3.0\r\nPRODID:-//Other//EN\r\nN:Smith;Anna;;Dr.;\r\nFN:Dr. Anna Smith\r\n"
         "ORG:Acme Inc.;Research\r\nTITLE:Chemist\r\nTEL;TYPE=WORK,VOICE:+1 555 0100\r\n"
         "TEL;TYPE=HOME,VOICE:+1 555 0101\r\nTEL;TYPE=CELL:+1 555 0102\r\nTEL;TYPE=HOME,FAX:+1 555 0103\r\n"
         "item1.EMAIL;TYPE=INTERNET,pref:anna@acme.test\r\nitem1.X-ABLabel:Lab\r\n"
         "ADR;TYPE=HOME:;;1 Main St;Springfield;;12345;USA\r\nX-SOCIALPROFILE;type=x:anna\r\n"
         "NOTE:Met at the fair\\, 2019\r\nEND:VCARD\r\n",
         "Anna", "Smith", "Dr. Anna Smith", "+1 555 0101", "+1 555 0102", "+1 555 0103", "anna@acme.test", "Research",
         "Chemist"},
        {"v4 with tel URIs and lower-case types, LF line ends, folded name",
         "BEGIN:VCARD\nVERSION:4.0\nUID:urn:uuid:4fbe8971-0bc3-424c-9c26-36c3e1eff6b1\nFN:Bj\xc3\xb6rn\n  Berg\n"
         "N:Berg;Bj\xc3\xb6rn;;;\nTEL;VALUE=uri;TYPE=\"voice,home\":tel:+46-8-555-0101\n"
         "TEL;VALUE=uri;TYPE=cell:tel:+46-70-555-0102\nTEL;TYPE=fax:+46-8-555-0103\nEMAIL:bjorn@example.se\n"
         "GENDER:M\nANNIVERSARY:20090808T1430-0500\nEND:VCARD\n",
         QString::fromUtf8("Bj\xc3\xb6rn"), "Berg", QString::fromUtf8("Bj\xc3\xb6rn Berg"), "+46-8-555-0101",
         "+46-70-555-0102", "+46-8-555-0103", "bjorn@example.se", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString root = freshRoot();
        auto ns = Namespace::logon(root);
        writeFile(root + "/Contacts/other.vcf", c.card);
        Folder contacts = ns->defaultFolder(FolderContacts);
        std::vector<ContactItem> items = contacts.items();
        ASSERT_EQ(items.size(), 1u);
        ContactItem& item = items[0];
        EXPECT_EQ(item.firstName(), c.first);
        EXPECT_EQ(item.lastName(), c.last);
        EXPECT_EQ(item.fullName(), c.full);
        EXPECT_EQ(item.homeTelephoneNumber(), c.home);
        EXPECT_EQ(item.mobileTelephoneNumber(), c.mobile);
        EXPECT_EQ(item.homeFaxNumber(), c.fax);
        EXPECT_EQ(item.email1Address(), c.email);
        EXPECT_EQ(item.department(), c.department);
        EXPECT_EQ(item.jobTitle(), c.title);

        // Link it and change two fields: every other line stays as it was.
        item.set(ContactField::User1, "7");
        item.set(ContactField::MobileTelephoneNumber, "+0 000");
        item.set(ContactField::Department, "Lab");
        item.save();
        EXPECT_EQ(item.entryId(), "other.vcf");
        const QByteArray written = readFile(root + "/Contacts/other.vcf");
        QByteArray original = c.card;
        // Line ends are brought to LF so that one split serves both cards; the saved file must
        // hold the lines with CRLF.
        original.replace("\r\n", "\n");
        for (const QByteArray& line : original.split('\n')) {
            if (line.isEmpty() || line.contains("555-0102") || line.contains("555 0102") || line.startsWith("ORG:"))
                continue;
            EXPECT_TRUE(written.contains(line + "\r\n")) << line.toStdString();
        }
        std::optional<ContactItem> found = contacts.findByUser1("7");
        ASSERT_TRUE(found);
        EXPECT_EQ(found->mobileTelephoneNumber(), "+0 000");
        EXPECT_EQ(found->department(), "Lab");
        EXPECT_EQ(found->homeTelephoneNumber(), c.home);
        EXPECT_EQ(found->fullName(), c.full);
    }
}

TEST(MailClient, FindByFilterAndByUser1) {
    auto ns = Namespace::logon(freshRoot());
    Folder contacts = ns->defaultFolder(FolderContacts);
    for (int i = 1; i <= 5; ++i) {
        ContactItem item = contacts.add();
        // User1 runs 10, 20, 30, 40, 50, so the filter value '3' is the start of a stored value
        // but equals none.
        item.set(ContactField::User1, QString::number(i * 10));
        item.set(ContactField::FullName, i == 3 ? "Pat O'Neil" : "Person " + QString::number(i));
        item.save();
    }
    struct Case {
        QString filter;
        QString fullName;  // empty: no item
    };
    // A filter matches the whole value without regard to case. Inside single quotes a doubled
    // quote stands for one, so 'pat o''neil' finds "Pat O'Neil"; double quotes work as delimiters
    // too. An empty value finds nothing.
    const Case cases[] = {
        {"[User1] = '30'", "Pat O'Neil"},
        {"[User1]='50'", "Person 5"},
        {"[User1] = '3'", ""},
        {"[User1] = ''", ""},
        {"[FullName] = 'pat o''neil'", "Pat O'Neil"},
        {"[FullName] = \"Person 2\"", "Person 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        std::optional<ContactItem> found = contacts.find(c.filter);
        ASSERT_EQ(found.has_value(), !c.fullName.isEmpty());
        if (found) {
            EXPECT_EQ(found->fullName(), c.fullName);
        }
    }
    // No brackets, an unknown field and an unquoted value: a malformed filter throws, so a caller
    // can tell it from a search without a match.
    for (const char* bad : {"User1 = '1'", "[Nonsense] = '1'", "[User1] = 1"})
        EXPECT_THROW(contacts.find(bad), MailClientError);
}

TEST(MailClient, TheIndexFollowsChangesMadeByOtherPrograms) {
    const QString root = freshRoot();
    auto ns = Namespace::logon(root);
    Folder contacts = ns->defaultFolder(FolderContacts);
    ContactItem mine = contacts.add();
    mine.set(ContactField::User1, "1");
    mine.save();
    // Both look-ups come before the outside changes, so that an index built here would be out of
    // date if it did not follow the folder.
    ASSERT_TRUE(contacts.findByUser1("1"));
    ASSERT_FALSE(contacts.findByUser1("2"));

    const QString dir = root + "/Contacts/";
    // Added, rewritten in place, renamed over, and removed behind the folder's back.
    writeFile(dir + "b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nX-CARDORA-USER1:2\r\nEND:VCARD\r\n");
    EXPECT_TRUE(contacts.findByUser1("2"));
    // The new text is exactly as long as the old one (2 becomes 3), so the file's size does not
    // give the change away.
    writeFile(dir + "b.vcf", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:B\r\nX-CARDORA-USER1:3\r\nEND:VCARD\r\n");
    EXPECT_FALSE(contacts.findByUser1("2"));
    EXPECT_TRUE(contacts.findByUser1("3"));
    writeFile(dir + "c.tmp", "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:C\r\nX-CARDORA-USER1:4\r\nEND:VCARD\r\n");
    EXPECT_FALSE(contacts.findByUser1("4"));  // not a card file
    // QFile::rename does not replace an existing file, so the second branch removes the target
    // first. The entry id stays, but the card behind it now has User1 4.
    ASSERT_TRUE(QFile::rename(dir + "c.tmp", dir + mine.entryId()) ||
                (QFile::remove(dir + mine.entryId()) && QFile::rename(dir + "c.tmp", dir + mine.entryId())));
    EXPECT_FALSE(contacts.findByUser1("1"));
    EXPECT_TRUE(contacts.findByUser1("4"));
    ASSERT_TRUE(QFile::remove(dir + "b.vcf"));
    EXPECT_FALSE(contacts.findByUser1("3"));
    EXPECT_EQ(contacts.count(), 1);
}

TEST(MailClient, CardsSharingAUser1AreFoundFirstByFileName) {
    const QString root = freshRoot();
    auto ns = Namespace::logon(root);
    Folder contacts = ns->defaultFolder(FolderContacts);
    const QString dir = root + "/Contacts/";
    const auto card = [](const char* name, const char* user1) {
        return QByteArray("BEGIN:VCARD\r\nVERSION:3.0\r\nFN:") + name + "\r\nX-CARDORA-USER1:" + user1 +
               "\r\nEND:VCARD\r\n";
    };
    // z.vcf is written before m.vcf, so answering in order of creation would give Zed; by file
    // name m comes first. aB, Ab and AB count as the same key.
    writeFile(dir + "z.vcf", card("Zed", "aB"));
    writeFile(dir + "m.vcf", card("Em", "Ab"));
    ASSERT_TRUE(contacts.findByUser1("AB"));
    EXPECT_EQ(contacts.findByUser1("AB")->fullName(), "Em");
    // Each change of a card is what the next look-up answers.
    writeFile(dir + "m.vcf", card("Em again", "ab"));
    EXPECT_EQ(contacts.findByUser1("ab")->fullName(), "Em again");
    writeFile(dir + "a.vcf", card("Ay", "AB"));
    EXPECT_EQ(contacts.findByUser1("ab")->fullName(), "Ay");
    ASSERT_TRUE(QFile::remove(dir + "a.vcf"));
    ASSERT_TRUE(QFile::remove(dir + "m.vcf"));
    // z.vcf has not been touched since the start, so the look-up must still know it as a holder of
    // the key once the files before it are gone.
    EXPECT_EQ(contacts.findByUser1("ab")->fullName(), "Zed");
    writeFile(dir + "z.vcf", card("Zed", "other"));
    EXPECT_FALSE(contacts.findByUser1("ab"));
    EXPECT_EQ(contacts.findByUser1("OTHER")->fullName(), "Zed");
}

TEST(MailClient, DamagedCardsAreNotItemsAndAreLeftAlone) {
    const QString root = freshRoot();
    auto ns = Namespace::logon(root);
    // The END:VCARD line is lacking, so the card does not parse, and the User1 of 9 that stands in
    // it must not be found.
    const QByteArray damaged = "BEGIN:VCARD\r\nVERSION:3.0\r\nFN:Half a card\r\nX-CARDORA-USER1:9\r\n";
    writeFile(root + "/Contacts/damaged.vcf", damaged);
    writeFile(root + "/Contacts/list.vcf",
              "BEGIN:VCARD\r\nVERSION:4.0\r\nKIND:group\r\nFN:Team\r\nMEMBER:urn:uuid:1\r\nEND:VCARD\r\n");
    // A name without .vcf is neither an item nor damaged, so it is absent from both lists.
    writeFile(root + "/Contacts/displayname", "My contacts");
    Folder contacts = ns->defaultFolder(FolderContacts);
    std::vector<ContactItem> items = contacts.items();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].itemClass(), ClassDistributionList);
    EXPECT_FALSE(contacts.findByUser1("9"));
    EXPECT_EQ(contacts.damagedFiles(), QStringList{"damaged.vcf"});
    ContactItem added = contacts.add();
    added.set(ContactField::User1, "9");
    added.save();
    EXPECT_EQ(readFile(root + "/Contacts/damaged.vcf"), damaged);
    EXPECT_EQ(contacts.findByUser1("9")->entryId(), added.entryId());
}

TEST(MailClient, AFailedSaveThrowsAndKeepsTheStoredCard) {
    const QString root = freshRoot();
    auto ns = Namespace::logon(root);
    Folder contacts = ns->defaultFolder(FolderContacts);
    ContactItem item = contacts.add();
    item.set(ContactField::FullName, "Kept");
    item.save();
    const QString path = root + "/Contacts/" + item.entryId();
    const QByteArray before = readFile(path);
    // The folder cannot take a new file (its place is taken by a folder of that name).
    ASSERT_TRUE(QFile::rename(path, path + ".aside"));
    ASSERT_TRUE(QDir().mkdir(path));
    item.set(ContactField::FullName, "Lost?");
    EXPECT_THROW(item.save(), MailClientError);
    // rmdir removes an empty directory only, so this also shows that the failed save left nothing
    // inside it.
    ASSERT_TRUE(QDir().rmdir(path));
    ASSERT_TRUE(QFile::rename(path + ".aside", path));
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(contacts.items().at(0).fullName(), "Kept");
}

TEST(MailClient, FoldersAreListedAddedAndRemoved) {
    const QString root = freshRoot();
    auto ns = Namespace::logon(root);
    Folder drafts = ns->defaultFolder(FolderDrafts);
    EXPECT_TRUE(drafts.folderNames().isEmpty());
    Folder backups = drafts.addFolder("BackupsOfContacts", FolderContacts);
    // No type is given here; the new folder takes that of its parent, as the next line expects.
    Folder set1 = backups.addFolder("Set 1");
    EXPECT_EQ(set1.defaultItemType(), FolderContacts);
    EXPECT_EQ(drafts.folderNames(), QStringList{"BackupsOfContacts"});
    EXPECT_EQ(backups.folderNames(), QStringList{"Set 1"});
    // Asked through new Folder objects, so the type has to be known beyond the object that
    // addFolder returned.
    EXPECT_EQ(ns->defaultFolder(FolderDrafts).folder("BackupsOfContacts")->defaultItemType(), FolderContacts);
    EXPECT_FALSE(drafts.folder("Missing"));

    // Items copied and moved between contacts folders.
    Folder contacts = ns->defaultFolder(FolderContacts);
    ContactItem item = contacts.add();
    item.set(ContactField::User1, "5");
    item.save();
    // copy stores the new card at once, under an id of its own: the count is 2 without a save.
    ContactItem copy = item.copy();
    EXPECT_NE(copy.entryId(), item.entryId());
    EXPECT_EQ(contacts.count(), 2);
    copy.move(set1);
    EXPECT_EQ(contacts.count(), 1);
    EXPECT_EQ(set1.findByUser1("5")->user1(), "5");

    // The folder still holds the moved card and goes together with it; a second removal finds
    // nothing and gives false instead of throwing.
    EXPECT_TRUE(backups.removeFolder("Set 1"));
    EXPECT_FALSE(backups.removeFolder("Set 1"));
    EXPECT_FALSE(QFileInfo::exists(root + "/Drafts/BackupsOfContacts/Set 1"));
    // Refused are an empty name, one that leads out of the folder, one with a separator and one
    // that starts with a dot.
    for (const char* bad : {"", "..", "a/b", ".hidden"}) EXPECT_THROW(drafts.addFolder(bad), MailClientError) << bad;
    EXPECT_EQ(contacts.findByUser1("5")->entryId(), item.entryId());
}
