/*
 * Helpers that let print tests look at a PDF as text, as a page count, as words with positions or
 * as a picture. They go through runTool, which starts a command line program, waits for it and
 * records a test failure if it does not end well. The tools must be on the path, and the PDF must
 * be finished before a helper is called.
 */
#pragma once
// Reads printed PDF files back with poppler's tools.

#include <gtest/gtest.h>

#include <QImage>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace print::testing {

// Runs a tool and answers its standard output; a failure fails the test.
inline QString runTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failure
    // the caller still gets whatever output there was, perhaps none.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The dash sends the text to standard output. Form feeds separate the sheets, so callers can split
// on them.
inline QString pdfText(const QString& pdf) {
    return runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
}

inline int pdfPages(const QString& pdf) {
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(runTool(QStringLiteral("pdfinfo"), {pdf}));
    // The -1 equals no real page count, so a comparison fails instead of passing by chance.
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

inline QStringList pdfWords(const QString& pdf) {
    return pdfText(pdf).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

// A word on a sheet: its box in points from the sheet's top left.
struct PdfWord {
    QString text;
    int sheet = 0;  // from 1
    QRectF box;
    QSizeF sheetSize;
};

inline QList<PdfWord> pdfWordBoxes(const QString& pdf) {
    QList<PdfWord> words;
    const QString html = runTool(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // One pattern with two branches: groups 1 and 2 are filled by a page tag, 3 to 7 by a word.
    // Matching both in one pass keeps them in file order, which is how a word finds its sheet.
    // Entities such as &amp; stay undecoded in the text.
    static const QRegularExpression tag(QStringLiteral(
        "<page width=\"([\\d.]+)\" height=\"([\\d.]+)\">|<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
        "xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"));
    int sheet = 0;
    QSizeF size;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        // Group 1 is empty for a word, so this picks out page tags. Words that follow belong to
        // this sheet until the next page tag.
        if (!m.captured(1).isEmpty()) {
            ++sheet;
            size = QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
            continue;
        }
        const QPointF from(m.captured(3).toDouble(), m.captured(4).toDouble());
        const QPointF to(m.captured(5).toDouble(), m.captured(6).toDouble());
        words.append({m.captured(7), sheet, QRectF(from, to), size});
    }
    return words;
}

// One sheet of the PDF at 50 dots per inch.
inline QImage pdfSheet(const QString& pdf, int page) {
    // pdftoppm adds .png to this base itself, and -singlefile keeps it from adding a page number,
    // so the name read below is known. The page is in the name, so sheets of one PDF do not
    // overwrite each other.
    const QString base = pdf + QStringLiteral("-p") + QString::number(page);
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("50"), QStringLiteral("-f"),
                                         QString::number(page), QStringLiteral("-l"), QString::number(page),
                                         QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    return QImage(base + QStringLiteral(".png"));
}

}  // namespace print::testing
