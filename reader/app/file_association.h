#pragma once
// The association of a file extension with a program, kept under the classes root of
// the registry: the extension's key names a file-type key, which holds the type's name,
// its icon and the commands of its verbs. Saving an association also publishes it to
// the desktop (the type's MIME package, the program's entry, the default program).

#include <QString>

namespace readerapp {

enum class TParamPos { ppBefore, ppAfter };

class TATShell {
public:
    // Setting the extension loads its current association; false when there is none (all
    // other properties are then cleared). Stored in lower case with a leading ".".
    bool SetExtension(const QString& extension);
    QString Extension() const { return extension_; }

    QString KeyName;  // the file-type key
    QString TypeName;
    QString IconPath;
    QString PathToApp;
    bool ShowInNew = false;
    bool QuickView = false;
    QString ShellCommands;  // items "verb|parameters," besides "open"
    TParamPos ParamPos = TParamPos::ppBefore;

    // The program of the extension's current association: the first word of its open
    // command (between double quotes when it has them), or without an open command the
    // file-type key's value; empty without an association.
    QString GetAssociatedProgram() const;

    // Writes the association when KeyName, Extension, IconPath and TypeName are set and
    // PathToApp is a file ("Error: Program not found: " + path otherwise; nothing is
    // written), then tells the desktop. A program path with blanks is stored quoted, so
    // loading gives it back.
    bool Save();

    // The properties as a record of 1539 bytes: six short strings (a length byte and 255
    // bytes each: extension, key name, type name, icon path, program path, shell
    // commands, as UTF-8) and three flag bytes (new-file entry, quick view, parameter
    // position). A text over 255 bytes is refused with a message and nothing is
    // written; a file that cannot be made gives "Could not open " + name.
    bool SaveToFile(const QString& fileName) const;
    // Reads such a record; a missing or damaged file gives "Could not open " + name and
    // changes nothing.
    bool LoadFromFile(const QString& fileName);

    // Copies the properties to and from the key prefix + "\" + extension (classes root).
    bool BackupTo(const QString& keyPrefix) const;
    bool RestoreFrom(const QString& keyPrefix);

    // The first word of a command: up to the closing double quote when it begins with
    // one, else up to the first blank.
    static QString CommandProgram(const QString& command);
    // The MIME type the desktop knows the extension's files by.
    static QString MimeTypeFor(const QString& extension);

private:
    void Clear();
    void Publish() const;

    QString extension_;
};

// The extension in lower case with a leading "." ("AEH" → ".aeh").
QString NormaliseExtension(const QString& extension);

}  // namespace readerapp
