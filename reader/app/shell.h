#pragma once
// Opening documents and starting programs for links. Programs start from an argument
// list, never through a command interpreter, so blanks and ";" in a path stay one
// argument. Tests record the calls instead.

#include <QString>
#include <QStringList>

namespace readerapp {

class Shell {
public:
    virtual ~Shell() = default;
    // Opens a document or address with the desktop's handler for it.
    virtual bool open(const QString& target) = 0;
    // Starts a program with its arguments in the working folder (empty: this one's).
    virtual bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) = 0;
};

class DesktopShell final : public Shell {
public:
    bool open(const QString& target) override;
    bool start(const QString& program, const QStringList& arguments, const QString& workingFolder) override;
};

}  // namespace readerapp
