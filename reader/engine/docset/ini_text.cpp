/*
 * Reads, looks up, changes and rewrites a small INI file held as a list of lines. Lookups first
 * find the section header, then search for the key up to the next header, and an index of -1
 * stands for missing at both steps. SetValue uses the same lookups and touches one entry, or adds
 * the section and entry at the end. Changes stay in memory until Save.
 */
#include "reader/engine/docset/ini_text.h"

#include <QFile>
#include <QSaveFile>

namespace engine {
namespace {

bool isSectionLine(const QString& line) {
    const QString t = line.trimmed();
    return t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'));
}

// A line without '=' gives an empty name and so matches no key that has one.
QString keyOf(const QString& line) {
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

}  // namespace

IniText IniText::Load(const QString& path) {
    IniText ini;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Stored as single-byte text, like the rest of a book's files.
        const QString text = QString::fromLatin1(file.readAll());
        ini.lines_ = text.split(QLatin1Char('\n'));
        for (QString& line : ini.lines_) {
            if (line.endsWith(QLatin1Char('\r'))) {
                line.chop(1);
            }
        }
        // Trailing blank lines are dropped, so an added section follows the last line with text;
        // Save writes the final line break again.
        while (!ini.lines_.isEmpty() && ini.lines_.last().isEmpty()) {
            ini.lines_.removeLast();
        }
    }
    return ini;
}

int IniText::SectionLine(const QString& section) const {
    for (int i = 0; i < lines_.size(); ++i) {
        const QString t = lines_[i].trimmed();
        if (isSectionLine(t) && t.mid(1, t.size() - 2).trimmed().compare(section, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

int IniText::SectionEnd(int header) const {
    int end = header + 1;
    while (end < lines_.size() && !isSectionLine(lines_[end])) {
        ++end;
    }
    return end;
}

int IniText::KeyLine(int header, const QString& key) const {
    const int end = SectionEnd(header);
    for (int i = header + 1; i < end; ++i) {
        if (keyOf(lines_[i]).compare(key, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QString IniText::Value(const QString& section, const QString& key) const {
    const int header = SectionLine(section);
    if (header < 0) {
        return {};
    }
    const int line = KeyLine(header, key);
    if (line < 0) {
        return {};
    }
    // Only the name is trimmed: the value is all that follows the first '=', so "pass3=a=b" gives
    // "a=b".
    return lines_[line].mid(lines_[line].indexOf(QLatin1Char('=')) + 1);
}

void IniText::SetValue(const QString& section, const QString& key, const QString& value) {
    const QString entry = key + QLatin1Char('=') + value;
    int header = SectionLine(section);
    if (header < 0) {
        lines_.append(QLatin1Char('[') + section + QLatin1Char(']'));
        lines_.append(entry);
        return;
    }
    const int line = KeyLine(header, key);
    if (line >= 0) {
        lines_[line] = entry;
    } else {
        // A new key goes just before the next header, after whatever lines close the section.
        lines_.insert(SectionEnd(header), entry);
    }
}

bool IniText::Save(const QString& path) const {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        return false;
    }
    file.write(lines_.join(QStringLiteral("\r\n")).toLatin1() + "\r\n");
    return file.commit();
}

}  // namespace engine
