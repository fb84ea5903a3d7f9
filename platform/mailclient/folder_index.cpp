/*
 * Keeps parsed copies of the cards in one folder and brings them up to date from inotify events,
 * or by comparing file signatures when there are none. Changes found on disk pass through update,
 * which skips files whose signature is unchanged and hands the others to store; store and forget
 * alone change the three maps, which must agree with each other. Reading accessors show the state
 * of the last refresh, whereas firstByUser1 refreshes by itself. Writing and removing go to the
 * disk first and then to the index.
 */
#include "platform/mailclient/folder_index.h"

#include "platform/mailclient/contact_fields.h"
#include "platform/mailclient/mailclient.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::mailclient::detail {

namespace {

// Larger files are not contact cards this code will read (a card with a big photo is a
// few hundred kilobytes); they are left alone on disk.
constexpr qint64 kMaxCardSize = 16 * 1024 * 1024;

// Anything but a regular file counts as absent. The inode reveals a file that was replaced by
// renaming another over it, even when size and time happen to agree.
std::optional<FileSignature> signatureOf(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
    FileSignature s;
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    s.size = st.st_size;
    s.inode = st.st_ino;
    return s;
}

}  // namespace

QStringList FolderIndex::unreadable() const {
    QStringList names;
    for (const auto& [fileName, entry] : files_)
        if (!entry.readable) names << fileName;
    return names;
}

// Both the scan and the event path apply this test, so hidden files and files with other endings
// never enter the index.
bool isCardFileName(const QString& fileName) {
    return !fileName.startsWith('.') && fileName.size() > 4 &&
           fileName.endsWith(QLatin1String(".vcf"), Qt::CaseInsensitive);
}

FolderIndex::FolderIndex(QString path) : path_(std::move(path)) {
    // Watches before scanning: a change made during the scan is then queued and looked at by the
    // next refresh. The other way round it could fall between the two and be missed.
    watch();
    fullScan();
}

FolderIndex::~FolderIndex() {
    if (fd_ >= 0) ::close(fd_);
}

void FolderIndex::watch() {
    if (fd_ >= 0) ::close(fd_);
    // Non-blocking, so that refresh can drain the queue and stop when it is empty instead of
    // waiting for the next event.
    fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0) return;
    // IN_MOVED_TO matters as much as the write events, because a file saved atomically arrives
    // under its name by a rename. IN_ONLYDIR makes the call fail when the path is not a folder.
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB |
                          IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;
    if (::inotify_add_watch(fd_, QFile::encodeName(path_).constData(), mask) < 0) {
        ::close(fd_);
        // -1 is the sign by which refresh falls back to full scans and tries the watch again.
        fd_ = -1;
    }
}

void FolderIndex::refresh() {
    if (fd_ < 0) {
        // No notifications (the folder was missing, or the watch limit is reached): try
        // again, and compare every file's signature meanwhile.
        watch();
        fullScan();
        return;
    }
    // A set, because one save can raise several events for the same name, and one look at the file
    // is enough.
    std::set<QString> pending;
    bool rescan = false, lost = false;
    alignas(struct inotify_event) char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        // With the non-blocking descriptor an empty queue ends the loop through a read error.
        if (n <= 0) break;
        for (ssize_t pos = 0; pos < n;) {
            const auto* event = reinterpret_cast<const struct inotify_event*>(buffer + pos);
            if (event->mask & IN_Q_OVERFLOW) rescan = true;
            // The folder itself was deleted or moved, or the kernel dropped the watch, so the
            // descriptor no longer reports on this path.
            if (event->mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) lost = true;
            if (event->len > 0) pending.insert(QFile::decodeName(event->name));
            // Events vary in length: len counts the name with its zero padding and is 0 when the
            // event concerns the folder itself.
            pos += ssize_t(sizeof(struct inotify_event)) + event->len;
        }
    }
    // The new watch is set up before the scan for the same reason as in the constructor.
    if (lost) watch();
    if (lost || rescan) {
        fullScan();
        return;
    }
    // Deletions need no case of their own: update finds no file under the name and forgets it.
    for (const QString& name : pending) update(name);
}

// When the folder cannot be opened, nothing is present and the whole index is emptied.
void FolderIndex::fullScan() {
    std::set<QString> present;
    if (DIR* dir = ::opendir(QFile::encodeName(path_).constData())) {
        while (const struct dirent* entry = ::readdir(dir)) {
            const QString name = QFile::decodeName(entry->d_name);
            if (isCardFileName(name)) present.insert(name);
        }
        ::closedir(dir);
    }
    // Names are collected first, because forget erases from files_, which must not happen while
    // the loop walks it.
    std::vector<QString> gone;
    for (const auto& [name, entry] : files_)
        if (!present.count(name)) gone.push_back(name);
    for (const QString& name : gone) forget(name);
    for (const QString& name : present) update(name);
}

void FolderIndex::update(const QString& fileName) {
    if (!isCardFileName(fileName)) return;
    const QString filePath = path_ + '/' + fileName;
    // Taken before the file is read. If the file changes in between, the stored signature is the
    // older one, so the next check sees a difference and reads again.
    const std::optional<FileSignature> signature = signatureOf(filePath);
    if (!signature) {
        forget(fileName);
        return;
    }
    if (auto it = files_.find(fileName); it != files_.end() && it->second.signature == *signature) return;
    std::optional<VCard> card;
    QFile file(filePath);
    // A file that is too large or cannot be opened or parsed is stored without a card. Its
    // signature is kept, so it is not tried again until it changes.
    if (signature->size <= kMaxCardSize && file.open(QIODevice::ReadOnly)) card = VCard::parse(file.readAll());
    store(fileName, *signature, std::move(card));
}

void FolderIndex::forget(const QString& fileName) {
    auto it = files_.find(fileName);
    if (it == files_.end()) return;
    if (it->second.readable) {
        // The entry in byUser1_ holds an iterator into cards_, so it has to go before the card
        // does. The key comes from the file's entry, as the card on disk may carry another User1
        // by now.
        auto byKey = byUser1_.find(it->second.user1Key);
        if (byKey != byUser1_.end()) {
            byKey->second.erase(fileName);
            if (byKey->second.empty()) byUser1_.erase(byKey);
        }
        cards_.erase(fileName);
    }
    files_.erase(it);
}

void FolderIndex::store(const QString& fileName, const FileSignature& signature, std::optional<VCard> card) {
    // Drops the old card under its old key first; otherwise a changed User1 would leave the file
    // listed under both.
    forget(fileName);
    Entry entry;
    entry.signature = signature;
    if (card) {
        entry.readable = true;
        // Cards without a User1 share the empty key.
        entry.user1Key = readField(*card, ContactField::User1).toCaseFolded();
        // A std::map iterator stays valid while other cards are added or removed, which is what
        // lets byUser1_ keep it.
        const Cards::const_iterator placed = cards_.insert_or_assign(fileName, std::move(*card)).first;
        byUser1_[entry.user1Key].insert_or_assign(fileName, placed);
    }
    files_.insert_or_assign(fileName, entry);
}

const FolderIndex::Cards::value_type* FolderIndex::firstByUser1(const QString& value) {
    refresh();
    const auto it = byUser1_.find(value.toCaseFolded());
    if (it == byUser1_.end() || it->second.empty()) return nullptr;
    // The inner map is sorted by file name, so its first element is the first file by name.
    return &*it->second.begin()->second;
}

// The folder must exist already, as it is not made here. A failure throws before the index is
// touched.
void FolderIndex::write(const QString& fileName, const VCard& card) {
    const QString filePath = path_ + '/' + fileName;
    QSaveFile file(filePath);
    if (!file.open(QIODevice::WriteOnly))
        throw MailClientError("Cannot write the contact " + filePath.toStdString() + ": " +
                              file.errorString().toStdString());
    const QByteArray bytes = card.serialize();
    if (file.write(bytes) != bytes.size() || !file.commit())
        throw MailClientError("Cannot write the contact " + filePath.toStdString() + ": " +
                              file.errorString().toStdString());
    // Re-read what was written, so the index holds the card exactly as the file does.
    std::optional<VCard> written = VCard::parse(bytes);
    // Taken after commit(), which puts a new file in place of the old one. The events raised by
    // this write then meet an equal signature and cause no second parse.
    const std::optional<FileSignature> signature = signatureOf(filePath);
    if (signature) store(fileName, *signature, std::move(written));
}

bool FolderIndex::remove(const QString& fileName) {
    const QString filePath = path_ + '/' + fileName;
    if (::unlink(QFile::encodeName(filePath).constData()) != 0) {
        // Saved at once, because the calls that follow may overwrite errno. A file that was
        // already gone is no error and gives false.
        const int error = errno;
        forget(fileName);
        if (error == ENOENT) return false;
        throw MailClientError("Cannot remove the contact " + filePath.toStdString() + ": " + std::strerror(error));
    }
    forget(fileName);
    return true;
}

}  // namespace platform::mailclient::detail
