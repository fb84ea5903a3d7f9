#pragma once
// A word-processing package (.docx content, whatever the file's extension): the zip
// entries kept in their order as bytes, so that parts we do not understand are written
// back as they were read. Damaged packages raise `DocumentError` naming the file and
// the cause; nothing is half-read.

#include <QByteArray>
#include <QString>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::wordproc {

class DocumentError : public std::runtime_error {
public:
    explicit DocumentError(const QString& message);
    QString message() const { return QString::fromUtf8(what()); }
};

class Package {
public:
    // Parts larger than this, or packages whose parts add up to more, are refused
    // before anything is inflated.
    static constexpr qint64 kMaxPartBytes = 64ll * 1024 * 1024;
    static constexpr qint64 kMaxPackageBytes = 256ll * 1024 * 1024;
    // Parts smaller than this are written uncompressed.
    static constexpr qint64 kStoredPartBytes = 4096;

    // `origin` names the data in messages (normally the file's path).
    static Package fromBytes(const QByteArray& bytes, const QString& origin);
    static Package fromFile(const QString& path);

    QByteArray toBytes() const;
    // Writes a temporary file beside `path` and renames it over `path`, so a failed
    // save leaves the earlier file as it was.
    void saveTo(const QString& path) const;

    bool has(const std::string& name) const;
    const QByteArray& part(const std::string& name) const;  // empty when absent
    void setPart(const std::string& name, const QByteArray& bytes);
    std::vector<std::string> names() const;
    QString origin() const { return origin_; }

private:
    struct Entry {
        std::string name;
        QByteArray bytes;
    };
    std::vector<Entry> entries_;
    QString origin_;
};

}  // namespace platform::wordproc
