// Book links ("vexo:" + file + "|" + page), the CD drive of "cddrive:" paths, and the
// page titles of other books.

#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "platform/text/cp1252.h"
#include "platform/text/paths.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

namespace engine {
namespace {

// A link is cut at its first bar into a file part and a page part. The file part becomes a local
// path, by way of the CD folder or the open book's folder where needed, and is then matched
// against the disk and the open book. The title reader works without a set: it opens the other
// book itself, goes from header to kind table to a single record, and answers an empty array when
// a check on the way fails.
const QString CdDriveKey = QStringLiteral("SOFTWARE\\OW\\VexoRD");
const QString CdDriveValue = QStringLiteral("cddrive");
constexpr int MaxPageChars = 12;

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// A stored path that names its drive ("c:...") or starts at the root.
bool hasDrive(const QString& path) {
    return (path.size() >= 2 && path[1] == QLatin1Char(':')) || (!path.isEmpty() && isSeparator(path[0]));
}

}  // namespace

BookLink TAEHset::ParseBookLink(const QByteArray& link, qint32 page) const {
    // What a book stores is in its code page.
    return ParseBookLink(platform::text::decodeCp1252(link), page);
}

BookLink TAEHset::ParseBookLink(const QString& link, qint32 page) const {
    BookLink result;
    result.page = page;
    if (!link.startsWith(QLatin1String("vexo:"))) {
        return result;
    }
    // For "vexo:book.aeh|12" the start is 5 and the bar is at 13, so the file is the 8 characters
    // between them and the page is 12.
    const qsizetype start = link.startsWith(QLatin1String("vexo://")) ? 7 : 5;
    const qsizetype bar = link.indexOf(QLatin1Char('|'), start);
    QString file = link.mid(start, bar < 0 ? -1 : bar - start);
    // File names end at a zero byte, as the stored texts they come from do.
    if (const qsizetype zero = file.indexOf(QChar(0)); zero >= 0) {
        file.truncate(zero);
    }
    if (file.startsWith(QStringLiteral("cddrive:"), Qt::CaseInsensitive)) {
        // Only a caller's page of -2 lets this step ask the user for a folder. The result is made
        // absolute, so the step below that joins relative names to the open book's folder leaves
        // it alone.
        file = ResolveCdDrive(file, page == -2);
        if (!file.isEmpty()) {
            file = QFileInfo(platform::text::toLocalSeparators(file)).absoluteFilePath();
        }
    }
    // Letter case is kept: the names on disk may have capitals. The open book is
    // recognised without regard to case.
    if (!file.isEmpty() && !hasDrive(file) && !fileName_.isEmpty() && !platform::text::samePath(file, fileName_)) {
        file = QFileInfo(fileName_).path() + QLatin1Char('/') + file;
    }
    if (!file.isEmpty()) {
        file = platform::text::toLocalSeparators(file);
        // An exact match on disk wins over one that differs in case. When neither is found the
        // path is kept, so the result may name a file that does not exist.
        if (!QFileInfo::exists(file)) {
            const QString real = platform::text::findCaseInsensitive(file);
            if (!real.isEmpty()) {
                file = real;
            }
        }
    }
    result.file = file;
    result.namesOpenBook = !fileName_.isEmpty() && platform::text::samePath(file, fileName_);
    if (bar < 0) {
        result.page = GetCoverPage();
    } else {
        // A bar with nothing after it gives -2; "7" gives 7, while "0", "-3" and "x" all give 0.
        const QString digits = link.mid(bar + 1, MaxPageChars);
        if (digits.isEmpty()) {
            result.page = -2;
        } else {
            bool ok = false;
            const int value = digits.toInt(&ok);
            result.page = ok && value > 0 ? value : 0;
        }
    }
    return result;
}

QString TAEHset::ResolveCdDrive(const QString& path, bool allowPrompt) {
    // Drops the 8 characters of "cddrive:"; the caller must have checked the prefix.
    const QString rest = path.mid(8);
    QString folder;
    if (auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, CdDriveKey)) {
        folder = key->readString(CdDriveValue).value_or(QString());
    }
    // A chosen folder is stored, so later links find it without a prompt. A cancelled prompt
    // stores nothing and the answer is the rest of the path alone.
    if (folder.isEmpty() && allowPrompt) {
        folder = platform::dialogs::promptFolder(QString(), QStringLiteral("Select CD path:")).value_or(QString());
        if (!folder.isEmpty()) {
            if (auto key = platform::registry::Key::open(platform::registry::Root::CurrentUser, CdDriveKey, true)) {
                key->writeString(CdDriveValue, folder);
            }
        }
    }
    // Keeps one separator at the joint: "D:\" and "\a.aeh" give "D:\a.aeh".
    if (!folder.isEmpty() && !rest.isEmpty() && isSeparator(folder.back()) && isSeparator(rest.front())) {
        folder.chop(1);
    }
    return folder + rest;
}

QByteArray ReadLinkedPageTitle(const QString& path, qint32 id) {
    if (id < 0 || path.isEmpty() || path.contains(QChar(0)) || !QFileInfo(path).isFile()) {
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QByteArray header = file.read(layout::HeaderSize);
    if (header.size() != layout::HeaderSize) {
        return {};
    }
    const qint16 version = qFromLittleEndian<qint16>(header.constData() + layout::header::FormatVersion);
    const int kindCount = static_cast<quint8>(header[layout::header::KindCount]);
    if (version > 2 || kindCount > layout::MaxKindCount) {
        return {};
    }
    // The table holds one entry more than the header's count and is followed by 4 further bytes;
    // record offsets are counted from behind those.
    const int entries = kindCount + 1;
    const QByteArray table = file.read(qint64(entries) * KindEntrySize + 4);
    if (table.size() != entries * KindEntrySize + 4) {
        return {};
    }
    const qint64 recordBase = layout::HeaderSize + qint64(entries) * KindEntrySize + 4;
    // Bits 24 to 30 hold the kind: 0x02000005 is of kind 2.
    const int kind = (id >> 24) & 0x7F;
    const qint32 index = idIndex(id);
    if (kind > kindCount) {
        return {};
    }
    const char* entry = table.constData() + kind * KindEntrySize;
    const qint32 offset = qFromLittleEndian<qint32>(entry);
    const qint32 size = qFromLittleEndian<qint32>(entry + 4);
    const qint32 count = qFromLittleEndian<qint32>(entry + 8);
    if (index >= count || offset < 0 || size <= 0) {
        return {};
    }
    // The product is taken in 64 bits so that a large index times a large size cannot overflow.
    if (!file.seek(recordBase + offset + qint64(index) * size)) {
        return {};
    }
    const QByteArray bytes = file.read(qMin<qint64>(size, layout::RecordBufferSize));
    // Ids from 0x1000000 up have a kind above 0; only kind 0 has its title read here.
    if (id >= 0x1000000) {
        return {};
    }
    TAEHobjectRecord record;
    record.assign(bytes.constData(), bytes.size());
    return record.shortString(layout::page::Title, layout::page::TitleCapacity);
}

}  // namespace engine
