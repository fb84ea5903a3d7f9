#pragma once
// TtvAPIThing answers questions about the machine and the running system through
// read-only properties; the about box reads the program's version number through it.
// Facts that Linux has no notion of (the Windows and system folders, drive letters)
// read as empty texts.

#include <QCursor>
#include <QObject>
#include <QString>
#include <cstdint>

namespace widgets {

// The fixed version block of a program file: signature, structure version, file and
// product versions (high and low double words), flags mask, flags, system, type, subtype.
struct TVSFixedFileInfo {
    std::uint32_t dwSignature = 0;
    std::uint32_t dwStrucVersion = 0;
    std::uint32_t dwFileVersionMS = 0;
    std::uint32_t dwFileVersionLS = 0;
    std::uint32_t dwProductVersionMS = 0;
    std::uint32_t dwProductVersionLS = 0;
    std::uint32_t dwFileFlagsMask = 0;
    std::uint32_t dwFileFlags = 0;
    std::uint32_t dwFileOS = 0;
    std::uint32_t dwFileType = 0;
    std::uint32_t dwFileSubtype = 0;
};

// Screen cursors registered at start: a hand and a drag cursor.
constexpr int crHand = 14000;
constexpr int crDrag = 14001;
// The cursor registered under id; the arrow for any other id.
QCursor ScreenCursor(int id);
// Whether the locale's short date format shows four-digit years.
bool ShortDateHasFourDigitYears();

class TtvAPIThing : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString UserName READ UserName)
    Q_PROPERTY(QString ComputerName READ ComputerName)
    Q_PROPERTY(QString WindowsDirectory READ WindowsDirectory)
    Q_PROPERTY(QString SystemDirectory READ SystemDirectory)
    Q_PROPERTY(QString SystemTime READ SystemTime)
    Q_PROPERTY(QString LocalTime READ LocalTime)
    Q_PROPERTY(QString CurrentDirectory READ CurrentDirectory)
    Q_PROPERTY(QString TempPath READ TempPath)
    Q_PROPERTY(QString LogicalDrives READ LogicalDrives)
    Q_PROPERTY(int PageSize READ PageSize)
    Q_PROPERTY(QString ProcessorType READ ProcessorType)
    Q_PROPERTY(int NumberOfProcessors READ NumberOfProcessors)
    Q_PROPERTY(QString OSVersion READ OSVersion)
    Q_PROPERTY(qint64 dwMemoryLoad READ dwMemoryLoad)
    Q_PROPERTY(qint64 dwTotalPhys READ dwTotalPhys)
    Q_PROPERTY(qint64 dwAvailPhys READ dwAvailPhys)
    Q_PROPERTY(qint64 dwTotalPageFile READ dwTotalPageFile)
    Q_PROPERTY(qint64 dwAvailPageFile READ dwAvailPageFile)
    Q_PROPERTY(qint64 dwTotalVirtual READ dwTotalVirtual)
    Q_PROPERTY(qint64 dwAvailVirtual READ dwAvailVirtual)

public:
    explicit TtvAPIThing(QObject* parent = nullptr);

    QString UserName() const;  // in full, however long
    QString ComputerName() const;
    QString WindowsDirectory() const { return {}; }
    QString SystemDirectory() const { return {}; }
    QString SystemTime() const;  // UTC, short date and long time of the locale
    QString LocalTime() const;
    QString CurrentDirectory() const;
    QString TempPath() const;
    QString LogicalDrives() const { return {}; }
    int PageSize() const { return pageSize_; }
    QString ProcessorType() const { return processorType_; }
    int NumberOfProcessors() const { return processors_; }
    QString OSVersion() const;
    // Memory figures in bytes (load in per cent), 64-bit, read anew each time.
    qint64 dwMemoryLoad() const { return memoryFigure(1); }
    qint64 dwTotalPhys() const { return memoryFigure(2); }
    qint64 dwAvailPhys() const { return memoryFigure(3); }
    qint64 dwTotalPageFile() const { return memoryFigure(4); }
    qint64 dwAvailPageFile() const { return memoryFigure(5); }
    qint64 dwTotalVirtual() const { return memoryFigure(6); }
    qint64 dwAvailVirtual() const { return memoryFigure(7); }

    // Copies the fixed version block of the named program file into record; leaves
    // record untouched when the file carries none (or cannot be read).
    static void ReadVersionInfo(const QString& fileName, TVSFixedFileInfo& record);

private:
    static qint64 memoryFigure(int index);

    int pageSize_ = 0;
    QString processorType_;
    int processors_ = 0;
};

}  // namespace widgets
