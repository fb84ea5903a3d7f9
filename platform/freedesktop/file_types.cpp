#include "platform/freedesktop/file_types.h"

#include "platform/freedesktop/xdg_folders.h"

#include <QFile>

namespace platform::freedesktop {
namespace {

QString xmlText(const QString& text) {
    return text.toHtmlEscaped();
}

// A magic string value: printable ASCII as it is, other bytes as "\xNN" escapes.
QString magicValue(const QByteArray& bytes) {
    QString out;
    for (char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7F && c != '\\')
            out += QChar(c);
        else
            out += QStringLiteral("\\x%1").arg(c, 2, 16, QLatin1Char('0'));
    }
    return xmlText(out);
}

}  // namespace

QString mimePackageFile(const QString& type) {
    return dataHome() + QStringLiteral("/mime/packages/") + QString(type).replace(u'/', u'-') + QStringLiteral(".xml");
}

bool installMimeType(const MimeTypeDefinition& definition, QString* error) {
    QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n");
    xml += QStringLiteral("  <mime-type type=\"%1\">\n").arg(xmlText(definition.type));
    if (!definition.comment.isEmpty())
        xml += QStringLiteral("    <comment>%1</comment>\n").arg(xmlText(definition.comment));
    if (!definition.magicAtStart.isEmpty())
        xml += QStringLiteral(
                   "    <magic priority=\"50\">\n      <match type=\"string\" offset=\"0\" value=\"%1\"/>\n"
                   "    </magic>\n")
                   .arg(magicValue(definition.magicAtStart));
    for (const QString& glob : definition.globs)
        xml += QStringLiteral("    <glob pattern=\"%1\"/>\n").arg(xmlText(glob));
    xml += QStringLiteral("  </mime-type>\n</mime-info>\n");
    if (!writeFileAtomically(mimePackageFile(definition.type), xml.toUtf8(), error)) return false;
    return runHelper(QStringLiteral("update-mime-database"), {dataHome() + QStringLiteral("/mime")}, error);
}

bool installApplication(const QString& desktopId, const DesktopEntry& entry, QString* error) {
    return writeFileAtomically(applicationsFolder() + u'/' + desktopId, entryText(entry), error);
}

QString mimeAppsFile() {
    return configHome() + QStringLiteral("/mimeapps.list");
}

bool setDefaultApplication(const QString& mimeType, const QString& desktopId, QString* error) {
    QStringList lines;
    QFile existing(mimeAppsFile());
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly)) {
            if (error) *error = QStringLiteral("cannot read ") + existing.fileName();
            return false;
        }
        lines = QString::fromUtf8(existing.readAll()).split(u'\n');
        existing.close();
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    }
    const QString group = QStringLiteral("[Default Applications]");
    const QString wanted = mimeType + u'=' + desktopId + u';';
    qsizetype groupStart = -1;
    qsizetype groupEnd = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.startsWith(u'[')) {
            if (groupStart >= 0) {
                groupEnd = i;
                break;
            }
            if (line == group) groupStart = i;
        }
    }
    bool replaced = false;
    if (groupStart < 0) {
        if (!lines.isEmpty() && !lines.last().trimmed().isEmpty()) lines << QString();
        lines << group << wanted;
        replaced = true;
    }
    for (qsizetype i = groupStart + 1; !replaced && i < groupEnd; ++i) {
        if (lines[i].section(u'=', 0, 0).trimmed() == mimeType) {
            lines[i] = wanted;
            replaced = true;
        }
    }
    if (!replaced) {
        // After the group's last non-empty line.
        qsizetype at = groupEnd;
        while (at > groupStart + 1 && lines[at - 1].trimmed().isEmpty()) --at;
        lines.insert(at, wanted);
    }
    return writeFileAtomically(mimeAppsFile(), (lines.join(u'\n') + u'\n').toUtf8(), error);
}

void associationsChanged() {
    if (helperInstalled(QStringLiteral("update-desktop-database")))
        runHelper(QStringLiteral("update-desktop-database"), {applicationsFolder()});
}

}  // namespace platform::freedesktop
