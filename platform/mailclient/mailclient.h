#pragma once
// Mail-client stand-in: the namespace with its default folders by number (4 Outbox,
// 10 Contacts, 16 Drafts), sub-folders that can be listed, added and removed, and the
// contact items of a contacts folder.
//
// On disk the mail client is one folder (see Namespace::defaultRoot) holding a folder per
// mail folder; the Outbox is a Maildir that senders drain (mail_item.h). A contacts folder is a vdir: one vCard file
// per contact ("<uid>.vcf"), the layout that contact tools on Linux read and sync. Files are written atomically
// (temporary file, then rename). Cards written by other programs (vCard 3.0 or 4.0) are
// read, and what this code does not map survives a rewrite. Each contacts folder keeps
// an index of its cards, brought up to date from the kernel's change notifications, so
// finding an item by User1 reads no file that has not changed.
//
// Failures of the store (a folder that cannot be made, a file that cannot be written)
// throw MailClientError. A damaged card is not an item: it is left alone on disk.

#include "platform/mailclient/mail_item.h"
#include "platform/mailclient/vcard.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace platform::mailclient {

class MailClientError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Default folder numbers; also the folder types given when adding a folder.
enum DefaultFolderNumber : int { FolderOutbox = 4, FolderContacts = 10, FolderDrafts = 16 };

// Item classes.
enum ItemClass : int { ClassContact = 40, ClassDistributionList = 69 };

enum class ContactField {
    FirstName,
    MiddleName,
    LastName,
    FullName,
    JobTitle,
    Department,
    HomeTelephoneNumber,
    MobileTelephoneNumber,
    HomeFaxNumber,
    Email1Address,
    User1,
    User2,
    User3,
    User4,
    CompanyName,  // with Department, the card's ORG (organisation name; unit)
};

// The field named as in filters ("User1", "FullName", ...); nothing for an unknown name.
std::optional<ContactField> contactFieldByName(const QString& name);

namespace detail {
class Store;
class FolderIndex;
}  // namespace detail

class Folder;

// One contact item. A copy is a separate in-memory item; save() writes it to its folder.
class ContactItem {
public:
    // 40 for a contact, 69 for a group card (KIND:group), which is a distribution list.
    int itemClass() const;
    QString get(ContactField field) const;
    void set(ContactField field, const QString& value);

    QString firstName() const { return get(ContactField::FirstName); }
    QString middleName() const { return get(ContactField::MiddleName); }
    QString lastName() const { return get(ContactField::LastName); }
    QString fullName() const { return get(ContactField::FullName); }
    QString jobTitle() const { return get(ContactField::JobTitle); }
    QString department() const { return get(ContactField::Department); }
    QString companyName() const { return get(ContactField::CompanyName); }
    QString homeTelephoneNumber() const { return get(ContactField::HomeTelephoneNumber); }
    QString mobileTelephoneNumber() const { return get(ContactField::MobileTelephoneNumber); }
    QString homeFaxNumber() const { return get(ContactField::HomeFaxNumber); }
    QString email1Address() const { return get(ContactField::Email1Address); }
    QString user1() const { return get(ContactField::User1); }
    QString user2() const { return get(ContactField::User2); }
    QString user3() const { return get(ContactField::User3); }
    QString user4() const { return get(ContactField::User4); }

    // Writes the card into its folder atomically; a new item gets its file name (from its
    // UID) on the first save.
    void save();
    // Removes the item's file from its folder; false when it was never saved or is gone.
    bool remove();
    // A saved copy of the item in the same folder, with its own UID.
    ContactItem copy() const;
    // Moves the item into another contacts folder (it keeps its UID); returns the moved item.
    ContactItem move(const Folder& target);

    QString entryId() const { return fileName_; }  // file name in the folder, empty until saved
    const VCard& card() const { return card_; }

private:
    friend class Folder;
    ContactItem(std::shared_ptr<detail::FolderIndex> folder, QString fileName, VCard card);
    std::shared_ptr<detail::FolderIndex> folder_;
    QString fileName_;
    VCard card_;
};

class Folder {
public:
    QString name() const;
    QString path() const;
    int defaultItemType() const;  // 10 for a contacts folder, else the mail folder's number

    // Contact items (contacts folders only; a mail folder throws MailClientError).
    std::vector<ContactItem> items() const;  // every readable card, by file name
    qsizetype count() const;
    // The card files of the folder that are not items because they cannot be read; they
    // are left on disk as they are.
    QStringList damagedFiles() const;
    ContactItem add() const;  // a new, not yet saved, contact item
    // The first item (by file name) matching a filter of the form "[Field] = 'value'"
    // (the value may also stand between double quotes; '' is one apostrophe). Values
    // compare without regard to case. A filter of another form throws MailClientError.
    std::optional<ContactItem> find(const QString& filter) const;
    std::optional<ContactItem> findByUser1(const QString& value) const;

    // A new message in a mail folder (the Outbox is a Maildir); a contacts folder throws
    // MailClientError.
    MailItem addMailItem() const;

    // Sub-folders.
    QStringList folderNames() const;
    std::optional<Folder> folder(const QString& name) const;
    // Adds a sub-folder of the given type (10 contacts, else mail); an existing one of that
    // name is returned as it is.
    Folder addFolder(const QString& name, int type = FolderContacts) const;
    // Removes a sub-folder with everything in it; false when there was none.
    bool removeFolder(const QString& name) const;

private:
    friend class Namespace;
    friend class ContactItem;
    Folder(std::shared_ptr<detail::Store> store, QString path, int type);
    std::shared_ptr<detail::FolderIndex> index() const;
    std::shared_ptr<detail::Store> store_;
    QString path_;
    int type_;
    mutable std::shared_ptr<detail::FolderIndex> index_;  // made on first use
};

// The namespace of the mail client ("MAPI"): its default folders by number.
class Namespace {
public:
    // The mail client's folder: $TARN_MAILCLIENT_DIR when set, else
    // $XDG_DATA_HOME/carrow-tessel/mailclient.
    static QString defaultRoot();
    // Opens the store under root, creating the default folders that are missing (the
    // Outbox with its Maildir parts).
    static std::shared_ptr<Namespace> logon(const QString& root = defaultRoot());

    QString root() const;
    // Default folder 4, 10 or 16; any other number throws MailClientError.
    Folder defaultFolder(int number) const;

private:
    explicit Namespace(std::shared_ptr<detail::Store> store) : store_(std::move(store)) {}
    std::shared_ptr<detail::Store> store_;
};

// The mail client's application object. The stand-in has no window of its own, so it
// never has an active explorer.
class Application {
public:
    static std::shared_ptr<Application> create(const QString& root = Namespace::defaultRoot());
    // The namespace of the given type; only "MAPI" exists, any other throws MailClientError.
    std::shared_ptr<Namespace> getNamespace(const QString& type);
    bool hasActiveExplorer() const { return false; }
    // Ends the session: the namespace handed out stays usable by those who hold it.
    void quit() { namespace_.reset(); }

private:
    explicit Application(QString root) : root_(std::move(root)) {}
    QString root_;
    std::shared_ptr<Namespace> namespace_;
};

}  // namespace platform::mailclient
