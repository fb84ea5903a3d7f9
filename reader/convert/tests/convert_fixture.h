/*
 * Builds small books in memory and moves bytes between the tests, the disk and an outside program.
 * Each add method fills the record of a new object, moves the object into the set and returns the
 * index it got there. A tag made from a kind and such an index goes into page text, so the objects
 * a page names have to be added before it. The conversion helper reads its result with the same
 * readFile as the tests, which turns a failure into empty bytes.
 */
#pragma once
// A book made in memory for the converter tests: pages, style objects, tables and
// links registered straight into a new document set, and LibreOffice as the outside
// reader of what the converters write.

#include "platform/testsupport/test_env.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/render/styles/style_object.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QtEndian>

#include <gtest/gtest.h>

namespace convert::testing {

namespace L = engine::layout;

struct Book {
    engine::TAEHset set;

    qint32 addPage(const QByteArray& content, const QByteArray& title = "Page") {
        auto page = set.NewObject(0);
        page->Record().setShortString(L::page::Title, L::page::TitleCapacity, title);
        // Stored page text ends in a zero byte; the import tests look for that byte at the end of
        // the pages the converter makes.
        page->SetContent(content + '\0');
        return set.RegisterObject(std::move(page), 0, -1);
    }
    qint32 addStyle(const render::StyleObject& style) {
        auto object = set.NewObject(17);
        style.toRecord(object->Record());
        return set.RegisterObject(std::move(object), 17, -1);
    }
    // A table of fixed or percentage columns; `colours` one per cell (-1: none).
    qint32 addTable(int rows, const QList<int>& percents, const QList<qint32>& colours = {}) {
        auto table = set.NewObject(8);
        engine::TAEHobjectRecord& r = table->Record();
        // Both counts are stored in one byte, so a value above 255 would wrap here.
        r.setByte(L::table::Rows, static_cast<quint8>(rows));
        r.setByte(L::table::Columns, static_cast<quint8>(percents.size()));
        for (int c = 0; c < percents.size(); ++c) {
            // Modes lie one byte apart and widths two, so column 1 has its mode at ColumnModes + 1
            // and its width at ColumnWidths + 2.
            r.setByte(L::table::ColumnModes + c, 0);
            r.setInt16(L::table::ColumnWidths + 2 * c, static_cast<qint16>(percents[c]));
        }
        QByteArray content;
        for (const qint32 colour : colours) {
            char bytes[4];
            qToLittleEndian<qint32>(colour, bytes);
            content.append(bytes, 4);
        }
        // Without colours the flag keeps the value a new record has; it is set only together with
        // real content of four bytes a cell.
        if (!content.isEmpty()) {
            table->SetContent(content);
            r.setInt32(L::table::HasContent, 1);
        }
        return set.RegisterObject(std::move(table), 8, -1);
    }
    qint32 addTextLink(const QByteArray& target) {
        auto link = set.NewObject(1);
        link->Record().setShortString(L::linkTarget::Title, L::linkTarget::TitleCapacity, target);
        return set.RegisterObject(std::move(link), 1, -1);
    }
    qint32 addShortObject(int subtype, qint32 target, const QByteArray& content = {}) {
        auto object = set.NewObject(11);
        object->Record().setByte(L::common::Subtype, static_cast<quint8>(subtype));
        object->Record().setInt32(L::shortObject::Target, target);
        if (!content.isEmpty()) {
            object->SetContent(content);
        }
        return set.RegisterObject(std::move(object), 11, -1);
    }
};

// The kind fills the top byte and the index the lower 24 bits: kind 8 with index 5 gives 08000005,
// padded because the hex number alone has only seven digits. An index of -1 would set every bit
// and hide the kind.
inline QByteArray mark(int kind, qint32 index) {
    return "<$" + QByteArray::number((quint32(kind) << 24) | quint32(index), 16).toUpper().rightJustified(8, '0') + ">";
}

inline QString scratchFile(const QString& name) {
    return testsupport::scratchDir() + QLatin1Char('/') + name;
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper alone, so a test whose file could not be opened still runs
// on.
inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Converts a file with LibreOffice (headless, a private profile) into `format` ("txt",
// "html", "rtf", ...); answers the converted file's bytes, empty when it failed.
inline QByteArray convertWithLibreOffice(const QString& input, const QString& format, const QString& filter = {},
                                         const QString& inputFilter = {}) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        ADD_FAILURE() << "LibreOffice (soffice) is not installed; scripts/install-deps.sh installs it";
        return {};
    }
    const QString outDir = testsupport::scratchDir() + QStringLiteral("/lo-out");
    QDir().mkpath(outDir);
    // A LibreOffice already running on the user's own profile would take the request over; a
    // separate profile keeps the conversion in this process.
    const QString profile = QStringLiteral("file://") + testsupport::tempRoot() + QStringLiteral("/lo-profile");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    QStringList args = {QStringLiteral("--headless"), QStringLiteral("-env:UserInstallation=") + profile};
    if (!inputFilter.isEmpty()) {
        args << QStringLiteral("--infilter=") + inputFilter;
    }
    args << QStringLiteral("--convert-to") << (filter.isEmpty() ? format : format + QLatin1Char(':') + filter)
         << QStringLiteral("--outdir") << outDir << input;
    p.start(soffice, args);
    if (!p.waitForFinished(180000)) {
        p.kill();
        ADD_FAILURE() << "LibreOffice did not finish converting " << input.toStdString();
        return {};
    }
    // LibreOffice names the result after the input: clip.rtf converted to txt becomes clip.txt in
    // the output folder.
    const QString out = outDir + QLatin1Char('/') + QFileInfo(input).completeBaseName() + QLatin1Char('.') + format;
    const QByteArray bytes = readFile(out);
    if (bytes.isEmpty()) {
        ADD_FAILURE() << "LibreOffice wrote nothing for " << input.toStdString() << ": "
                      << p.readAll().toStdString();
    }
    return bytes;
}

}  // namespace convert::testing
