#pragma once
// A small INI file kept as its lines: sections "[name]" and "key=value" entries, names
// compared without case. Other lines (comments, other sections) are kept as they stand
// when a value is changed, and the file is replaced atomically.

#include <QString>
#include <QStringList>

namespace engine {

class IniText {
public:
    // A missing or unreadable file reads as empty.
    static IniText Load(const QString& path);
    QString Value(const QString& section, const QString& key) const;
    void SetValue(const QString& section, const QString& key, const QString& value);
    bool Save(const QString& path) const;
    const QStringList& Lines() const { return lines_; }

private:
    // The line index of the section header, -1 when missing.
    int SectionLine(const QString& section) const;
    // The line of the key inside the section that starts after `header`, -1 when missing.
    int KeyLine(int header, const QString& key) const;
    int SectionEnd(int header) const;

    QStringList lines_;
};

}  // namespace engine
