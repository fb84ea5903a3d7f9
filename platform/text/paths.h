#pragma once
// Stored paths use "\" and may differ in letter case from the names on disk. These
// helpers turn them into local paths and find the real file whatever its case.

#include <QString>

namespace platform::text {

// "\" becomes "/"; a drive prefix such as "c:" is kept as the first component.
QString toLocalSeparators(const QString& storedPath);
// "/" becomes "\".
QString toStoredSeparators(const QString& localPath);
// The existing file or folder whose path equals `path` without regard to case, each
// component looked up in its folder (exact match first). Empty when there is none.
QString findCaseInsensitive(const QString& path);
// Compares two paths without regard to case or separator kind.
bool samePath(const QString& a, const QString& b);

}  // namespace platform::text
