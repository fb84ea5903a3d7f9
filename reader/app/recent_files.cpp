/*
 * Keeps a short list of book paths in memory, oldest first, and copies it to and from numbered
 * registry values. Changes reach the registry only through `Save`, and `Load` discards whatever
 * the list held before.
 */
#include "reader/app/recent_files.h"

#include "platform/registry/registry.h"
#include "reader/engine/util/registry_options.h"

namespace readerapp {

namespace {
const QString kSubKey = QStringLiteral("RecentFile");
const QString kKeyPath = QStringLiteral("\\SOFTWARE\\OW\\Quillane_E\\RecentFile\\");
}  // namespace

void RecentFiles::Add(const QString& path) {
    if (const qsizetype at = paths_.indexOf(path); at >= 0) {
        // Adding A to A, B, C gives B, C, A; the size is unchanged, so nothing is dropped.
        paths_.move(at, paths_.size() - 1);
        return;
    }
    if (paths_.size() >= kMaxEntries) paths_.removeFirst();
    paths_.append(path);
}

void RecentFiles::Remove(const QString& path) {
    paths_.removeOne(path);
}

void RecentFiles::Load() {
    paths_.clear();
    for (int n = 0; n < kMaxEntries; ++n) {
        const QString path = engine::ReadSetting(kSubKey, QString::number(n));
        if (!path.isEmpty()) paths_.append(path);
    }
}

void RecentFiles::Save() const {
    for (int n = 0; n < paths_.size(); ++n) engine::WriteSetting(kSubKey, QString::number(n), paths_.at(n));
    auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, kKeyPath);
    if (!key) return;
    // With three entries, "3" and "4" are removed; left behind, they would return at the next
    // `Load`.
    for (int n = int(paths_.size()); n < kMaxEntries; ++n) {
        if (key->hasValue(QString::number(n))) key->removeValue(QString::number(n));
    }
}

}  // namespace readerapp
