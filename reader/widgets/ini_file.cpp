/*
 * Holds an INI file in memory as a list of text lines and edits that list in place, so comments,
 * blank lines and entry order survive a save. The constructor loads the lines; reads and writes
 * find a section's header first and then look for the name between it and the next header. Changes
 * set a dirty flag, and the file on disk stays as it was until Flush or the destructor writes the
 * list out.
 */
#include "reader/widgets/ini_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

namespace widgets {

namespace {

bool isHeader(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(u'[') && t.endsWith(u']');
}

// Expects a line that isHeader accepted, since it cuts off the first and last characters
// unchecked; "[ Main ]" gives "Main".
QString headerName(const QString& line) {
    const QString t = line.trimmed();
    return t.mid(1, t.size() - 2).trimmed();
}

}  // namespace

TIniFile::TIniFile(const QString& fileName) {
    QString name = fileName;
    name.replace(u'\\', u'/');
    path_ = QFileInfo(name).isAbsolute()
                ? name
                : QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)).filePath(name);
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        const QByteArray bytes = file.readAll();
        // A file in a single-byte code page is kept in it, so that lines this file does
        // not change are written back byte for byte.
        utf8_ = QUtf8StringView(bytes).isValidUtf8();
        lines_ = (utf8_ ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes)).split(u'\n');
        // A final line break leaves an empty piece after the split; dropping it keeps the file
        // from growing by a blank line at each save.
        if (!lines_.isEmpty() && lines_.last().isEmpty()) lines_.removeLast();
        for (QString& line : lines_) {
            if (line.endsWith(u'\r')) line.chop(1);
        }
    }
}

TIniFile::~TIniFile() {
    Flush();
}

// The first matching header wins, so a later section of the same name is not looked at.
qsizetype TIniFile::sectionLine(const QString& section) const {
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        if (isHeader(lines_[i]) && headerName(lines_[i]).compare(section, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

qsizetype TIniFile::sectionEnd(qsizetype headerLine) const {
    qsizetype i = headerLine + 1;
    while (i < lines_.size() && !isHeader(lines_[i])) ++i;
    return i;
}

qsizetype TIniFile::valueLine(qsizetype headerLine, const QString& name) const {
    const qsizetype end = sectionEnd(headerLine);
    for (qsizetype i = headerLine + 1; i < end; ++i) {
        const qsizetype eq = lines_[i].indexOf(u'=');
        // Requiring eq > 0 skips lines with no name before the sign. A line such as ";Left=5" has
        // the name ";Left" and so does not match "Left".
        if (eq > 0 && lines_[i].left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return i;
    }
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& name, const QString& def) const {
    const qsizetype header = sectionLine(section);
    if (header < 0) return def;
    const qsizetype line = valueLine(header, name);
    if (line < 0) return def;
    QString value = lines_[line].mid(lines_[line].indexOf(u'=') + 1).trimmed();
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front()) {
        value = value.mid(1, value.size() - 2);
    }
    return value;
}

void TIniFile::WriteString(const QString& section, const QString& name, const QString& value) {
    // Line breaks would split the entry; they cannot be kept in a plain INI value.
    QString flat = value;
    flat.replace(u'\r', u' ').replace(u'\n', u' ');
    const QString entry = name + u'=' + flat;
    qsizetype header = sectionLine(section);
    if (header < 0) {
        lines_ << u'[' + section + u']' << entry;
    } else if (const qsizetype line = valueLine(header, name); line >= 0) {
        lines_[line] = entry;
    } else {
        // With the header at 0, an entry at 1, a blank line at 2 and the next header at 3, the new
        // entry goes in at 2, keeping the gap between sections.
        qsizetype at = sectionEnd(header);
        while (at > header + 1 && lines_[at - 1].trimmed().isEmpty()) --at;  // before trailing blank lines
        lines_.insert(at, entry);
    }
    dirty_ = true;
}

void TIniFile::EraseSection(const QString& section) {
    const qsizetype header = sectionLine(section);
    if (header < 0) return;
    lines_.erase(lines_.begin() + header, lines_.begin() + sectionEnd(header));
    dirty_ = true;
}

bool TIniFile::SectionExists(const QString& section) const {
    return sectionLine(section) >= 0;
}

// QSaveFile replaces the target at commit, so a failed write leaves the old file whole. The dirty
// flag is cleared after that alone, which lets a later call, or the destructor, try again.
bool TIniFile::Flush() {
    if (!dirty_) return true;
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) return false;
    for (const QString& line : lines_) {
        file.write(utf8_ ? line.toUtf8() : line.toLatin1());
        file.write("\n");
    }
    if (!file.commit()) return false;
    dirty_ = false;
    return true;
}

}  // namespace widgets
