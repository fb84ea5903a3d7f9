#pragma once
// Registry stand-in: keys with string and integer values under three roots, kept as
// readable files under $XDG_CONFIG_HOME. Key paths and value names compare without
// regard to letter case ("...\active" and "...\Active" are one key); "\" separates
// key names, and leading or trailing separators are ignored. Every change is written
// atomically (temporary file, then rename), so a crash never leaves a half-written store.

#include <QString>
#include <QStringList>
#include <optional>

namespace platform::registry {

enum class Root { CurrentUser, LocalMachine, ClassesRoot };

// One open key. Cheap to copy; it names the key, it holds no file handle.
class Key {
public:
    // Opens the key; with create, missing keys on the way are made. Answers nothing
    // when the key does not exist (and create is false) or the store cannot be written.
    static std::optional<Key> open(Root root, const QString& path, bool create = false);
    static bool exists(Root root, const QString& path);
    // Removes the key with all its sub-keys and values. False when there was none.
    static bool remove(Root root, const QString& path);

    Root root() const { return root_; }
    QString path() const { return path_; }  // as normalised: no leading or trailing "\"

    std::optional<QString> readString(const QString& name) const;
    // A value stored as an integer, or a string value that is a decimal number.
    std::optional<qint64> readInteger(const QString& name) const;
    bool writeString(const QString& name, const QString& value);
    bool writeInteger(const QString& name, qint64 value);
    bool hasValue(const QString& name) const;
    bool removeValue(const QString& name);
    QStringList valueNames() const;   // as first written, in writing order
    QStringList subKeyNames() const;  // own sub-keys only

private:
    Key(Root root, QString path) : root_(root), path_(std::move(path)) {}
    Root root_;
    QString path_;
};

// A key opened as an INI-style registry file: each section is a sub-key of the key,
// each entry a string value of that sub-key.
class IniKey {
public:
    IniKey(Root root, const QString& path);

    QString readString(const QString& section, const QString& name, const QString& fallback) const;
    qint64 readInteger(const QString& section, const QString& name, qint64 fallback) const;
    bool readBool(const QString& section, const QString& name, bool fallback) const;  // "0"/"1"
    void writeString(const QString& section, const QString& name, const QString& value);
    void writeInteger(const QString& section, const QString& name, qint64 value);
    void writeBool(const QString& section, const QString& name, bool value);
    bool sectionExists(const QString& section) const;
    bool valueExists(const QString& section, const QString& name) const;
    QStringList sections() const;
    QStringList sectionValueNames(const QString& section) const;
    void eraseSection(const QString& section);
    void removeValue(const QString& section, const QString& name);

private:
    Root root_;
    QString path_;
};

}  // namespace platform::registry
