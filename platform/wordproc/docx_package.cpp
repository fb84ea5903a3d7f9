/*
 * Reads a zip archive into an in-memory list of named parts and writes that list back as an
 * archive, without looking into what the parts hold. A package is returned only after its entries
 * were read and a main document part was found, so a failure raises and hands out nothing. Changes
 * go through setPart on the list, and saving builds the complete archive in memory before the file
 * on disk is touched. Lookups scan the list and take the first entry of a name.
 */
#include "platform/wordproc/docx_package.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <zip.h>

#include <memory>

namespace platform::wordproc {

DocumentError::DocumentError(const QString& message) : std::runtime_error(message.toStdString()) {}

namespace {

// The error object owns the string, so the text is copied out here and has to be fetched before
// zip_error_fini.
QString zipMessage(zip_error_t* error) {
    return QString::fromUtf8(zip_error_strerror(error));
}

struct ArchiveCloser {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};
struct FileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

}  // namespace

Package Package::fromBytes(const QByteArray& bytes, const QString& origin) {
    // Both values go in with one arg call, so a percent sign and digit in a path are not taken for
    // the cause's place.
    auto fail = [&](const QString& cause) { return DocumentError(QStringLiteral("%1: %2").arg(origin, cause)); };
    zip_error_t error;
    zip_error_init(&error);
    // The zero tells libzip neither to copy nor to free the buffer, so the bytes must outlive the
    // archive; it is closed before this method returns.
    zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
    if (!source) {
        const QString cause = zipMessage(&error);
        zip_error_fini(&error);
        throw fail(cause);
    }
    // On success the archive takes over the source; on failure the source is still ours, hence the
    // zip_source_free below.
    std::unique_ptr<zip_t, ArchiveCloser> archive(zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error));
    if (!archive) {
        zip_source_free(source);
        const QString cause = zipMessage(&error);
        zip_error_fini(&error);
        throw fail(QStringLiteral("not a word-processing package (%1)").arg(cause));
    }
    zip_error_fini(&error);

    Package package;
    package.origin_ = origin;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    qint64 total = 0;
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive.get(), zip_uint64_t(i), 0, &stat) != 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE)) {
            throw fail(QStringLiteral("entry %1 cannot be read").arg(i));
        }
        const std::string name = stat.name;
        // The order matters: a part over the limit is refused before its size is added, so the
        // total grows by at most 64 MiB per entry and cannot overflow. Both limits are inclusive:
        // four parts of 64 MiB make exactly 256 MiB and pass, while one byte more is refused.
        if (stat.size > zip_uint64_t(kMaxPartBytes) || (total += qint64(stat.size)) > kMaxPackageBytes) {
            throw fail(QStringLiteral("part %1 is too large (%2 bytes)").arg(QString::fromStdString(name)).arg(stat.size));
        }
        if (!name.empty() && name.back() == '/') {
            continue;  // folders are implied by their parts' names
        }
        std::unique_ptr<zip_file_t, FileCloser> file(zip_fopen_index(archive.get(), zip_uint64_t(i), 0));
        if (!file) {
            throw fail(QStringLiteral("part %1 cannot be opened (%2)")
                           .arg(QString::fromStdString(name), QString::fromUtf8(zip_strerror(archive.get()))));
        }
        // Left uninitialized because the read fills it; a short read or -1 raises before the
        // buffer is used.
        QByteArray data(qsizetype(stat.size), Qt::Uninitialized);
        const zip_int64_t read = zip_fread(file.get(), data.data(), stat.size);
        if (read != zip_int64_t(stat.size)) {
            throw fail(QStringLiteral("part %1 is damaged").arg(QString::fromStdString(name)));
        }
        package.entries_.push_back({name, std::move(data)});
    }
    if (!package.has("word/document.xml")) {
        throw fail(QStringLiteral("the package has no main document part"));
    }
    return package;
}

Package Package::fromFile(const QString& path) {
    QFile file(path);
    if (!file.exists()) {
        throw DocumentError(QStringLiteral("%1: the file does not exist").arg(path));
    }
    // Tested before reading so that an oversized file is not loaded; fromBytes then applies the
    // same limit to the unpacked sizes.
    if (file.size() > kMaxPackageBytes) {
        throw DocumentError(QStringLiteral("%1: the file is too large (%2 bytes)").arg(path).arg(file.size()));
    }
    if (!file.open(QIODevice::ReadOnly)) {
        throw DocumentError(QStringLiteral("%1: %2").arg(path, file.errorString()));
    }
    return fromBytes(file.readAll(), path);
}

QByteArray Package::toBytes() const {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!target) {
        throw DocumentError(QStringLiteral("%1: %2").arg(origin_, zipMessage(&error)));
    }
    // The archive releases one reference when it is closed or discarded; this extra one keeps the
    // finished bytes readable after zip_close.
    zip_source_keep(target);
    std::unique_ptr<zip_source_t, decltype(&zip_source_free)> keep(target, &zip_source_free);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    if (!archive) {
        const QString cause = zipMessage(&error);
        zip_error_fini(&error);
        throw DocumentError(QStringLiteral("%1: %2").arg(origin_, cause));
    }
    zip_error_fini(&error);
    for (const Entry& entry : entries_) {
        // The source only points at the entry's bytes, which libzip reads during zip_close, so
        // entries_ must stay unchanged until then. A successful zip_file_add takes over the
        // source; after a failed one it is ours to free.
        zip_source_t* data = zip_source_buffer(archive, entry.bytes.constData(), zip_uint64_t(entry.bytes.size()), 0);
        const zip_int64_t index = data ? zip_file_add(archive, entry.name.c_str(), data, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (data) {
                zip_source_free(data);
            }
            const QString cause = QString::fromUtf8(zip_strerror(archive));
            zip_discard(archive);
            throw DocumentError(QStringLiteral("%1: %2").arg(origin_, cause));
        }
        // Small parts (the package's lists, relationships, properties) are stored as they
        // are: compressing them gains a few bytes and costs a compressor set up per part.
        if (entry.bytes.size() < kStoredPartBytes) {
            zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_STORE, 0);
        }
    }
    // The parts are compressed and written here. A failed close leaves the archive open, so it
    // still has to be discarded, after its message was copied.
    if (zip_close(archive) != 0) {
        const QString cause = QString::fromUtf8(zip_strerror(archive));
        zip_discard(archive);
        throw DocumentError(QStringLiteral("%1: %2").arg(origin_, cause));
    }
    QByteArray bytes;
    if (zip_source_open(target) == 0) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_source_stat(target, &stat) == 0 && (stat.valid & ZIP_STAT_SIZE)) {
            bytes.resize(qsizetype(stat.size));
            if (zip_source_read(target, bytes.data(), stat.size) != zip_int64_t(stat.size)) {
                bytes.clear();
            }
        }
        zip_source_close(target);
    }
    // A target that cannot be opened, has no known size or is read short leaves bytes empty, so
    // one test covers these cases.
    if (bytes.isEmpty()) {
        throw DocumentError(QStringLiteral("%1: the package could not be written").arg(origin_));
    }
    return bytes;
}

void Package::saveTo(const QString& path) const {
    const QByteArray bytes = toBytes();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        throw DocumentError(QStringLiteral("%1 cannot be saved in %2: %3")
                                .arg(QFileInfo(path).fileName(), QFileInfo(path).absolutePath(), file.errorString()));
    }
}

bool Package::has(const std::string& name) const {
    for (const Entry& entry : entries_) {
        if (entry.name == name) {
            return true;
        }
    }
    return false;
}

// The reference points into the list and holds only until the next setPart, which may overwrite
// the bytes or move the entries. An absent part and an empty one look alike here; has() tells them
// apart.
const QByteArray& Package::part(const std::string& name) const {
    static const QByteArray empty;
    for (const Entry& entry : entries_) {
        if (entry.name == name) {
            return entry.bytes;
        }
    }
    return empty;
}

// Replacing in place keeps the part's position in the archive; a new name goes to the end.
void Package::setPart(const std::string& name, const QByteArray& bytes) {
    for (Entry& entry : entries_) {
        if (entry.name == name) {
            entry.bytes = bytes;
            return;
        }
    }
    entries_.push_back({name, bytes});
}

std::vector<std::string> Package::names() const {
    std::vector<std::string> result;
    for (const Entry& entry : entries_) {
        result.push_back(entry.name);
    }
    return result;
}

}  // namespace platform::wordproc
