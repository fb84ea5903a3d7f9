// Feeds arbitrary bytes to the widget library's file readers: the version block search
// of a program file, and an INI file that is read, changed and written back.

#include "reader/widgets/api_thing.h"
#include "reader/widgets/ini_file.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return 0;
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    widgets::TVSFixedFileInfo record;
    widgets::TtvAPIThing::ReadVersionInfo(path, record);
    {
        widgets::TIniFile ini(path);
        const QString value = ini.ReadString(QStringLiteral("TMainForm"), QStringLiteral("NormPos"), QString());
        ini.WriteString(QStringLiteral("TMainForm"), QStringLiteral("NormPos"), value + QStringLiteral("x"));
        ini.EraseSection(QStringLiteral("Other"));
        ini.WriteString(QStringLiteral("New"), QStringLiteral("Visible"), QStringLiteral("1"));
        ini.Flush();
    }
    // What was written reads back.
    const widgets::TIniFile again(path);
    if (again.ReadString(QStringLiteral("New"), QStringLiteral("Visible"), QString()) != QStringLiteral("1")) {
        __builtin_trap();
    }
    return 0;
}
