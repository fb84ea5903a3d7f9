#pragma once
// Tests read what we wrote with programs we did not write: python-docx (through the
// system's own interpreter, which has the module) and LibreOffice Writer headless.

#include <QMap>
#include <QString>
#include <QStringList>

namespace platform::wordproc::testing {

struct DocxReading {
    QString error;                      // empty when the reader succeeded
    QStringList paragraphs;             // the body's paragraphs as python-docx gives their text
    QStringList bookmarks;              // names of the bookmark starts, in order
    QMap<QString, QString> properties;  // custom properties, values as text
    double pageWidthMm = 0;             // the last section's paper, 0 when not stated
    double pageHeightMm = 0;
};

DocxReading readWithPythonDocx(const QString& path);

// Converts the files with one LibreOffice run (a private profile, a time-out) to
// `format` ("odt", "txt:Text", ...) in `outDir`; returns an empty text or the failure.
QString convertWithLibreOffice(const QStringList& files, const QString& format, const QString& outDir);
// The user-defined properties of an ODF file's meta.xml.
QMap<QString, QString> odfUserProperties(const QString& path);

}  // namespace platform::wordproc::testing
