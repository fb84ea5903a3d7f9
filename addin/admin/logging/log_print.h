#pragma once
// The print-out of the log: the lines of the print, and the one place that chooses the
// printer the log goes to.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <memory>
#include <vector>

class QPrinter;

namespace addin {

// One line of a topic as the print's query returns it.
struct LogPrintRow {
    qint32 topicId = 0;
    QDate datum;
    QString tijd;  // as stored, "hh:mm:ss"
    QString topic;
    int indent = 0;
    QString lineMessage;
};

// The printed lines: banner, a header of three lines before the first line of each
// topic, each line after one tab per step of its indent (none for 0 or less), and the
// closing banner. Dates and times in the system's regional formats.
QStringList LogPrintLines(const std::vector<LogPrintRow>& rows, bool onlySelectedTopic, const QDateTime& now);

// A stored date or time, whatever form the database driver hands it in; invalid when the
// value holds none.
QDate storedDate(const QVariant& value);
QTime storedTime(const QVariant& value);

// The printer of the log: the system's default printer, or, when $TARN_PRINT_PDF_DIR
// names a folder, the file "Logging.pdf" there.
std::unique_ptr<QPrinter> LogPrinter();

// Prints the lines as plain text in a fixed-pitch font, a leading tab moving the line one
// tab stop to the right, long lines wrapped, new pages as needed. Answers "" when printed,
// else why not (naming the printer or file).
QString PrintTextLines(QPrinter& printer, const QStringList& lines);

}  // namespace addin
