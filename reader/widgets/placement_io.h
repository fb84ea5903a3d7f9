#pragma once
// Reading and writing a window's placement section, in a registry INI key or a plain
// INI file. Values are plain strings, integers as decimal text.

#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class QObject;
class QWidget;

namespace widgets {

class TIniFile;

// The open storage of one save, restore or single value access.
class PlacementStorage {
public:
    virtual ~PlacementStorage() = default;
    virtual QString ReadString(const QString& section, const QString& name, const QString& def) = 0;
    virtual void WriteString(const QString& section, const QString& name, const QString& value) = 0;
    virtual void EraseSection(const QString& section) = 0;
    // Ends the access: what was changed is kept. Throws std::runtime_error with a message
    // for the user when it cannot be written.
    virtual void Close() {}
};

// A current-user registry key opened as an INI-style file: sections are sub-keys.
std::unique_ptr<PlacementStorage> OpenRegistryPlacementStorage(const QString& keyPath);
// A plain INI file. A value that begins and ends with the same quote (" or ') is written
// inside one more pair of double quotes, so that it reads back as it was.
std::unique_ptr<PlacementStorage> OpenIniPlacementStorage(const QString& fileName);

// What a placement depends on of the screen the window is on.
struct ScreenFacts {
    QSize size;      // the whole screen, in pixels
    QRect workArea;  // the part windows may use
    int pixelsPerInch = 96;
};
ScreenFacts CurrentScreenFacts(const QWidget* widget);

// The section a component's placement is kept under: a window's class name; for a
// control, its window's class name followed by the control's name; for another
// component its name, or "FormClass.Name" when a window owns it; empty for none.
QString PlacementSectionName(const QObject* component);

// Writes "Flags", "ShowCmd", "PixelsPerInch", then "MinMaxPos" and "NormPos", each under
// the name followed by "(WIDTHxHEIGHT)" of the screen and then under the plain name.
// Minimised and maximised positions are unknown here and written as -1.
void WritePlacement(const QWidget* form, PlacementStorage& storage, const QString& section, const ScreenFacts& screen);

// Restores the normal rectangle (position) and the shown state (state) from a section.
// The rectangle is used only when saved at the same pixel density, and is moved (and
// if need be shrunk) into the work area. A window saved minimised comes back normal.
void ReadPlacement(QWidget* form, PlacementStorage& storage, const QString& section, bool position, bool state,
                   const ScreenFacts& screen);

}  // namespace widgets
