/*
 * Links a file extension to a program: the registry's classes root holds the link, and Publish()
 * repeats it for the freedesktop desktop. SetExtension() reads the registered state into the
 * fields, Save() checks them, writes them back and then publishes. The same fields can go to a
 * fixed-size file or to a backup key and return from there, which changes the object but not the
 * registration until Save() is called. extension_ names the key that most of these calls work on,
 * so it must be set first. Further verbs travel in ShellCommands as items of the form
 * verb|parameters, each ended by a comma.
 */
#include "reader/app/file_association.h"

#include "platform/freedesktop/file_types.h"
#include "platform/registry/registry.h"
#include "reader/engine/util/messages.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <array>

namespace readerapp {
namespace {

using platform::registry::Key;
using platform::registry::Root;

constexpr int kShortStringBytes = 256;  // a length byte and 255 bytes of text
constexpr int kStrings = 6;
// Six strings of 256 bytes are followed by one byte each for ShowInNew, QuickView and ParamPos.
constexpr int kRecordBytes = kStrings * kShortStringBytes + 3;
static_assert(kRecordBytes == 1539);

// A key's default value (the value without a name); empty when key or value is missing.
QString defaultValue(const QString& path) {
    const auto key = Key::open(Root::ClassesRoot, path);
    return key ? key->readString(QString()).value_or(QString()) : QString();
}

bool writeDefault(const QString& path, const QString& value) {
    auto key = Key::open(Root::ClassesRoot, path, true);
    return key && key->writeString(QString(), value);
}

// The part of a command after its program, "%1" removed and blanks trimmed.
QString commandParameters(const QString& command) {
    QString rest = command.trimmed();
    const QString program = TATShell::CommandProgram(rest);
    // CommandProgram() returns the path without its quotes, so two more characters are skipped for
    // a quoted one. A quoted path of 17 characters takes up 19. If the closing quote is missing,
    // the start lies past the end and nothing remains.
    rest = rest.mid(rest.startsWith(u'"') ? program.size() + 2 : program.size());
    rest.remove(QStringLiteral("%1"));
    return rest.trimmed();
}

QString quotedProgram(const QString& path) {
    // Quotes are needed as soon as the path has a blank, because CommandProgram() ends an unquoted
    // program at the first one.
    return path.contains(u' ') ? u'"' + path + u'"' : path;
}

}  // namespace

// " AEH" and ".aeh" both become ".aeh". Empty text becomes a lone dot, which Save() refuses.
QString NormaliseExtension(const QString& extension) {
    const QString lower = extension.trimmed().toLower();
    return lower.startsWith(u'.') ? lower : u'.' + lower;
}

QString TATShell::CommandProgram(const QString& command) {
    const QString text = command.trimmed();
    if (text.startsWith(u'"')) {
        const qsizetype close = text.indexOf(u'"', 1);
        // With no closing quote everything after the opening one counts as the program.
        return close < 0 ? text.mid(1) : text.mid(1, close - 1);
    }
    return text.section(u' ', 0, 0);
}

QString TATShell::MimeTypeFor(const QString& extension) {
    const QString normal = NormaliseExtension(extension);
    if (normal == u".aeh") return QStringLiteral("application/x-aeh-ebook");
    // The dot is dropped: ".abc" gives application/x-abc.
    return QStringLiteral("application/x-") + normal.mid(1);
}

// extension_ and ParamPos keep their values.
void TATShell::Clear() {
    KeyName.clear();
    TypeName.clear();
    IconPath.clear();
    PathToApp.clear();
    ShowInNew = false;
    QuickView = false;
    ShellCommands.clear();
}

bool TATShell::SetExtension(const QString& extension) {
    extension_ = NormaliseExtension(extension);
    if (!Key::exists(Root::ClassesRoot, extension_)) {
        // An unregistered extension is still remembered, so the caller can fill in the fields and
        // register it with Save().
        Clear();
        return false;
    }
    KeyName = defaultValue(extension_);
    IconPath = defaultValue(KeyName + QStringLiteral("\\DefaultIcon"));
    PathToApp = CommandProgram(defaultValue(KeyName + QStringLiteral("\\Shell\\Open\\Command")));
    TypeName = defaultValue(KeyName);
    QuickView = Key::exists(Root::ClassesRoot, KeyName + QStringLiteral("\\QuickView"));
    ShowInNew = Key::exists(Root::ClassesRoot, extension_ + QStringLiteral("\\ShellNew"));
    ShellCommands.clear();
    if (const auto shell = Key::open(Root::ClassesRoot, KeyName + QStringLiteral("\\Shell"))) {
        for (const QString& verb : shell->subKeyNames()) {
            // The open command is already held in PathToApp, and Save() writes it separately.
            if (verb.toUpper() == u"OPEN") continue;
            const QString command = defaultValue(shell->path() + u'\\' + verb + QStringLiteral("\\Command"));
            // A print verb with the command "reader /p %1" is stored as "print|/p,". Save() splits
            // at the commas and then at the first bar.
            ShellCommands += verb + u'|' + commandParameters(command) + u',';
        }
    }
    return true;
}

QString TATShell::GetAssociatedProgram() const {
    // Reads the registry afresh instead of using PathToApp, so the answer does not depend on field
    // changes not yet saved. It is empty when the extension or the type it names has no key.
    const auto extensionKey = Key::open(Root::ClassesRoot, extension_);
    if (!extensionKey) return {};
    const QString fileType = extensionKey->readString(QString()).value_or(QString());
    if (fileType.isEmpty() || !Key::exists(Root::ClassesRoot, fileType)) return {};
    const QString command = fileType + QStringLiteral("\\Shell\\Open\\Command");
    if (Key::exists(Root::ClassesRoot, command)) return CommandProgram(defaultValue(command));
    return defaultValue(fileType);
}

bool TATShell::Save() {
    // Missing fields are refused without a message; only a program that does not exist is reported
    // to the user.
    if (KeyName.isEmpty() || extension_.isEmpty() || extension_ == u"." || IconPath.isEmpty() || TypeName.isEmpty())
        return false;
    if (!QFileInfo(PathToApp).isFile()) {
        engine::ShowError(QStringLiteral("Error: Program not found: ") + PathToApp);
        return false;
    }
    const QString program = quotedProgram(PathToApp);
    bool ok = writeDefault(extension_, KeyName);
    if (ShowInNew) {
        auto shellNew = Key::open(Root::ClassesRoot, extension_ + QStringLiteral("\\ShellNew"), true);
        // The write stands before "&& ok" here and in the lines below, so each is attempted even
        // after an earlier one failed. Turning the order round would skip the rest after the first
        // failure.
        ok = shellNew && shellNew->writeString(QStringLiteral("Nullfile"), QString()) && ok;
        ok = writeDefault(KeyName + QStringLiteral("\\ShellNew"), QStringLiteral("Nullfile")) && ok;
    }
    ok = writeDefault(KeyName, TypeName) && ok;
    ok = writeDefault(KeyName + QStringLiteral("\\shell\\open\\command"), program + QStringLiteral(" %1")) && ok;
    ok = writeDefault(KeyName + QStringLiteral("\\DefaultIcon"), IconPath) && ok;
    if (QuickView) ok = writeDefault(KeyName + QStringLiteral("\\QuickView"), QStringLiteral("*")) && ok;
    for (const QString& item : ShellCommands.split(u',', Qt::SkipEmptyParts)) {
        const QString verb = item.section(u'|', 0, 0);
        const QString parameters = item.section(u'|', 1);
        QString command = program + QStringLiteral(" %1");
        // For the parameters /p, ppBefore gives "reader /p %1" and ppAfter gives "reader %1 /p".
        // Without parameters the verb gets the plain open command.
        if (!parameters.isEmpty())
            command = ParamPos == TParamPos::ppBefore ? program + u' ' + parameters + QStringLiteral(" %1")
                                                      : program + QStringLiteral(" %1 ") + parameters;
        ok = writeDefault(KeyName + QStringLiteral("\\shell\\") + verb + QStringLiteral("\\command"), command) && ok;
    }
    // Runs whatever the registry writes returned; the result speaks for those writes alone.
    Publish();
    return ok;
}

void TATShell::Publish() const {
    // The desktop finds the type by name and by content, and opens it with our program.
    namespace fd = platform::freedesktop;
    const QString mimeType = MimeTypeFor(extension_);
    // The name pattern is a star and the extension, such as *.aeh. Only .aeh files are also
    // recognised by their first bytes.
    fd::MimeTypeDefinition definition{mimeType, TypeName, {u'*' + extension_}, {}};
    if (extension_ == u".aeh") definition.magicAtStart = "ORVO";
    fd::installMimeType(definition);
    fd::DesktopEntry entry;
    entry.name = QFileInfo(PathToApp).completeBaseName();
    // The shown name comes from the program's file name: /usr/bin/reader becomes "Reader".
    if (!entry.name.isEmpty()) entry.name[0] = entry.name[0].toUpper();
    entry.comment = TypeName;
    entry.exec = {PathToApp};
    entry.execFieldCode = QStringLiteral("%f");
    entry.mimeTypes = {mimeType};
    entry.noDisplay = true;  // opened from files; the menu items start it otherwise
    const QString desktopId = KeyName.toLower() + QStringLiteral(".desktop");
    fd::installApplication(desktopId, entry);
    fd::setDefaultApplication(mimeType, desktopId);
    // Announced last, when the type, the application and the default are in place.
    fd::associationsChanged();
}

bool TATShell::SaveToFile(const QString& fileName) const {
    const std::array<QString, kStrings> texts = {extension_, KeyName, TypeName, IconPath, PathToApp, ShellCommands};
    QByteArray record;
    for (const QString& text : texts) {
        const QByteArray bytes = text.toUtf8();
        // The limit counts UTF-8 bytes, not characters, because the length must fit in one byte:
        // 200 letters of two bytes each are already too long.
        if (bytes.size() > kShortStringBytes - 1) {
            engine::ShowError(QStringLiteral("Could not save ") + fileName + QStringLiteral(": the text \"") +
                              text.left(40) + QStringLiteral("...\" is longer than 255 bytes"));
            return false;
        }
        record += char(bytes.size());
        record += bytes;
        // Zeros fill the field to 256 bytes with its length byte, so LoadFromFile() finds string i
        // at i * 256.
        record += QByteArray(kShortStringBytes - 1 - bytes.size(), '\0');
    }
    record += char(ShowInNew ? 1 : 0);
    record += char(QuickView ? 1 : 0);
    record += char(ParamPos == TParamPos::ppAfter ? 1 : 0);
    QSaveFile file(fileName);
    // QSaveFile replaces the old file only on commit, so a failed write leaves the previous one
    // intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(record) != record.size() || !file.commit()) {
        engine::ShowError(QStringLiteral("Could not open ") + fileName);
        return false;
    }
    return true;
}

bool TATShell::LoadFromFile(const QString& fileName) {
    QFile file(fileName);
    QByteArray record;
    // One byte more than a record is asked for, so that a longer file shows up as the wrong size.
    // A file that cannot be opened leaves the record empty and fails the same check.
    if (file.open(QIODevice::ReadOnly)) record = file.read(kRecordBytes + 1);
    bool sound = record.size() == kRecordBytes;
    std::array<QString, kStrings> texts;
    for (int i = 0; sound && i < kStrings; ++i) {
        const QByteArray field = record.mid(i * kShortStringBytes, kShortStringBytes);
        // The cast matters for lengths above 127, which would be negative where char is signed.
        const int length = static_cast<unsigned char>(field[0]);
        const QByteArray bytes = field.mid(1, length);
        texts[i] = QString::fromUtf8(bytes);
        sound = texts[i].toUtf8() == bytes;  // no broken UTF-8
    }
    const QByteArray flags = record.right(3);
    for (char flag : flags) sound = sound && (flag == 0 || flag == 1);
    // The extension must be empty or already in normal form; ".AEH" is refused.
    if (sound) sound = texts[0].isEmpty() || texts[0] == NormaliseExtension(texts[0]);
    if (!sound) {
        engine::ShowError(QStringLiteral("Could not open ") + fileName);
        return false;
    }
    // The fields are set only after every check has passed, so a failed load leaves the object as
    // it was.
    extension_ = texts[0];
    KeyName = texts[1];
    TypeName = texts[2];
    IconPath = texts[3];
    PathToApp = texts[4];
    ShellCommands = texts[5];
    ShowInNew = flags[0] == 1;
    QuickView = flags[1] == 1;
    ParamPos = flags[2] == 1 ? TParamPos::ppAfter : TParamPos::ppBefore;
    return true;
}

bool TATShell::BackupTo(const QString& keyPrefix) const {
    // Each extension gets its own key below the prefix, so several can be backed up under one
    // prefix.
    auto key = Key::open(Root::ClassesRoot, keyPrefix + u'\\' + extension_, true);
    if (!key) return false;
    bool ok = key->writeString(QStringLiteral("KeyName"), KeyName);
    ok = key->writeString(QStringLiteral("TypeName"), TypeName) && ok;
    ok = key->writeString(QStringLiteral("IconPath"), IconPath) && ok;
    ok = key->writeString(QStringLiteral("PathToApp"), PathToApp) && ok;
    ok = key->writeString(QStringLiteral("ShellCommands"), ShellCommands) && ok;
    ok = key->writeInteger(QStringLiteral("ShowInNew"), ShowInNew) && ok;
    ok = key->writeInteger(QStringLiteral("QuickView"), QuickView) && ok;
    ok = key->writeInteger(QStringLiteral("ParamPos"), ParamPos == TParamPos::ppAfter) && ok;
    return ok;
}

bool TATShell::RestoreFrom(const QString& keyPrefix) {
    const auto key = Key::open(Root::ClassesRoot, keyPrefix + u'\\' + extension_);
    if (!key) return false;
    // Missing values do not fail the restore: texts become empty, and flags count as set only when
    // the stored number is exactly 1. extension_ is not restored, as it is what finds the key.
    const auto text = [&](const char* name) { return key->readString(QString::fromLatin1(name)).value_or(QString()); };
    const auto flag = [&](const char* name) { return key->readInteger(QString::fromLatin1(name)).value_or(0) == 1; };
    KeyName = text("KeyName");
    TypeName = text("TypeName");
    IconPath = text("IconPath");
    PathToApp = text("PathToApp");
    ShellCommands = text("ShellCommands");
    ShowInNew = flag("ShowInNew");
    QuickView = flag("QuickView");
    ParamPos = flag("ParamPos") ? TParamPos::ppAfter : TParamPos::ppBefore;
    return true;
}

}  // namespace readerapp
