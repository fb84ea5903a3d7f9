/*
 * Stores and fetches text values in the registry. The option, setting and extension functions
 * build a path under one base key and pass it to readValue or writeValue, which open the key for
 * that single call, so no value is cached between calls. ReadKeyString and AccessRegistryPath open
 * the key themselves because they answer differently when it cannot be opened. ExtensionViewerKind
 * combines the list of sub-keys with a stored value, and ShortColorName works without the
 * registry.
 */
#include "reader/engine/util/registry_options.h"

#include "platform/dialogs/dialogs.h"
#include "platform/registry/registry.h"
#include "reader/engine/util/hex_colour.h"

#include <array>
#include <utility>

namespace engine {
namespace {

using platform::registry::Key;
using platform::registry::Root;

const QString BaseKey = QStringLiteral("\\SOFTWARE\\OW\\Quillane_E\\");
const QString WindowsKey = QStringLiteral("\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\");

// A key that cannot be opened and a missing value both give an empty string, the same answer as a
// stored empty text.
QString readValue(Root root, const QString& key, const QString& name) {
    const std::optional<Key> opened = Key::open(root, key);
    return opened ? opened->readString(name).value_or(QString()) : QString();
}

// The third argument of Key::open asks for write access; if the key cannot be opened, the value is
// dropped without a message.
void writeValue(Root root, const QString& key, const QString& name, const QString& value) {
    if (std::optional<Key> opened = Key::open(root, key, true)) {
        opened->writeString(name, value);
    }
}

QString optionsKey() {
    return BaseKey + QStringLiteral("options\\");
}
QString settingKey(const QString& subKey) {
    return BaseKey + subKey + QLatin1Char('\\');
}
QString extensionKey(const QString& extension) {
    return BaseKey + QStringLiteral("ext\\") + extension;
}

}  // namespace

QString ReadOption(const QString& name) {
    return readValue(Root::CurrentUser, optionsKey(), name);
}

void WriteOption(const QString& name, const QString& value) {
    writeValue(Root::CurrentUser, optionsKey(), name, value);
}

void WriteOptionInt(const QString& name, qint64 number) {
    WriteOption(name, QString::number(number));
}

QString ReadSetting(const QString& subKey, const QString& name) {
    return readValue(Root::CurrentUser, settingKey(subKey), name);
}

void WriteSetting(const QString& subKey, const QString& name, const QString& value) {
    writeValue(Root::CurrentUser, settingKey(subKey), name, value);
}

void WriteSettingInt(const QString& subKey, const QString& name, qint64 number) {
    WriteSetting(subKey, name, QString::number(number));
}

void ListSettingKeys(const QString& subKey, QStringList& list) {
    // Clearing first means a key that cannot be opened leaves an empty list and not the caller's
    // old entries.
    list.clear();
    if (const std::optional<Key> opened = Key::open(Root::CurrentUser, settingKey(subKey))) {
        list = opened->subKeyNames();
    }
}

QString ReadKeyString(const QString& key, const QString& name) {
    const std::optional<Key> opened = Key::open(Root::CurrentUser, key);
    if (!opened) {
        return QStringLiteral("notfound");
    }
    return opened->readString(name).value_or(QString());
}

void WriteKeyString(const QString& key, const QString& name, const QString& value) {
    writeValue(Root::CurrentUser, key, name, value);
}

QString AccessRegistryPath(const QString& path, const QString& value, bool read) {
    const qsizetype split = path.lastIndexOf(QLatin1Char('\\'));
    if (split < 0) {
        return {};
    }
    const QString key = path.left(split);
    const QString name = path.mid(split + 1);
    // A path ending in a backslash has an empty name and stops here, before Key::open, so storing
    // to it creates no key.
    if (key.isEmpty() || name.isEmpty()) {
        return {};
    }
    // Write access is requested only for storing, so reading an absent key leads to the message
    // below.
    std::optional<Key> opened = Key::open(Root::CurrentUser, key, !read);
    if (!opened) {
        platform::dialogs::information(QString(), QStringLiteral("Key not found in registry:") + key +
                                                      QStringLiteral(", (string \"") + name + QStringLiteral("\")"));
        return {};
    }
    if (read) {
        return opened->readString(name).value_or(QString());
    }
    opened->writeString(name, value);
    return value;
}

void WriteWindowsSetting(const QString& subKey, const QString& name, const QString& value) {
    writeValue(Root::LocalMachine, WindowsKey + subKey, name, value);
}

void DeleteWindowsKey(const QString& subKey) {
    Key::remove(Root::LocalMachine, WindowsKey + subKey);
}

quint8 ExtensionViewerKind(const QString& extension, quint8 defaultKind) {
    QStringList known;
    ListSettingKeys(QStringLiteral("ext"), known);
    // The order matters because a position in this list can become the result; sorting makes it
    // independent of the order in which the registry lists the keys.
    known.sort(Qt::CaseInsensitive);
    const QString wanted = extension.toLower();
    qsizetype position = -1;
    for (qsizetype i = 0; i < known.size() && position < 0; ++i) {
        if (known[i].compare(wanted, Qt::CaseInsensitive) == 0) {
            position = i;
        }
    }
    if (position < 0) {
        return defaultKind;
    }
    const QString stored = readValue(Root::CurrentUser, extensionKey(wanted), QStringLiteral("comp"));
    // Tested before the conversion, since an empty text is not a number and would otherwise yield
    // the list position instead of 0.
    if (stored.isEmpty()) {
        return 0;
    }
    bool ok = false;
    const int number = stored.toInt(&ok);
    // Text that is not a number falls back to the position: with .avi, .mid and .wav known and
    // "player" stored for .wav, the result is 2.
    return static_cast<quint8>(ok ? number : position);
}

QString ExtensionViewerPath(const QString& extension) {
    return readValue(Root::CurrentUser, extensionKey(extension), QStringLiteral("appPath"));
}

QString ShortColorName(quint32 colour) {
    static constexpr std::array<std::pair<quint32, const char*>, 16> Names = {{
        {0x000000, "clBlack"},
        {0x000080, "clMaroon"},
        {0x008000, "clGreen"},
        {0x008080, "clOlive"},
        {0x800000, "clNavy"},
        {0x800080, "clPurple"},
        {0x808000, "clTeal"},
        {0x808080, "clGray"},
        {0xC0C0C0, "clSilver"},
        {0x0000FF, "clRed"},
        {0x00FF00, "clLime"},
        {0x00FFFF, "clYellow"},
        {0xFF0000, "clBlue"},
        {0xFF00FF, "clFuchsia"},
        {0xFFFF00, "clAqua"},
        {0xFFFFFF, "clWhite"},
    }};
    QString name;
    for (const auto& [value, text] : Names) {
        if (value == colour) {
            name = QString::fromLatin1(text);
        }
    }
    if (name.isEmpty()) {
        name = QLatin1Char('$') + QString::fromLatin1(HexDigits(colour, 8)).toUpper();
    }
    // Cuts the "cl" of a named colour. An unnamed one loses "$" and its first digit: 0x123456
    // becomes "$00123456" and then "0123456".
    return name.mid(2, 40);
}

}  // namespace engine
