#include "platform/freedesktop/program_manager.h"

#include "platform/freedesktop/desktop_entry.h"
#include "platform/freedesktop/xdg_folders.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace platform::freedesktop {
namespace {

// Lower-case letters and digits; every run of other characters becomes one "-".
QString slug(const QString& text) {
    QString out;
    for (QChar c : text.toLower()) {
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
            out += c;
        else if (!out.endsWith(u'-'))
            out += u'-';
    }
    while (out.startsWith(u'-')) out.remove(0, 1);
    while (out.endsWith(u'-')) out.chop(1);
    if (out.isEmpty() && !text.isEmpty())  // a title of other letters only
        out = QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
    return out;
}

QString menuText(const QString& group) {
    // A sub-menu of the applications menu that holds the group's category.
    const QString name = group.toHtmlEscaped();
    return QStringLiteral(
               "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
               " \"http://www.freedesktop.org/standards/menu-spec/menu-1.0.dtd\">\n"
               "<Menu>\n"
               "  <Name>Applications</Name>\n"
               "  <Menu>\n"
               "    <Name>%1</Name>\n"
               "    <Directory>%2</Directory>\n"
               "    <Include>\n"
               "      <Category>%3</Category>\n"
               "    </Include>\n"
               "  </Menu>\n"
               "</Menu>\n")
        .arg(name, QFileInfo(ProgramManager::directoryFile(group)).fileName(), ProgramManager::category(group));
}

}  // namespace

QList<ProgramManagerCommand> parseCommands(const QString& text, bool* ok) {
    QList<ProgramManagerCommand> commands;
    bool wellFormed = true;
    qsizetype i = 0;
    while (i < text.size()) {
        if (text[i] != u'[') {
            if (!text[i].isSpace()) wellFormed = false;
            ++i;
            continue;
        }
        ProgramManagerCommand command;
        const qsizetype open = text.indexOf(u'(', i);
        if (open < 0) {
            wellFormed = false;
            break;
        }
        command.name = text.mid(i + 1, open - i - 1).trimmed();
        QString argument;
        bool inQuotes = false;
        qsizetype j = open + 1;
        for (; j < text.size(); ++j) {
            const QChar c = text[j];
            if (c == u'"') inQuotes = !inQuotes;
            if (!inQuotes && (c == u',' || c == u')')) {
                command.arguments << argument.trimmed();
                argument.clear();
                if (c == u')') break;
                continue;
            }
            argument += c;
        }
        if (j >= text.size() || j + 1 >= text.size() || text[j + 1] != u']') {
            wellFormed = false;
            break;
        }
        if (command.arguments.size() == 1 && command.arguments.first().isEmpty()) command.arguments.clear();
        commands << command;
        i = j + 2;
    }
    if (ok) *ok = wellFormed;
    return commands;
}

QString unquoteArgument(const QString& argument) {
    if (argument.size() >= 2 && argument.startsWith(u'"') && argument.endsWith(u'"'))
        return argument.mid(1, argument.size() - 2);
    return argument;
}

QString ProgramManager::directoryFile(const QString& group) {
    return dataHome() + QStringLiteral("/desktop-directories/") + slug(group) + QStringLiteral(".directory");
}

QString ProgramManager::menuFile(const QString& group) {
    return configHome() + QStringLiteral("/menus/applications-merged/") + slug(group) + QStringLiteral(".menu");
}

QString ProgramManager::itemFile(const QString& group, const QString& title) {
    return applicationsFolder() + u'/' + slug(group) + u'-' + slug(title) + QStringLiteral(".desktop");
}

QString ProgramManager::category(const QString& group) {
    QString name;
    for (QChar c : group)
        if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) name += c;
    return QStringLiteral("X-") + name;
}

bool ProgramManager::setLink() {
    const QStringList folders = {applicationsFolder(), dataHome() + QStringLiteral("/desktop-directories"),
                                 configHome() + QStringLiteral("/menus/applications-merged")};
    linked_ = true;
    for (const QString& folder : folders) {
        if (!makeFolder(folder)) {
            lastError_ = QStringLiteral("cannot make the menu folder ") + folder;
            linked_ = false;
        }
    }
    return linked_;
}

void ProgramManager::closeLink() {
    linked_ = false;
    group_.clear();
}

bool ProgramManager::execute(const QString& commands) {
    bool wellFormed = false;
    const QList<ProgramManagerCommand> parsed = parseCommands(commands, &wellFormed);
    if (!wellFormed || parsed.isEmpty()) {
        lastError_ = QStringLiteral("not a program manager request: ") + commands.trimmed();
        return false;
    }
    if (!linked_) {
        lastError_ = QStringLiteral("no link to the program manager");
        return false;
    }
    bool all = true;
    for (const ProgramManagerCommand& command : parsed) all = run(command.name, command.arguments) && all;
    return all;
}

bool ProgramManager::run(const QString& command, const QStringList& arguments) {
    const QString name = command.toLower();
    if (name == u"creategroup" && !arguments.isEmpty()) return createGroup(unquoteArgument(arguments[0]));
    if (name == u"additem" && arguments.size() >= 2) return addItem(arguments[0], unquoteArgument(arguments[1]));
    if (name == u"deleteitem" && arguments.size() == 1) return deleteItem(unquoteArgument(arguments[0]));
    if (name == u"deleteifempty" && arguments.size() == 1) return deleteIfEmpty(unquoteArgument(arguments[0]));
    lastError_ = QStringLiteral("unknown request ") + command;
    return false;
}

bool ProgramManager::createGroup(const QString& group) {
    if (group.trimmed().isEmpty()) {
        lastError_ = QStringLiteral("a group needs a name");
        return false;
    }
    DesktopEntry directory;
    directory.type = QStringLiteral("Directory");
    directory.name = group;
    directory.icon = QStringLiteral("folder");
    if (!writeFileAtomically(directoryFile(group), entryText(directory), &lastError_)) return false;
    if (!writeFileAtomically(menuFile(group), menuText(group).toUtf8(), &lastError_)) return false;
    group_ = group;
    return true;
}

bool ProgramManager::addItem(const QString& commandLine, const QString& title) {
    if (group_.isEmpty()) {
        lastError_ = QStringLiteral("no group for ") + title;
        return false;
    }
    const QStringList words = splitCommandLine(commandLine);
    if (words.isEmpty() || title.isEmpty()) {
        lastError_ = QStringLiteral("an item needs a command and a title");
        return false;
    }
    DesktopEntry item;
    item.name = title;
    item.exec = words;
    item.categories = {category(group_)};
    return writeFileAtomically(itemFile(group_, title), entryText(item), &lastError_);
}

bool ProgramManager::deleteItem(const QString& title) {
    if (group_.isEmpty()) {
        lastError_ = QStringLiteral("no group for ") + title;
        return false;
    }
    const QString file = itemFile(group_, title);
    if (!QFileInfo(file).isFile() || entryName(file) != title) {
        lastError_ = QStringLiteral("no item ") + title;
        return false;
    }
    return QFile::remove(file);
}

QStringList ProgramManager::groupItems(const QString& group) const {
    return QDir(applicationsFolder()).entryList({slug(group) + QStringLiteral("-*.desktop")}, QDir::Files);
}

bool ProgramManager::deleteIfEmpty(const QString& group) {
    if (!groupItems(group).isEmpty()) {
        lastError_ = QStringLiteral("the group ") + group + QStringLiteral(" is not empty");
        return false;
    }
    QFile::remove(menuFile(group));
    QFile::remove(directoryFile(group));
    if (group.compare(group_, Qt::CaseInsensitive) == 0) group_.clear();
    return true;
}

}  // namespace platform::freedesktop
