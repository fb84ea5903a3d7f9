/*
 * Maps a directory tree to mail folders and contact items. An application logs on once and keeps
 * the namespace, which creates the default directories and a store; folders made from it share
 * that store and ask it for the card index of their path. Contact items hold a copy of their card
 * plus a shared index, so edits stay in memory until save() writes them through that index. The
 * folder type decides which half of the interface works: contacts folders give contact items,
 * other folders give messages.
 */
#include "platform/mailclient/mailclient.h"

#include "platform/mailclient/contact_fields.h"
#include "platform/mailclient/folder_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QUuid>

#include <map>

namespace platform::mailclient {

namespace detail {

// The open store: its root and the indexes of the contacts folders in use. An index lives
// as long as a folder or item refers to it (each holds a kernel watch, a limited resource);
// the default contacts folder's index is kept for the whole session.
class Store {
public:
    explicit Store(QString root) : root_(std::move(root)) {}
    const QString& root() const { return root_; }

    // An unknown path gets an empty slot from operator[], and lock() on it yields null just as for
    // an expired index, so both cases build a new one. Callers asking for the same path while an
    // index is alive share it.
    std::shared_ptr<FolderIndex> index(const QString& path) {
        std::shared_ptr<FolderIndex> index = indexes_[path].lock();
        if (!index) {
            index = std::make_shared<FolderIndex>(path);
            indexes_[path] = index;
            // With root /m, the index of /m/Contacts is held here, while that of /m/Contacts/Work
            // goes away with the last folder or item using it.
            if (path == root_ + "/Contacts") contacts_ = index;
        }
        return index;
    }
    // Forgets the indexes of a removed folder and of everything below it.
    void dropBelow(const QString& path) {
        // The slash keeps siblings apart: removing /m/Contacts/Work must not drop
        // /m/Contacts/Work2.
        const QString prefix = path + '/';
        const auto below = [&](const QString& p) { return p == path || p.startsWith(prefix); };
        // This only empties the map; a folder or item that still holds one of these indexes keeps
        // it alive.
        std::erase_if(indexes_, [&](const auto& entry) { return below(entry.first); });
        if (contacts_ && below(contacts_->path())) contacts_.reset();
    }

private:
    QString root_;
    // Weak references, so that the map itself does not prolong the life of an index or its kernel
    // watch.
    std::map<QString, std::weak_ptr<FolderIndex>> indexes_;
    std::shared_ptr<FolderIndex> contacts_;
};

}  // namespace detail

namespace {

constexpr const char* kTypeFile = ".folder-type";

struct DefaultFolder {
    int number;
    const char* name;
};
// logon() creates a directory for each row, and defaultFolder() looks the numbers up here.
constexpr DefaultFolder kDefaultFolders[] = {
    {FolderOutbox, "Outbox"}, {FolderContacts, "Contacts"}, {FolderDrafts, "Drafts"}};

// These names are hidden and refused in folders of every type, not just in the Outbox.
bool isMaildirPart(const QString& name) {
    return name == "cur" || name == "new" || name == "tmp";
}

// Ensures that a parent path plus slash plus name is a direct child of the parent. The leading-dot
// rule also covers "." and "..", which matters most to removeFolder(), as it deletes recursively.
void checkFolderName(const QString& name) {
    if (name.isEmpty() || name.startsWith('.') || name.contains('/') || name.contains(QChar(0)) || isMaildirPart(name))
        throw MailClientError("Not a valid folder name: \"" + name.toStdString() + "\"");
}

void makeFolder(const QString& path) {
    if (!QDir().mkpath(path)) throw MailClientError("Cannot create the mail folder " + path.toStdString());
}

// A missing or unreadable file, or content that is not a number, gives the inherited type: "10\n"
// yields 10, "abc" yields the parent's type.
int storedType(const QString& path, int inherited) {
    QFile file(path + '/' + kTypeFile);
    if (!file.open(QIODevice::ReadOnly)) return inherited;
    bool ok = false;
    const int type = file.readAll().trimmed().toInt(&ok);
    return ok ? type : inherited;
}

}  // namespace

// Case is ignored, so "user1" finds User1. A new field needs a row in this table before a filter
// can name it.
std::optional<ContactField> contactFieldByName(const QString& name) {
    static const std::pair<const char*, ContactField> names[] = {
        {"FirstName", ContactField::FirstName},
        {"MiddleName", ContactField::MiddleName},
        {"LastName", ContactField::LastName},
        {"FullName", ContactField::FullName},
        {"JobTitle", ContactField::JobTitle},
        {"Department", ContactField::Department},
        {"HomeTelephoneNumber", ContactField::HomeTelephoneNumber},
        {"MobileTelephoneNumber", ContactField::MobileTelephoneNumber},
        {"HomeFaxNumber", ContactField::HomeFaxNumber},
        {"Email1Address", ContactField::Email1Address},
        {"User1", ContactField::User1},
        {"User2", ContactField::User2},
        {"User3", ContactField::User3},
        {"User4", ContactField::User4},
        {"CompanyName", ContactField::CompanyName},
    };
    for (const auto& [text, field] : names)
        if (name.compare(QLatin1String(text), Qt::CaseInsensitive) == 0) return field;
    return std::nullopt;
}

// ----- ContactItem

ContactItem::ContactItem(std::shared_ptr<detail::FolderIndex> folder, QString fileName, VCard card)
    : folder_(std::move(folder)), fileName_(std::move(fileName)), card_(std::move(card)) {}

int ContactItem::itemClass() const {
    return detail::cardItemClass(card_);
}

QString ContactItem::get(ContactField field) const {
    return detail::readField(card_, field);
}

void ContactItem::set(ContactField field, const QString& value) {
    detail::writeField(card_, field, value);
}

void ContactItem::save() {
    // An empty file name marks an item without a file. Only then are a UID and a name chosen;
    // later saves write to the same name.
    if (fileName_.isEmpty()) {
        QString uid = detail::cardUid(card_);
        if (uid.isEmpty()) {
            uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
            detail::setCardUid(card_, uid);
        }
        // The file is named by the UID where the UID makes a plain file name.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9._@-]{1,200}$"));
        // UID ab-12 gives ab-12.vcf; one with colons, such as urn:uuid:..., or with a leading dot
        // leaves the name empty and gets a random one below.
        QString name = plain.match(uid).hasMatch() && !uid.startsWith('.') ? uid + ".vcf" : QString();
        // Brings in files added by other programs, so that the test for a taken name sees them and
        // the save does not replace a stranger's card.
        folder_->refresh();
        if (name.isEmpty() || folder_->contains(name))
            name = QUuid::createUuid().toString(QUuid::WithoutBraces) + ".vcf";
        fileName_ = name;
    }
    folder_->write(fileName_, card_);
}

bool ContactItem::remove() {
    if (fileName_.isEmpty()) return false;
    const bool removed = folder_->remove(fileName_);
    // Cleared whatever the result, so a later save() treats the item as new and picks a name
    // again.
    fileName_.clear();
    return removed;
}

ContactItem ContactItem::copy() const {
    ContactItem duplicate(folder_, QString(), card_);
    // The new UID must be set before save(), which derives the file name from it. Unsaved edits of
    // the original go into the copy as well.
    detail::setCardUid(duplicate.card_, QUuid::createUuid().toString(QUuid::WithoutBraces));
    duplicate.save();
    return duplicate;
}

ContactItem ContactItem::move(const Folder& target) {
    ContactItem moved(target.index(), QString(), card_);
    // Saving comes before removing: if the target is no contacts folder or the write throws, the
    // original file is still in place. Within one folder the old name is taken, so the moved item
    // gets a random one.
    moved.save();
    remove();
    return moved;
}

// ----- Folder

Folder::Folder(std::shared_ptr<detail::Store> store, QString path, int type)
    : store_(std::move(store)), path_(std::move(path)), type_(type) {}

QString Folder::name() const {
    return path_.section('/', -1);
}

QString Folder::path() const {
    return path_;
}

int Folder::defaultItemType() const {
    return type_;
}

std::shared_ptr<detail::FolderIndex> Folder::index() const {
    if (type_ != FolderContacts) throw MailClientError("The folder " + path_.toStdString() + " holds no contact items");
    // Cached per Folder object, which also keeps the index alive as long as the object exists.
    if (!index_) index_ = store_->index(path_);
    return index_;
}

std::vector<ContactItem> Folder::items() const {
    auto folder = index();
    folder->refresh();
    std::vector<ContactItem> result;
    result.reserve(folder->cards().size());
    // Each item gets its own copy of the card, so later changes to the index do not reach items
    // already handed out.
    for (const auto& [fileName, card] : folder->cards()) result.push_back(ContactItem(folder, fileName, card));
    return result;
}

qsizetype Folder::count() const {
    auto folder = index();
    folder->refresh();
    return qsizetype(folder->cards().size());
}

QStringList Folder::damagedFiles() const {
    auto folder = index();
    folder->refresh();
    return folder->unreadable();
}

// Nothing reaches the disk until the item is saved. vCard 3.0 requires the N and FN properties;
// the two name fields are set here, empty, before the caller fills in any.
ContactItem Folder::add() const {
    VCard card("3.0");
    detail::writeField(card, ContactField::LastName, QString());
    detail::writeField(card, ContactField::FullName, QString());
    return ContactItem(index(), QString(), std::move(card));
}

std::optional<ContactItem> Folder::find(const QString& filter) const {
    static const QRegularExpression pattern(
        QStringLiteral(R"re(^\s*\[(\w+)\]\s*=\s*(?:'((?:[^']|'')*)'|"((?:[^"]|"")*)")\s*$)re"));
    const QRegularExpressionMatch match = pattern.match(filter);
    // A filter of the wrong form and an unknown field name both end up as an empty field, and so
    // in the same exception.
    const std::optional<ContactField> field = match.hasMatch() ? contactFieldByName(match.captured(1)) : std::nullopt;
    if (!field) throw MailClientError("Cannot use the filter " + filter.toStdString());
    // Group 3 is the double-quoted value and group 2 the single-quoted one. The start offset is
    // tested because an empty "" also matches with no text. [LastName] = 'O''Brien' looks for
    // O'Brien.
    const QString value =
        match.capturedStart(3) >= 0 ? match.captured(3).replace("\"\"", "\"") : match.captured(2).replace("''", "'");
    // User1 goes to the index's own lookup; other fields are compared card by card.
    if (*field == ContactField::User1) return findByUser1(value);
    auto folder = index();
    folder->refresh();
    for (const auto& [fileName, card] : folder->cards()) {
        if (detail::readField(card, *field).compare(value, Qt::CaseInsensitive) == 0)
            return ContactItem(folder, fileName, card);
    }
    return std::nullopt;
}

MailItem Folder::addMailItem() const {
    if (type_ == FolderContacts) throw MailClientError("The folder " + path_.toStdString() + " holds no messages");
    return MailItem(path_);
}

std::optional<ContactItem> Folder::findByUser1(const QString& value) const {
    auto folder = index();
    const detail::FolderIndex::Cards::value_type* found = folder->firstByUser1(value);
    if (!found) return std::nullopt;
    // found points into the index, so the name and card are copied into the item before returning.
    return ContactItem(folder, found->first, found->second);
}

QStringList Folder::folderNames() const {
    QStringList names = QDir(path_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // Leaves out the names that checkFolderName() refuses, so a listed name can be passed to
    // folder().
    names.removeIf([](const QString& n) { return n.startsWith('.') || isMaildirPart(n); });
    return names;
}

std::optional<Folder> Folder::folder(const QString& name) const {
    checkFolderName(name);
    const QString sub = path_ + '/' + name;
    if (!QFileInfo(sub).isDir()) return std::nullopt;
    // A directory without a type file takes its parent's type, so one made by another program
    // inside a contacts folder is a contacts folder too.
    return Folder(store_, sub, storedType(sub, type_));
}

Folder Folder::addFolder(const QString& name, int type) const {
    // The requested type is ignored when the folder exists; callers that depend on it should look
    // at defaultItemType().
    if (std::optional<Folder> existing = folder(name)) return *existing;
    const QString sub = path_ + '/' + name;
    makeFolder(sub);
    QSaveFile file(sub + '/' + kTypeFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray::number(type) + '\n') < 0 || !file.commit())
        throw MailClientError("Cannot create the mail folder " + sub.toStdString());
    return Folder(store_, sub, type);
}

bool Folder::removeFolder(const QString& name) const {
    checkFolderName(name);
    const QString sub = path_ + '/' + name;
    if (!QFileInfo(sub).isDir()) return false;
    // Done before the directory goes, so a folder added later under the same name starts with a
    // fresh index.
    store_->dropBelow(sub);
    if (!QDir(sub).removeRecursively()) throw MailClientError("Cannot remove the mail folder " + sub.toStdString());
    return true;
}

// ----- Namespace

QString Namespace::defaultRoot() {
    const QByteArray own = qgetenv("TARN_MAILCLIENT_DIR");
    if (!own.isEmpty()) return QFile::decodeName(own);
    QByteArray data = qgetenv("XDG_DATA_HOME");
    // An empty variable counts as unset. With HOME=/home/u the data folder is
    // /home/u/.local/share.
    if (data.isEmpty()) data = qgetenv("HOME") + "/.local/share";
    return QFile::decodeName(data) + "/carrow-tessel/mailclient";
}

std::shared_ptr<Namespace> Namespace::logon(const QString& root) {
    // Store compares paths as text, so the root must be absolute and without a trailing or doubled
    // slash: /m//mail/ becomes /m/mail.
    const QString clean = QDir::cleanPath(QDir(root).absolutePath());
    for (const DefaultFolder& folder : kDefaultFolders) makeFolder(clean + '/' + folder.name);
    for (const char* part : {"tmp", "new", "cur"}) makeFolder(clean + "/Outbox/" + part);
    return std::shared_ptr<Namespace>(new Namespace(std::make_shared<detail::Store>(clean)));
}

QString Namespace::root() const {
    return store_->root();
}

Folder Namespace::defaultFolder(int number) const {
    for (const DefaultFolder& folder : kDefaultFolders) {
        if (folder.number == number) {
            const QString path = store_->root() + '/' + folder.name;
            makeFolder(path);  // another program may have removed it meanwhile
            // The number itself serves as the type, so a type file in a default folder is not
            // consulted.
            return Folder(store_, path, number);
        }
    }
    throw MailClientError("The mail client has no default folder " + std::to_string(number));
}

// ----- Application

std::shared_ptr<Application> Application::create(const QString& root) {
    return std::shared_ptr<Application>(new Application(root));
}

std::shared_ptr<Namespace> Application::getNamespace(const QString& type) {
    if (type.compare(QLatin1String("MAPI"), Qt::CaseInsensitive) != 0)
        throw MailClientError("The mail client has no namespace " + type.toStdString());
    // Logs on at the first call and again after quit(); in between, callers share one namespace.
    // If logon throws, the pointer stays empty and the next call tries again.
    if (!namespace_) namespace_ = Namespace::logon(root_);
    return namespace_;
}

}  // namespace platform::mailclient
