/*
 * Converts a program's window list to compact JSON and back, and supplies the file path, service
 * name, process start time and clock that go with it. encodeEntry and decodeEntry share their key
 * names, so a key has to change in both. Decoding rejects the whole entry when its outer form is
 * wrong, but drops single windows that are damaged. Nothing is kept between calls.
 */
#include "platform/desktop/window_entry.h"

#include "platform/dde/names.h"

#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <ctime>

namespace platform::desktop {
namespace {

// A null image becomes an empty text, which iconFromText turns back into a null image. Base64 lets
// the PNG bytes travel in a JSON string.
QByteArray iconToText(const QImage& image) {
    if (image.isNull()) {
        return {};
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png.toBase64();
}

QImage iconFromText(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    QImage image;
    // Text that does not decode to a PNG leaves the image null, the same as no icon.
    image.loadFromData(QByteArray::fromBase64(text.toLatin1()), "PNG");
    return image;
}

// Guards the cast to ShowState in decodeEntry. A new show state needs this range widened too, or
// windows in that state are dropped on reading.
bool validState(int state) {
    return state >= 0 && state <= 3;
}

}  // namespace

QString desktopFolder() {
    return dde::runtimeFolder(QStringLiteral("tarn-desktop"));
}

QString entryFilePath(qint64 pid) {
    const QString folder = desktopFolder();
    // Without a folder the path is empty as well, rather than a file such as "/123.json" in the
    // root directory.
    return folder.isEmpty() ? QString() : folder + QStringLiteral("/%1.json").arg(pid);
}

QString requestService(qint64 pid) {
    return QStringLiteral("tarn-desktop-%1").arg(pid);
}

QByteArray encodeEntry(const ProcessEntry& entry) {
    QJsonArray windows;
    for (const WindowInfo& w : entry.windows) {
        windows.append(QJsonObject{
            {"handle", static_cast<qint64>(w.handle)},
            {"caption", w.caption},
            {"state", static_cast<int>(w.state)},
            {"visible", w.visible},
            {"owner", static_cast<qint64>(w.owner)},
            {"tool", w.toolWindow},
            {"class", w.className},
            {"activation", w.activation},
            {"largeIcon", QString::fromLatin1(iconToText(w.largeIcon))},
            {"smallIcon", QString::fromLatin1(iconToText(w.smallIcon))},
        });
    }
    const QJsonObject root{{"pid", entry.pid}, {"started", entry.startTime}, {"windows", windows}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

std::optional<ProcessEntry> decodeEntry(const QByteArray& bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    ProcessEntry entry;
    // A pid that is missing or not a number reads as 0 and fails the check below.
    entry.pid = root.value("pid").toInteger(0);
    entry.startTime = root.value("started").toString();
    if (entry.pid <= 0 || !root.value("windows").isArray()) {
        return std::nullopt;
    }
    for (const QJsonValue& value : root.value("windows").toArray()) {
        const QJsonObject o = value.toObject();
        const qint64 handle = o.value("handle").toInteger(0);
        const int state = o.value("state").toInt(-1);
        // Tested before the cast, which would otherwise cut 0x100000001 down to the valid handle
        // 1. A missing state reads as -1 and is refused as well.
        if (handle <= 0 || handle > 0xffffffffLL || !validState(state)) {
            continue;  // a damaged window entry: left out, the others stay
        }
        WindowInfo w;
        w.handle = static_cast<quint32>(handle);
        w.caption = o.value("caption").toString();
        w.state = static_cast<ShowState>(state);
        w.visible = o.value("visible").toBool();
        // The pid is written once for the whole entry and copied into each window here.
        w.pid = entry.pid;
        w.owner = static_cast<quint32>(o.value("owner").toInteger(0));
        w.toolWindow = o.value("tool").toBool();
        w.className = o.value("class").toString();
        w.activation = o.value("activation").toInteger(0);
        w.largeIcon = iconFromText(o.value("largeIcon").toString());
        w.smallIcon = iconFromText(o.value("smallIcon").toString());
        entry.windows.push_back(std::move(w));
    }
    return entry;
}

QString processStartTime(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly)) {
        return {};
    }
    // "pid (name) state ppid ...": the name may hold blanks and parentheses, so the
    // fields are counted from the last ")". The state is field 3, the start time field 22.
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0) {
        return {};
    }
    // Skipping the parenthesis and the blank after it makes the state, field 3, index 0, so field
    // 22 is index 19 and at least 20 fields are needed. For "42 (a) b) S 1 ..." the list starts
    // with "S". Processes in state Z or X have ended although their entry is still there.
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 20 || fields[0] == "Z" || fields[0] == "X") {
        return {};
    }
    return QString::fromLatin1(fields[19]);
}

qint64 monotonicMicroseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The seconds are widened before multiplying. 12 s and 345678901 ns give 12345678.
    return static_cast<qint64>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

}  // namespace platform::desktop
