/*
 * Serves the add-in's texts by id from two resource files, one per language. The first lookup
 * reads both files into static hashes that last for the rest of the run. The language is derived
 * from the shared LocaleId on each call, so a changed locale takes effect at the next lookup.
 */
#include "addin/core/ui/strings.h"

#include "addin/core/state/state.h"

#include <QFile>
#include <QHash>

namespace addin {
namespace {

// Reads one table: "id<TAB>text" lines, "#" comments, "\n" for a line break.
QHash<int, QString> readTable(const QString& resource) {
    QHash<int, QString> table;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning("string table %s is missing", qPrintable(resource));
        // An empty table makes each lookup in that language return an empty text instead of
        // failing.
        return table;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const QString& line : lines) {
        if (line.startsWith('#')) {
            continue;
        }
        const qsizetype tab = line.indexOf('\t');
        bool ok = false;
        const int id = line.left(tab).toInt(&ok);
        // Skips blank lines, lines without a tab and ids that are not numbers. Only the first tab
        // separates, so later tabs stay in the text.
        if (tab > 0 && ok) {
            table.insert(id, line.mid(tab + 1).replace("\\n", "\r\n"));
        }
    }
    return table;
}

const QHash<int, QString>& table(Language language) {
    static const QHash<int, QString> english = readTable(":/duruduz/strings/strings_en.txt");
    static const QHash<int, QString> dutch = readTable(":/duruduz/strings/strings_nl.txt");
    return language == Language::Dutch ? dutch : english;
}

}  // namespace

Language languageOf(const QString& localeId) {
    // Any other id, an empty one included, gives English.
    return localeId == "0413" ? Language::Dutch : Language::English;
}

QString LoadResString(int id, Language language) {
    return table(language).value(id);
}

QString LoadResString(int id) {
    return LoadResString(id, languageOf(publieken().LocaleId));
}

}  // namespace addin
