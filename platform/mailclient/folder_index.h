#pragma once
// The index of one contacts folder: every card file with its parsed card, and the
// files by User1. It follows the folder through inotify, so a look-up re-reads only
// the files that changed since the last one (every file, when the kernel's queue
// overflowed or inotify is not available, is stat'ed and re-read only if it changed).

#include "platform/mailclient/vcard.h"

#include <QString>
#include <QStringList>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>

namespace platform::mailclient::detail {

struct FileSignature {
    qint64 mtimeNs = -1;
    qint64 size = -1;
    quint64 inode = 0;
    bool operator==(const FileSignature&) const = default;
};

class FolderIndex {
public:
    explicit FolderIndex(QString path);
    ~FolderIndex();
    FolderIndex(const FolderIndex&) = delete;
    FolderIndex& operator=(const FolderIndex&) = delete;

    const QString& path() const { return path_; }

    // Brings the index up to date with the folder.
    void refresh();
    using Cards = std::map<QString, VCard>;
    // The readable cards by file name (after refresh()).
    const Cards& cards() const { return cards_; }
    // The card files that could not be read (damaged, or too large), by name.
    QStringList unreadable() const;
    // The card of the first file (by name) whose User1 equals value without regard to
    // case, with its file name; none when no card has it. Valid until the index changes.
    const Cards::value_type* firstByUser1(const QString& value);

    // Writes the card into the folder atomically and records it.
    void write(const QString& fileName, const VCard& card);
    bool remove(const QString& fileName);
    bool contains(const QString& fileName) const { return files_.count(fileName) > 0; }

private:
    struct Entry {
        FileSignature signature;
        QString user1Key;  // case-folded User1 of a readable card
        bool readable = false;
    };
    void watch();
    void fullScan();
    void update(const QString& fileName);
    void forget(const QString& fileName);
    void store(const QString& fileName, const FileSignature& signature, std::optional<VCard> card);

    QString path_;
    int fd_ = -1;
    std::map<QString, Entry> files_;
    Cards cards_;
    // The cards by case-folded User1, hashed so that a look-up costs one comparison; the
    // cards sharing a User1 by file name, each with its place in cards_.
    std::unordered_map<QString, std::map<QString, Cards::const_iterator>> byUser1_;
};

bool isCardFileName(const QString& fileName);

}  // namespace platform::mailclient::detail
