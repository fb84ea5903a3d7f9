/*
 * Answers questions about the machine and the running process, and reads a version record out of
 * an ELF file. Page size, processor name and processor count are worked out once in the
 * constructor; times, directories, names and memory figures are fetched anew on each call. Memory
 * figures are parsed from the text files under /proc. The version reader looks for a named
 * section, checks its size and signature, and fills the caller's record only when each step has
 * succeeded.
 */
#include "reader/widgets/api_thing.h"

#include "platform/sysinfo/sysinfo.h"
#include "reader/widgets/version_block.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSysInfo>
#include <QThread>
#include <cstring>
#include <unistd.h>

namespace widgets {

QCursor ScreenCursor(int id) {
    switch (id) {
        case crHand:
            return QCursor(Qt::PointingHandCursor);
        case crDrag:
            return QCursor(Qt::DragMoveCursor);
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

// Qt writes a year as yy or yyyy in its formats, so "dd.MM.yy" gives false and "dd.MM.yyyy" true.
bool ShortDateHasFourDigitYears() {
    return QLocale().dateFormat(QLocale::ShortFormat).toUpper().contains(QStringLiteral("YYYY"));
}

namespace {

// The processor type numbers of the original platform for the architectures it named.
int processorTypeNumber() {
    const QString arch = QSysInfo::currentCpuArchitecture();
    if (arch == QLatin1String("i386")) return 586;
    if (arch.startsWith(QLatin1String("mips"))) return 4000;
    if (arch == QLatin1String("alpha")) return 21064;
    if (arch == QLatin1String("x86_64")) return 8664;
    // Unknown architectures get 0, for which processorTypeName returns an empty string, as it does
    // for 8664.
    return 0;
}

QString processorTypeName(int type) {
    switch (type) {
        case 386:
            return QStringLiteral("386");
        case 486:
            return QStringLiteral("486");
        case 586:
            return QStringLiteral("Pentium");
        case 4000:
            return QStringLiteral("MIPS");
        case 21064:
            return QStringLiteral("ALPHA");
        default:
            return {};
    }
}

QString dateTimeText(const QDateTime& when) {
    const QLocale locale;
    return locale.toString(when.date(), QLocale::ShortFormat) + u' ' +
           locale.toString(when.time(), QLocale::LongFormat);
}

// A value in kB of /proc/meminfo, in bytes; -1 when missing.
qint64 meminfoBytes(const QByteArray& text, const char* name) {
    // The colon makes the whole name match, so a longer name that starts the same way is not
    // taken.
    const QByteArray key = QByteArray(name) + ':';
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith(key)) continue;
        // A line "MemTotal:   16384 kB" becomes the words "16384" and "kB", which gives 16384 ×
        // 1024 = 16777216 bytes. A line without a number fails the conversion and gives -1.
        const QList<QByteArray> words = line.mid(key.size()).simplified().split(' ');
        bool ok = false;
        const qint64 kb = words.value(0).toLongLong(&ok);
        return ok ? kb * 1024 : -1;
    }
    return -1;
}

// This file has the same "name: number kB" lines as meminfo, so the same parser serves. A missing
// figure counts as 0.
qint64 ownVirtualSize() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    return qMax<qint64>(0, meminfoBytes(status.readAll(), "VmSize"));
}

}  // namespace

TtvAPIThing::TtvAPIThing(QObject* parent) : QObject(parent) {
    ProgramVersionBlock();  // the program that shows its version carries the block
    pageSize_ = int(sysconf(_SC_PAGESIZE));
    processorType_ = processorTypeName(processorTypeNumber());
    // Keeps the count at 1 or more even when the number of threads cannot be found out.
    processors_ = qMax(1, QThread::idealThreadCount());
}

QString TtvAPIThing::UserName() const {
    return platform::sysinfo::userName();
}

QString TtvAPIThing::ComputerName() const {
    return platform::sysinfo::machineName();
}

QString TtvAPIThing::SystemTime() const {
    return dateTimeText(QDateTime::currentDateTimeUtc());
}

QString TtvAPIThing::LocalTime() const {
    return dateTimeText(QDateTime::currentDateTime());
}

QString TtvAPIThing::CurrentDirectory() const {
    return QDir::currentPath();
}

QString TtvAPIThing::TempPath() const {
    return QDir::tempPath();
}

QString TtvAPIThing::OSVersion() const {
    const QString release = platform::sysinfo::osVersion();
    // Takes two leading numbers and an optional third, and ignores what follows: "6.1.42-x" gives
    // 6, 1 and 42, while "6.1" gets build 0. A release that does not start this way gives an empty
    // result.
    const QRegularExpressionMatch numbers =
        QRegularExpression(QStringLiteral("^(\\d+)\\.(\\d+)(?:\\.(\\d+))?")).match(release);
    if (!numbers.hasMatch()) return {};
    const QString platformName = platform::sysinfo::isNtFamily() ? QStringLiteral("Windows NT") : QString();
    const QString build = numbers.captured(3).isEmpty() ? QStringLiteral("0") : numbers.captured(3);
    // Outside the NT family the name is empty and the text starts with the space before "Version".
    // The full release string is repeated inside the brackets.
    return platformName + QStringLiteral(" Version ") + numbers.captured(1) + u'.' + numbers.captured(2) +
           QStringLiteral("\r\n (Build ") + build + QStringLiteral(": ") + platform::sysinfo::osName() + u' ' +
           release + u')';
}

qint64 TtvAPIThing::memoryFigure(int index) {
    QFile file(QStringLiteral("/proc/meminfo"));
    // If the file cannot be read the text is empty: figures 1 to 5 are then 0, while 6 and 7 do
    // not depend on it.
    const QByteArray text = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    const qint64 total = qMax<qint64>(0, meminfoBytes(text, "MemTotal"));
    qint64 available = meminfoBytes(text, "MemAvailable");
    // Kernels that do not report MemAvailable still report MemFree, which leaves out memory that
    // could be reclaimed.
    if (available < 0) available = qMax<qint64>(0, meminfoBytes(text, "MemFree"));
    // The address space a process has: 47 bits on the 64-bit machines this runs on.
    const qint64 totalVirtual = sizeof(void*) == 8 ? (qint64(1) << 47) : (qint64(1) << 31);
    switch (index) {
        case 1:
            // Share of memory in use, in whole percent: 16000 in total with 4000 available gives
            // 75. The test for 0 avoids a division by zero.
            return total > 0 ? (total - available) * 100 / total : 0;
        case 2:
            return total;
        case 3:
            return available;
        case 4:
            return qMax<qint64>(0, meminfoBytes(text, "SwapTotal"));
        case 5:
            return qMax<qint64>(0, meminfoBytes(text, "SwapFree"));
        case 6:
            return totalVirtual;
        case 7:
            return qMax<qint64>(0, totalVirtual - ownVirtualSize());
        default:
            return 0;
    }
}

// --- version block in an ELF file ---

namespace {

// Seeks only within the file: offsets come from the file and may be anything.
bool seekInside(QFile& file, quint64 offset, quint64 length) {
    const quint64 size = quint64(file.size());
    // The offset is tested first so that size - offset cannot wrap, and the sum of offset and
    // length, which could overflow, is never formed. With size 100 and offset 96, a length of 8 is
    // refused because only 4 bytes remain.
    return offset <= size && length <= size - offset && file.seek(qint64(offset));
}

// Changes value only after a full read. The bytes are copied as they stand, so the result is right
// where the host's byte order matches the file's.
template <typename T>
bool readAt(QFile& file, qint64 offset, T& value) {
    if (offset < 0 || !seekInside(file, quint64(offset), sizeof(T))) return false;
    char bytes[sizeof(T)];
    if (file.read(bytes, sizeof(T)) != qint64(sizeof(T))) return false;
    std::memcpy(&value, bytes, sizeof(T));
    return true;
}

// The offset and size of the named section of a 64-bit little-endian ELF file.
bool findSection(QFile& file, const char* wanted, quint64& offset, quint64& size) {
    char ident[6];
    // The literal is split because E is a hex digit and would otherwise be taken into the \x7f
    // escape. The read starts at the current position, so the file must be freshly opened.
    if (file.read(ident, 6) != 6 || std::memcmp(ident,
                                                "\x7f"
                                                "ELF",
                                                4) != 0)
        return false;
    if (ident[4] != 2 || ident[5] != 1) return false;  // 64-bit, little-endian
    quint64 sectionTable = 0;
    quint16 entrySize = 0, entries = 0, namesIndex = 0;
    if (!readAt(file, 0x28, sectionTable) || !readAt(file, 0x3A, entrySize) || !readAt(file, 0x3C, entries) ||
        !readAt(file, 0x3E, namesIndex)) {
        return false;
    }
    // A 64-bit section header takes 64 bytes, so smaller entries would overlap. The index test
    // also refuses a file with no sections, and bounding the table's start keeps the arithmetic in
    // header from overflowing.
    if (entrySize < 64 || namesIndex >= entries || sectionTable > quint64(file.size())) return false;
    const auto header = [&](quint16 index) { return qint64(sectionTable + quint64(index) * entrySize); };
    quint64 namesOffset = 0, namesSize = 0;
    // Within a section header, the section's file offset is at byte 24 and its size at byte 32.
    if (!readAt(file, header(namesIndex) + 24, namesOffset) || !readAt(file, header(namesIndex) + 32, namesSize)) {
        return false;
    }
    // Counts the closing zero, so a section whose name merely begins with the wanted one does not
    // match.
    const size_t wantedLength = std::strlen(wanted) + 1;
    for (quint16 i = 0; i < entries; ++i) {
        quint32 nameOffset = 0;
        if (!readAt(file, header(i), nameOffset)) return false;
        if (quint64(nameOffset) + wantedLength > namesSize) continue;
        // Tests that the sum cannot wrap before forming it. On success seekInside has also moved
        // the file to the name, which the read below relies on.
        if (namesOffset > ~quint64(0) - nameOffset || !seekInside(file, namesOffset + nameOffset, wantedLength))
            continue;
        if (file.read(qint64(wantedLength)) != QByteArray(wanted, qsizetype(wantedLength))) continue;
        // These two numbers are handed on as the file gives them; the caller checks them against
        // the file's size.
        return readAt(file, header(i) + 24, offset) && readAt(file, header(i) + 32, size);
    }
    return false;
}

}  // namespace

// Reports no failure: on each early return the record keeps what the caller had in it, so it
// should be initialised beforehand.
void TtvAPIThing::ReadVersionInfo(const QString& fileName, TVSFixedFileInfo& record) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) return;
    quint64 offset = 0, size = 0;
    if (!findSection(file, kVersionSection, offset, size)) return;
    std::uint32_t words[kVersionWords];
    // A larger section is accepted, but only its first kVersionWords words are read.
    if (size < sizeof(words) || !seekInside(file, offset, sizeof(words))) return;
    if (file.read(reinterpret_cast<char*>(words), sizeof(words)) != qint64(sizeof(words))) return;
    if (words[0] != kVersionSignature) return;
    // Equal sizes, checked at compile time, let the copy fill the record exactly.
    static_assert(sizeof(TVSFixedFileInfo) == sizeof(words));
    std::memcpy(&record, words, sizeof(words));
}

}  // namespace widgets
