#pragma once
// Desktop entries (".desktop" and ".directory" files) in the form desktop menus read:
// values escaped, "Exec=" arguments quoted where they hold a reserved character, literal
// "%" doubled.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace platform::freedesktop {

// One argument of an "Exec=" line: as it is when it holds no reserved character, else
// between double quotes with '"', '`', '$' and '\' escaped by a backslash; an empty
// argument is "". A '%' becomes "%%" so that it is no field code.
QString quoteExecArgument(const QString& argument);
// The arguments quoted and joined by blanks, and `fieldCode` ("%f", "%U"...) appended
// when given: the line before the value escaping of writeEntry.
QString execLine(const QStringList& arguments, const QString& fieldCode = {});

// A command line as the program manager takes it: blank-separated words, a part between
// double quotes keeping its blanks ("\"/opt/my books/tarnview\" Manual.aeh").
QStringList splitCommandLine(const QString& commandLine);
// The program quoted when it holds a blank, as the program manager's command lines
// write it.
QString quoteProgram(const QString& program);

struct DesktopEntry {
    QString type = QStringLiteral("Application");  // or "Directory"
    QString name;
    QString comment;
    QStringList exec;       // the program and its arguments, unquoted
    QString execFieldCode;  // "%f" for an entry that opens a file
    QString icon;
    QStringList categories;
    QStringList mimeTypes;
    bool noDisplay = false;
};

// The entry's text in UTF-8, group "[Desktop Entry]".
QByteArray entryText(const DesktopEntry& entry);
// A value of type string or localestring as it is stored: '\' doubled, line breaks and
// tabs as "\n", "\r", "\t", a leading blank as "\s".
QString escapeValue(const QString& value);

// The "Name=" of an entry file, unescaped; empty when the file has none.
QString entryName(const QString& path);

}  // namespace platform::freedesktop
