#pragma once
// The program manager's conversation on a freedesktop desktop. A group is a sub-menu of
// the applications menu: a ".directory" file under $XDG_DATA_HOME/desktop-directories, a
// merged menu under $XDG_CONFIG_HOME/menus/applications-merged that gathers the entries
// of the category "X-" + group name, and one desktop entry per item in
// $XDG_DATA_HOME/applications named "<group>-<item>.desktop" (both in lower case, other
// characters than letters and digits as "-").
//
// Requests are the program manager's commands, one or more in a text:
//   [CreateGroup("Ebooks")]            makes the group (again) and makes it current
//   [AddItem(command line,"Title")]    an entry of the current group running the command
//   [DeleteItem("Title")]              removes that entry of the current group
//   [DeleteIfEmpty("Ebooks")]          removes the group when none of its entries is left

#include <QString>
#include <QStringList>

namespace platform::freedesktop {

class ProgramManager {
public:
    // Makes the menu folders; false when they cannot be made (a file in their place).
    bool setLink();
    // Runs each bracketed command of the text; false when any of them failed, the
    // reason in lastError(). Without a link every request fails.
    bool execute(const QString& commands);
    void closeLink();
    QString lastError() const { return lastError_; }

    // Where the files of a group and its items lie.
    static QString directoryFile(const QString& group);
    static QString menuFile(const QString& group);
    static QString itemFile(const QString& group, const QString& title);
    static QString category(const QString& group);

private:
    bool run(const QString& command, const QStringList& arguments);
    bool createGroup(const QString& group);
    bool addItem(const QString& commandLine, const QString& title);
    bool deleteItem(const QString& title);
    bool deleteIfEmpty(const QString& group);
    QStringList groupItems(const QString& group) const;

    bool linked_ = false;
    QString group_;
    QString lastError_;
};

// The commands of a request text: each "[Name(arguments)]" as its name and its
// comma-separated arguments (commas between double quotes belong to the argument;
// arguments are trimmed but keep their quotes).
struct ProgramManagerCommand {
    QString name;
    QStringList arguments;
};
QList<ProgramManagerCommand> parseCommands(const QString& text, bool* ok = nullptr);
// An argument without its enclosing double quotes.
QString unquoteArgument(const QString& argument);

}  // namespace platform::freedesktop
