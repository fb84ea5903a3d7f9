#include "reader/convert/aeh_to_txt.h"

#include "reader/convert/markup_scan.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/util/entities.h"
#include "reader/engine/util/messages.h"

#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QSaveFile>

namespace convert {

namespace L = engine::layout;

namespace {

constexpr int TableKind = 8;
constexpr int ShortObjectKind = 11;

QByteArray referenceCode(engine::TAEHoggetto& object) {
    static const struct {
        int subtype;
        const char* code;
    } codes[] = {{21, "!RefI:"}, {22, "!RefL:"}, {23, "!RefP:"}, {24, "!RefF:"},
                 {25, "!RefX:"}, {26, "!RefY:"}, {28, "!ReCF:"}};
    const int subtype = object.Subtype();
    if (subtype == 27) {
        return "!ReCP:" + object.ContentBytes() + "!";
    }
    for (const auto& entry : codes) {
        if (entry.subtype == subtype) {
            const quint32 number = static_cast<quint32>(object.Record().int32At(L::shortObject::Target));
            return entry.code + QByteArray::number(number, 16).toUpper().rightJustified(8, '0');
        }
    }
    return {};
}

}  // namespace

QByteArray TAEHtoTxt::TextOf(const QByteArray& markup) {
    QByteArray out;
    const qsizetype end = TextEnd(markup);
    qsizetype i = markup.indexOf('<');
    if (i < 0 || i >= end) {
        return out;
    }
    out.reserve(end - i);
    OpenTables tables;
    bool firstParagraph = true;
    while (i < end) {
        const char c = markup[i];
        if (c == '&') {
            out += engine::DecodeCharReference(markup, i);
            continue;
        }
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        const char tag = i + 1 < end ? markup[i + 1] : '\0';
        switch (tag) {
            case 'Z':
                if (!firstParagraph && tables.empty()) {
                    out += "\r\n";
                }
                firstParagraph = false;
                i = TagEnd(markup, i, end);
                break;
            case '$': {
                const auto value = MarkValue(markup, i, end);
                if (!value) {
                    i = TagEnd(markup, i, end);
                    break;
                }
                i += 11;
                engine::TAEHoggetto* object = ResolveMark(*value);
                if (!object) {
                    break;
                }
                if (object->Kind() == TableKind) {
                    const TableGrid grid = TableGridOf(*object);
                    tables.push(grid.cells, grid.columns);
                } else if (object->Kind() == ShortObjectKind) {
                    out += referenceCode(*object);
                }
                break;
            }
            case 'T':
                if (!tables.empty()) {
                    out += tables.closeCell().lastOfRow ? QByteArrayLiteral("\r\n") : QByteArrayLiteral("\t");
                }
                i = qMin(i + 3, end);
                break;
            case 'D':
            case 'F':
            case 'R':
                i = DroppedSectionEnd(markup, i, end);
                break;
            default:
                i = TagEnd(markup, i, end);
                break;
        }
    }
    return out;
}

bool TAEHtoTxt::ExportStream(const QByteArray& source, QIODevice& target) {
    StreamMode = true;
    QByteArray text = TextOf(source);
    text += '\0';
    return target.write(text) == text.size();
}

bool TAEHtoTxt::ExportPages(const QList<qint32>& pages) {
    StreamMode = false;
    QSaveFile file(ExportFileName);
    if (!file.open(QIODevice::WriteOnly)) {
        engine::ShowError(QStringLiteral("Error writing file ") + ExportFileName);
        return false;
    }
    bool written = true;
    bool firstPage = true;
    for (int k = 0; k < pages.size() && written; ++k) {
        reportProgress(k, static_cast<int>(pages.size()), 1);
        std::unique_ptr<engine::TAEHtesto> copy = workingCopyOfPage(pages[k]);
        if (!copy) {
            continue;
        }
        setCurrent(copy.get());
        QByteArray text = TextOf(copy->MemoryContent());
        setCurrent(nullptr);
        // A page's first paragraph starts a line as every later paragraph does, after an
        // empty line that marks where the page begins.
        if (!firstPage) {
            text.prepend(PageSeparator);
        }
        firstPage = false;
        written = file.write(text) == text.size();
        processEvents();
    }
    if (!written || !file.commit()) {
        engine::ShowError(QStringLiteral("Error writing file ") + ExportFileName);
        return false;
    }
    return true;
}

bool TAEHtoTxt::ExportPage(qint32 page) {
    return ExportPages({page});
}

QByteArray TAEHtoTxt::MarkupFromLines(const QByteArray& fileBytes) {
    QByteArray text;
    text.reserve(fileBytes.size() + fileBytes.size() / 8);
    qsizetype start = 0;
    while (start < fileBytes.size()) {
        qsizetype stop = fileBytes.indexOf('\n', start);
        const qsizetype next = stop < 0 ? fileBytes.size() : stop + 1;
        if (stop < 0) {
            stop = fileBytes.size();
        }
        if (stop > start && fileBytes[stop - 1] == '\r') {
            --stop;
        }
        QByteArray line = fileBytes.mid(start, stop - start);
        line.replace('\0', ' ');  // a zero byte would end the page's text
        text += "<Z S0 >";
        text += engine::EscapeHtml(line);
        start = next;
    }
    if (!text.startsWith("<Z S")) {
        text.prepend("<Z S0 >");
    }
    return text;
}

qint32 TAEHtoTxt::ImportFiles(const QStringList& files) {
    StreamMode = false;
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    }
    qint32 first = 0;
    bool madeOne = false;
    for (int k = 0; k < files.size(); ++k) {
        reportProgress(k, static_cast<int>(files.size()), 1);
        processEvents();
        QFile file(files[k]);
        if (!file.open(QIODevice::ReadOnly)) {
            continue;
        }
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError) {
            continue;
        }
        engine::TAEHtesto* page = CreateImportPage();
        if (!page) {
            break;
        }
        page->SetContent(MarkupFromLines(bytes) + '\0');
        if (!madeOne) {
            first = page->Index();
            madeOne = true;
        }
    }
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        QGuiApplication::restoreOverrideCursor();
    }
    return first;
}

void TAEHtoTxt::ImportStream(const QByteArray& /*source*/, QIODevice& /*target*/) {
    engine::ShowInformation(QStringLiteral("ko"));
}

}  // namespace convert
