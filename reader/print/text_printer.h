#pragma once
// Prints stored rich texts on the page setup's printer. One job holds every text of a
// run: each text starts a new sheet, the job is named after the first one, and a PDF
// output holds them all. Text is read and broken into lines by the screen's markup and
// layout code, measured on the printer, so that it reads like the page on screen; the
// paragraph lengths (margins, indent, spacing), kept in screen pixels, are converted to
// printer pixels first. Every sheet's print rectangle starts at the left and top
// margins, measured from the paper edge.

#include "reader/print/page_setup.h"
#include "reader/render/markup/markup_context.h"

#include <QByteArrayView>
#include <QPainter>
#include <QString>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QRawFont>

#include <memory>

namespace print {

class TextPrintJob {
public:
    explicit TextPrintJob(TPageSetupDialog& setup);
    ~TextPrintJob();  // a job still open is aborted
    TextPrintJob(const TextPrintJob&) = delete;
    TextPrintJob& operator=(const TextPrintJob&) = delete;

    // Background flags: the text's background on every sheet (nested boxes are not
    // printed by this job).
    bool pageBackground = false;

    // Prints one text, starting a new sheet unless it is the job's first. The job opens
    // with the first text, named "Scrivolt, pag: " and its title. False on a printer
    // error (see Error); the job is then aborted.
    bool PrintText(QByteArrayView stored, render::MarkupContext& book, quint32 background, const QString& title);
    // Ends the job. False when it failed or printed nothing; a failed PDF is removed so
    // that no half file passes as complete.
    bool End();
    QString Error() const { return error_; }
    int Sheets() const { return sheets_; }

    // A length in screen pixels in printer pixels, horizontally or vertically.
    int ScreenToPrinter(int pixels, bool horizontal) const;

private:
    struct PrinterFont {
        QFont font;
        QFontMetrics metrics;
        QRawFont raw;  // for runs placed character by character
    };
    bool begin(const QString& title);
    const PrinterFont& fontFor(const render::FontSpec& fontSpec);
    void fail(const QString& why);

    TPageSetupDialog& setup_;
    QPainter painter_;
    bool open_ = false;
    bool failed_ = false;
    int sheets_ = 0;
    int printableWidth_ = 0;
    int printableHeight_ = 0;
    QString error_;
    // Measuring and drawing fonts live as long as the job: every page measures the same
    // fonts again.
    std::unique_ptr<render::TextMeasurer> measurer_;
    QHash<render::FontSpec, std::shared_ptr<PrinterFont>> fonts_;
};

}  // namespace print
