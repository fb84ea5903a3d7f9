// Reads arbitrary bytes as a book's ".erp" password file, looks passwords up, stores one
// and saves; the stored one reads back and the others keep their values.

#include "reader/engine/docset/content_password.h"
#include "reader/engine/docset/ini_text.h"

#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

// The input becomes a file on disk, pass0 to pass3 are read from it as a baseline, and pass7 is
// set before the file is saved and loaded afresh for the comparison. Because pass7 lies outside
// the baseline, storing it must leave those four values as they were. The temporary directory is
// shared by all runs, and truncation drops the previous input's bytes. If the file can't be opened
// or saved, the run ends without a verdict.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static QTemporaryDir dir;
    const QString path = engine::EbookPasswordFile(dir.filePath(QStringLiteral("book.aeh")));
    {
        // The block closes the file, which flushes it before Load reads the path.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            return 0;
        }
        file.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    const QString section = QStringLiteral("globalpasswords");
    engine::IniText ini = engine::IniText::Load(path);
    QStringList before;
    for (int n = 0; n < 4; ++n) {
        const QString password = ini.Value(section, QStringLiteral("pass%1").arg(n));
        before << password;
        engine::ContentKey(password);
    }
    ini.SetValue(section, QStringLiteral("pass7"), QStringLiteral("new password"));
    if (!ini.Save(path)) {
        return 0;
    }
    const engine::IniText again = engine::IniText::Load(path);
    if (again.Value(section, QStringLiteral("pass7")) != QStringLiteral("new password")) {
        __builtin_trap();
    }
    for (int n = 0; n < 4; ++n) {
        if (again.Value(section, QStringLiteral("pass%1").arg(n)) != before[n]) {
            __builtin_trap();
        }
    }
    return 0;
}
