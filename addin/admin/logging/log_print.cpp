/*
 * Turns the rows of the log into text lines and prints them page by page. LogPrintLines expresses
 * indent as leading tabs, and PrintTextLines turns those tabs into a horizontal offset, so the two
 * must agree on the tab as the unit of indent. The printer from LogPrinter goes to PrintTextLines,
 * which reads its output file name to tell a file from a real printer.
 */
#include "addin/admin/logging/log_print.h"

#include <QDir>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPrinter>
#include <QTextOption>

namespace addin {
namespace {

const QString kRule(50, u'=');

QString regionalDate(const QDate& date) {
    return QLocale::system().toString(date, QLocale::ShortFormat);
}

QString regionalTime(const QTime& time) {
    return QLocale::system().toString(time, QStringLiteral("HH:mm:ss"));
}

// Tabs inside a line become blanks up to the next multiple of eight columns; the font has
// a fixed pitch, so the columns line up as on screen.
QString expandTabs(const QString& text) {
    QString out;
    for (const QChar c : text) {
        if (c == u'\t') {
            // The length of out is the column reached so far: after 3 characters a tab adds 5
            // blanks, and at column 8 it adds a full 8.
            out += QString(8 - out.size() % 8, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

QString banner(const QDateTime& now, const QString& text) {
    return regionalDate(now.date()) + " - " + regionalTime(now.time()) + ": " + text;
}

}  // namespace

QDate storedDate(const QVariant& value) {
    const QDate date = value.toDate();
    // Ten characters are the length of yyyy-MM-dd, so a time behind the date is cut off before
    // parsing.
    return date.isValid() ? date : QDate::fromString(value.toString().left(10), Qt::ISODate);
}

QTime storedTime(const QVariant& value) {
    if (const QTime time = value.toTime(); time.isValid()) return time;
    const QString text = value.toString().trimmed();
    // A time stored with a date in front of it ("1899-12-30 14:05:00") or on its own.
    for (const char* format : {"HH:mm:ss", "HH:mm"}) {
        // Takes the part after the last blank, or the whole text if there is none. "14:05" fails
        // the first format and matches the second.
        const QTime time = QTime::fromString(text.section(u' ', -1), QString::fromLatin1(format));
        if (time.isValid()) return time;
    }
    return {};
}

QStringList LogPrintLines(const std::vector<LogPrintRow>& rows, bool onlySelectedTopic, const QDateTime& now) {
    QStringList lines{
        kRule,
        banner(now, QStringLiteral("Printing logfile ") +
                        (onlySelectedTopic ? QStringLiteral("(only selected topic)") : QStringLiteral("(all topics)"))),
        kRule};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const LogPrintRow& row = rows[i];
        // Compares with the previous row only, so the rows must come grouped by topic; a topic
        // that returned later would get a second header. The test for i == 0 also keeps rows[i -
        // 1] in range.
        if (i == 0 || row.topicId != rows[i - 1].topicId) {
            const QTime time = storedTime(row.tijd);
            // A time that cannot be parsed is printed as it was stored.
            lines << kRule
                  << regionalDate(row.datum) + " - " + (time.isValid() ? regionalTime(time) : row.tijd) + ": " +
                         row.topic
                  << kRule;
        }
        lines << QString(std::max(row.indent, 0), u'\t') + row.lineMessage;
    }
    lines << kRule << banner(now, QStringLiteral(" *** END ***")) << kRule;
    return lines;
}

std::unique_ptr<QPrinter> LogPrinter() {
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    const QString pdfFolder = qEnvironmentVariable("TARN_PRINT_PDF_DIR");
    if (!pdfFolder.isEmpty()) {
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(QDir(pdfFolder).filePath(QStringLiteral("Logging.pdf")));
    }
    printer->setDocName(QStringLiteral("Logging"));
    return printer;
}

QString PrintTextLines(QPrinter& printer, const QStringList& lines) {
    const QString target =
        printer.outputFileName().isEmpty() ? "the printer \"" + printer.printerName() + "\"" : printer.outputFileName();
    // Output to a file needs no installed printer, so the printer's name and validity count only
    // when no file name is set.
    if (printer.outputFileName().isEmpty() && (printer.printerName().isEmpty() || !printer.isValid())) {
        return QStringLiteral("No printer is available to print on.");
    }
    QPainter painter;
    if (!painter.begin(&printer)) {
        return target + " cannot be printed on.";
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(10);
    painter.setFont(font);
    // Measured for the printer, because its resolution differs from the screen's and the widths
    // must be in the units the painter draws in.
    const QFontMetricsF metrics(font, &printer);
    const qreal tabStop = metrics.horizontalAdvance(u' ') * 8;
    // The painter's origin is the corner of the printable area, so the rectangle is shifted to
    // start at 0,0.
    const QRectF page = printer.pageLayout()
                            .paintRectPixels(printer.resolution())
                            .translated(-printer.pageLayout().paintRectPixels(printer.resolution()).topLeft());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    qreal y = 0;
    for (const QString& line : lines) {
        qsizetype tabs = 0;
        while (tabs < line.size() && line[tabs] == u'\t') ++tabs;
        // The indent stops at half the page width, which leaves deeply indented text the other
        // half to wrap in.
        const qreal x = std::min(tabStop * qreal(tabs), page.width() / 2);
        const QString text = expandTabs(line.mid(tabs));
        // An empty line is measured as one blank, so it still takes up a line's height.
        const qreal height =
            painter.boundingRect(QRectF(x, 0, page.width() - x, page.height()), text.isEmpty() ? " " : text, option)
                .height();
        // With y at 0 no new page is started, since a line taller than the page would otherwise
        // leave an empty one before it.
        if (y > 0 && y + height > page.height()) {
            if (!printer.newPage()) {
                painter.end();
                return target + ": a new page could not be started.";
            }
            y = 0;
        }
        painter.drawText(QRectF(x, y, page.width() - x, height), text, option);
        y += height;
    }
    if (!painter.end()) {
        return target + ": the print job could not be finished.";
    }
    return {};
}

}  // namespace addin
