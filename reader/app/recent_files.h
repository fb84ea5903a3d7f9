#pragma once
// The recently opened books: at most five paths, the oldest first, kept in the current
// user's registry under "...\Quillane_E\RecentFile" as values "0" to "4".

#include <QString>
#include <QStringList>

namespace readerapp {

class RecentFiles {
public:
    static constexpr int kMaxEntries = 5;

    // Appends a path, or moves an equal one (letter case counts) to the end; the oldest
    // entry goes when a sixth arrives.
    void Add(const QString& path);
    // Drops the first entry equal to the path.
    void Remove(const QString& path);
    const QStringList& Paths() const { return paths_; }

    // Reads values "0" to "4", skipping empty ones.
    void Load();
    // Writes the entries as "0" to count-1 and deletes the higher values, so a list that
    // shrank reads back shrunk.
    void Save() const;

private:
    QStringList paths_;
};

}  // namespace readerapp
