#pragma once
// A plain INI file: "[Section]" lines and "Name=Value" lines, section and value names
// compared without regard to case, other lines kept as they are. Reading a value strips
// one pair of matching quotes around it, as the platform's profile routines do. Changes
// are written back atomically by Flush (and on destruction). A file that is not UTF-8
// is kept in its single-byte code page.

#include <QString>
#include <QStringList>

namespace widgets {

class TIniFile {
public:
    // A relative name lies in the user's configuration folder.
    explicit TIniFile(const QString& fileName);
    ~TIniFile();
    TIniFile(const TIniFile&) = delete;
    TIniFile& operator=(const TIniFile&) = delete;

    QString FileName() const { return path_; }
    QString ReadString(const QString& section, const QString& name, const QString& def) const;
    void WriteString(const QString& section, const QString& name, const QString& value);
    void EraseSection(const QString& section);
    bool SectionExists(const QString& section) const;
    // Writes pending changes; false when the file could not be written.
    bool Flush();

private:
    qsizetype sectionLine(const QString& section) const;  // -1 when missing
    qsizetype sectionEnd(qsizetype headerLine) const;
    qsizetype valueLine(qsizetype headerLine, const QString& name) const;

    QString path_;
    QStringList lines_;
    bool dirty_ = false;
    bool utf8_ = true;
};

}  // namespace widgets
