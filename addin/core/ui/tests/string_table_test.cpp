// The string table against what uses it: the two resource files themselves, the Menus
// seed rows of a new database and the ids the add-in's code asks for.

#include "addin/core/state/state.h"
#include "addin/core/ui/strings.h"
#include "addin/core/ui/window_routines.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

using namespace addin;

namespace {

constexpr int kFirstId = 101;
constexpr int kLastId = 484;

QString sourceDir() {
    return QStringLiteral(TARN_SOURCE_TREE);
}

QString readText(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read " << path.toStdString();
        return {};
    }
    return QString::fromUtf8(file.readAll());
}

// The reasons an id cannot be shown in both languages; empty when it can.
std::string missingText(int id) {
    if (id < kFirstId || id > kLastId) {
        return "outside " + std::to_string(kFirstId) + ".." + std::to_string(kLastId);
    }
    std::string missing;
    if (LoadResString(id, Language::English).isEmpty()) {
        missing += " no English text";
    }
    if (LoadResString(id, Language::Dutch).isEmpty()) {
        missing += " no Dutch text";
    }
    return missing;
}

// Splits a VALUES list: apostrophe-quoted texts ('' inside is one apostrophe) and bare
// literals, separated by commas.
QStringList sqlValues(const QString& list) {
    QStringList values;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QChar c = list[i];
        if (quoted) {
            if (c == '\'' && i + 1 < list.size() && list[i + 1] == '\'') {
                current += c;
                ++i;
            } else if (c == '\'') {
                quoted = false;
            } else {
                current += c;
            }
        } else if (c == '\'') {
            quoted = true;
        } else if (c == ',') {
            values << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    values << current.trimmed();
    return values;
}

// Every Menus row of the seed file, column name to value.
QList<QMap<QString, QString>> seedMenuRows() {
    static const QRegularExpression insert(R"(^Insert into Menus \(([^)]*)\) Values\((.*)\);\s*$)",
                                           QRegularExpression::CaseInsensitiveOption);
    QList<QMap<QString, QString>> rows;
    const QStringList lines = readText(sourceDir() + "/resources/sql/seed.sql").split('\n');
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = insert.match(line);
        if (!m.hasMatch()) {
            continue;
        }
        const QStringList columns = m.captured(1).split(',');
        const QStringList values = sqlValues(m.captured(2));
        EXPECT_EQ(columns.size(), values.size()) << line.toStdString();
        QMap<QString, QString> row;
        for (qsizetype i = 0; i < std::min(columns.size(), values.size()); ++i) {
            row.insert(columns[i].trimmed(), values[i]);
        }
        rows << row;
    }
    return rows;
}

// The arguments of a call whose "(" is at open, split at top-level commas.
QStringList callArguments(const QString& code, qsizetype open) {
    QStringList args;
    QString current;
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open + 1; i < code.size(); ++i) {
        const QChar c = code[i];
        if (quoted) {
            if (c == '\\') {
                ++i;
            } else if (c == '"') {
                quoted = false;
            }
            current += c;
            continue;
        }
        if (c == '"') {
            quoted = true;
        } else if (c == '(' || c == '{') {
            ++depth;
        } else if ((c == ')' || c == '}') && depth > 0) {
            --depth;
        } else if (c == ')') {
            break;
        } else if (c == ',' && depth == 0) {
            args << current.trimmed();
            current.clear();
            continue;
        }
        current += c;
    }
    args << current.trimmed();
    return args;
}

struct IdUse {
    int id;
    QString where;
};

// The literal string ids in the add-in's sources: the id arguments of the string and
// message routines, label tags "LBL_nnn" and the captions of the window dressing table.
QList<IdUse> idsInCode() {
    const struct {
        const char* function;
        QList<int> idArguments;
    } routines[] = {
        {"LoadResString", {0}},           {"ShowTimedMessage", {1, 2, 3, 4}}, {"AskQuestion", {1, 2, 3, 4}},
        {"composeMessage", {0, 1, 2, 3}}, {"composeQuestion", {0, 1, 2, 3}},
    };
    static const QRegularExpression number(R"(^\d+$)");
    static const QRegularExpression label(R"re("LBL_(\d+)")re");
    static const QRegularExpression dressing(R"re(\{\s*"[A-Z]+"\s*,\s*(\d+)\s*,)re");
    QList<IdUse> uses;
    QDirIterator it(sourceDir() + "/addin", {"*.cpp", "*.h"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains("/tests/")) {
            continue;
        }
        const QString code = readText(path);
        const QString file = path.mid(sourceDir().size() + 1);
        for (const auto& routine : routines) {
            const QRegularExpression call(QString(R"(\b%1\s*\()").arg(routine.function));
            for (auto m = call.globalMatch(code); m.hasNext();) {
                const QRegularExpressionMatch match = m.next();
                const QStringList args = callArguments(code, match.capturedEnd() - 1);
                for (int index : routine.idArguments) {
                    if (index < args.size() && number.match(args[index]).hasMatch() && args[index].toInt() != 0) {
                        uses << IdUse{args[index].toInt(), file + " " + routine.function};
                    }
                }
            }
        }
        for (const QRegularExpression* pattern : {&label, &dressing}) {
            for (auto m = pattern->globalMatch(code); m.hasNext();) {
                const int id = m.next().captured(1).toInt();
                if (id != 0) {
                    uses << IdUse{id, file + " " + pattern->pattern()};
                }
            }
        }
    }
    return uses;
}

// Each table lists every id once, in order, as "id<TAB>text"; a duplicate would silently
// replace the earlier text, a missing tab would lose the line.
TEST(StringTable, ResourceFilesListEveryIdOnceInOrder) {
    for (const char* name : {":/duruduz/strings/strings_en.txt", ":/duruduz/strings/strings_nl.txt"}) {
        const QStringList lines = readText(name).split('\n');
        int expected = kFirstId;
        for (const QString& line : lines) {
            if (line.isEmpty() || line.startsWith('#')) {
                continue;
            }
            const qsizetype tab = line.indexOf('\t');
            ASSERT_GT(tab, 0) << name << ": " << line.toStdString();
            ASSERT_EQ(line.left(tab).toInt(), expected) << name;
            const QString text = line.mid(tab + 1);
            EXPECT_TRUE(text.isEmpty() || !text.trimmed().isEmpty())
                << name << " id " << expected << " holds only blanks";
            ++expected;
        }
        EXPECT_EQ(expected, kLastId + 1) << name;
    }
}

// The Menus rows of a new database name their captions by id; an id without text gives an
// empty menu item or toolbar button.
TEST(StringTable, EveryIdOfTheMenusRowsHasTextInBothLanguages) {
    const auto rows = seedMenuRows();
    ASSERT_FALSE(rows.isEmpty());
    int referenced = 0;
    for (const auto& row : rows) {
        bool ok = false;
        const int id = row.value("intResource").toInt(&ok);
        ASSERT_TRUE(ok) << row.value("MenuName").toStdString() << " " << row.value("Volgorde").toStdString();
        if (id > 0) {
            ++referenced;
            EXPECT_EQ(missingText(id), "") << row.value("MenuName").toStdString() << " item "
                                           << row.value("Volgorde").toStdString() << " id " << id;
        }
        // The template-field lists are recognised by their string-table text alone.
        if (row.value("MenuName").startsWith("TemplateFields")) {
            EXPECT_GT(id, 0) << row.value("MenuName").toStdString() << " item " << row.value("Volgorde").toStdString();
        }
    }
    EXPECT_GT(referenced, 0);
}

TEST(StringTable, EveryIdTheCodeAsksForHasTextInBothLanguages) {
    const QList<IdUse> uses = idsInCode();
    QSet<int> found;
    for (const IdUse& use : uses) {
        found.insert(use.id);
        EXPECT_EQ(missingText(use.id), "") << "id " << use.id << " in " << use.where.toStdString();
    }
    // Uses the scan must see in each of its forms, so that a scan gone blind fails here.
    for (int id : {222, 148, 403, 349, 408, 205}) {
        EXPECT_TRUE(found.contains(id)) << id;
    }
}

// The template-field lists recognise a chosen item by its text, the first match winning:
// each field needs a text of its own, except that the company's phone and fax share the
// contact's (the list they come from tells them apart).
TEST(StringTable, TemplateFieldTextsTellTheFieldsApart) {
    const int fields[] = {179, 180, 181, 211, 182, 183, 184, 185, 186, 187, 188, 189, 192, 193,
                          194, 195, 196, 197, 198, 199, 200, 201, 202, 203, 207, 205, 206};
    for (Language language : {Language::English, Language::Dutch}) {
        EXPECT_EQ(LoadResString(199, language), LoadResString(186, language));
        EXPECT_EQ(LoadResString(200, language), LoadResString(188, language));
        QMap<QString, int> firstWith;
        for (int id : fields) {
            const QString text = LoadResString(id, language);
            EXPECT_FALSE(text.isEmpty()) << id;
            if (firstWith.contains(text) && id != 199 && id != 200) {
                ADD_FAILURE() << "id " << id << " repeats the text of " << firstWith.value(text) << ": "
                              << text.toStdString();
            }
            if (!firstWith.contains(text)) {
                firstWith.insert(text, id);
            }
        }
    }
}

// The dressing computes some ids from control indexes; dress each such window in both
// languages and look at every caption it sets.
TEST(StringTable, DressedWindowsGetEveryCaptionInBothLanguages) {
    const struct {
        const char* tag;
        const char* control;
        int firstIndex;  // -1: a single control
        int lastIndex;
    } cases[] = {
        {"DATAMAINTENANCE", "Check1", 1, 10},        {"CLEANUP", "Check1", 0, 9},
        {"EDITMAILING", "txt_Subject", -1, -1},      {"EDITMAILING", "txt_Body", -1, -1},
        {"SUPERUSER", "mnuToggleSuperuser", -1, -1},
    };
    setMenuBuilder({[](QObject*, QWidget*, const QString&) {}, [](const QString&, QWidget*) {}});
    for (const char* locale : {"0409", "0413"}) {
        publieken().LocaleId = locale;
        for (const auto& c : cases) {
            QWidget window;
            window.setProperty("Tag", c.tag);
            QList<QCheckBox*> boxes;
            for (int index = c.firstIndex; index <= c.lastIndex; ++index) {
                auto* box = new QCheckBox(&window);
                box->setObjectName(c.control);
                if (index >= 0) {
                    box->setProperty("Index", index);
                }
                boxes << box;
            }
            SetupForm(&window);
            EXPECT_FALSE(window.windowTitle().isEmpty()) << c.tag << " " << locale;
            for (QCheckBox* box : boxes) {
                EXPECT_FALSE(box->text().isEmpty())
                    << c.tag << " " << locale << " " << c.control << " " << box->property("Index").toInt();
            }
        }
    }
    setMenuBuilder({});
    publieken().LocaleId = "0409";
}

}  // namespace
