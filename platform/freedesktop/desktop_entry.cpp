#include "platform/freedesktop/desktop_entry.h"

#include <QFile>

namespace platform::freedesktop {
namespace {

bool isReserved(QChar c) {
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    return reserved.contains(c);
}

QString listValue(const QStringList& items) {
    QString value;
    for (const QString& item : items) value += escapeValue(QString(item).replace(u';', QStringLiteral("\\;"))) + u';';
    return value;
}

QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c != u'\\' || i + 1 == value.size()) {
            out += c;
            continue;
        }
        const QChar next = value[++i];
        if (next == u's')
            out += u' ';
        else if (next == u'n')
            out += u'\n';
        else if (next == u't')
            out += u'\t';
        else if (next == u'r')
            out += u'\r';
        else
            out += next;
    }
    return out;
}

}  // namespace

QString quoteExecArgument(const QString& argument) {
    QString text = argument;
    text.replace(u'%', QStringLiteral("%%"));
    bool needsQuotes = text.isEmpty();
    for (QChar c : text) needsQuotes = needsQuotes || isReserved(c);
    if (!needsQuotes) return text;
    QString quoted = QStringLiteral("\"");
    for (QChar c : text) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}

QString execLine(const QStringList& arguments, const QString& fieldCode) {
    QStringList words;
    for (const QString& argument : arguments) words << quoteExecArgument(argument);
    if (!fieldCode.isEmpty()) words << fieldCode;
    return words.join(u' ');
}

QStringList splitCommandLine(const QString& commandLine) {
    QStringList words;
    QString word;
    bool inQuotes = false;
    bool inWord = false;
    for (QChar c : commandLine) {
        if (c == u'"') {
            inQuotes = !inQuotes;
            inWord = true;
        } else if (c.isSpace() && !inQuotes) {
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

QString quoteProgram(const QString& program) {
    return program.contains(u' ') ? u'"' + program + u'"' : program;
}

QString escapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (c == u'\n')
            out += QStringLiteral("\\n");
        else if (c == u'\r')
            out += QStringLiteral("\\r");
        else if (c == u'\t')
            out += QStringLiteral("\\t");
        else if (c == u' ' && i == 0)
            out += QStringLiteral("\\s");
        else
            out += c;
    }
    return out;
}

QByteArray entryText(const DesktopEntry& entry) {
    QString text = QStringLiteral("[Desktop Entry]\n");
    text += QStringLiteral("Type=") + entry.type + u'\n';
    text += QStringLiteral("Name=") + escapeValue(entry.name) + u'\n';
    if (!entry.comment.isEmpty()) text += QStringLiteral("Comment=") + escapeValue(entry.comment) + u'\n';
    if (!entry.exec.isEmpty())
        text += QStringLiteral("Exec=") + escapeValue(execLine(entry.exec, entry.execFieldCode)) + u'\n';
    if (!entry.icon.isEmpty()) text += QStringLiteral("Icon=") + escapeValue(entry.icon) + u'\n';
    if (!entry.categories.isEmpty()) text += QStringLiteral("Categories=") + listValue(entry.categories) + u'\n';
    if (!entry.mimeTypes.isEmpty()) text += QStringLiteral("MimeType=") + listValue(entry.mimeTypes) + u'\n';
    if (entry.noDisplay) text += QStringLiteral("NoDisplay=true\n");
    return text.toUtf8();
}

QString entryName(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'['))
            inMainGroup = line == u"[Desktop Entry]";
        else if (inMainGroup && line.startsWith(u"Name="))
            return unescapeValue(line.mid(5));
    }
    return {};
}

}  // namespace platform::freedesktop
