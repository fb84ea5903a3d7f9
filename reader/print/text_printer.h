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
#include "reader/render/richtext/text_layout.h"

#include <QByteArrayView>
#include <QPainter>
#include <QString>

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QRawFont>

#include <functional>
#include <memory>
#include <vector>

namespace print {

// An embedded object as the printed text sees it: its extent in printer pixels, and how
// it prints at a place on the sheet. Objects that print nothing only take their room.
class PrintedObject : public render::MarkupObject {
public:
    // Called by the line layout with the width left on the line (tables lay their
    // columns out for it).
    virtual void Prepare(int /*availableWidth*/) {}
    virtual int VerticalAlignment() const { return render::LayoutObjectHost::AlignBottom; }
    // Prints the object with its top left at `at`; `sheet` is the part of the sheet the
    // text may print on (nested texts print the lines whose top lies inside it).
    virtual void Print(QPainter& /*painter*/, QPoint /*at*/, const QRect& /*sheet*/) {}
    // Where a sheet ending at `y` (from the object's top) had better end so that no line
    // inside the object is cut: at most y.
    virtual int BreakBefore(int y) const { return y; }
};

// The book's styles measured on the printer, and the printed objects that object marks
// name (none: marks read as plain blanks).
class PrinterContext : public render::MarkupContext {
public:
    PrinterContext(render::MarkupContext& book, const render::TextMeasurer& measurer,
                   const std::vector<PrintedObject*>* objects = nullptr)
        : book_(book), measurer_(measurer), objects_(objects) {}
    const render::StyleObject* styleObject(int index) const override { return book_.styleObject(index); }
    render::MarkupObject* controlAt(int index) override;
    const render::TextMeasurer& measurer() const override { return measurer_; }
    void reportTruncatedLine(bool asError) override { book_.reportTruncatedLine(asError); }

private:
    render::MarkupContext& book_;
    const render::TextMeasurer& measurer_;
    const std::vector<PrintedObject*>* objects_;
};

// The sheet background of a printed text: called for each sheet with the sheet's
// rectangle and the text's y at the sheet's top.
using SheetBackground = std::function<void(QPainter& painter, const QRect& sheet, int offset)>;

class TextPrintJob {
public:
    explicit TextPrintJob(TPageSetupDialog& setup);
    ~TextPrintJob();  // a job still open is aborted
    TextPrintJob(const TextPrintJob&) = delete;
    TextPrintJob& operator=(const TextPrintJob&) = delete;

    // Background flags: the page background on every sheet, and the backgrounds of
    // nested boxes (table cells and tables).
    bool pageBackground = false;
    bool nestedBackgrounds = false;
    // The length on paper, in hundredths of a millimetre, of 100 screen pixels of a picture.
    int imageScale = 2500;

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

    // --- what the printed objects of a page use
    // Opens the job for a text (or starts the next text's sheet). False on an error.
    bool StartText(const QString& title);
    // Prints laid-out paragraphs from the top of the current sheet, starting new sheets
    // between lines as the text runs over the printable height; the background is
    // painted on every sheet. False on a printer error.
    bool PrintLayout(render::TextLayout& layout, const SheetBackground& background);
    // Prints the lines of a nested text whose top lies inside `sheet`, the text's top
    // left at `origin`.
    void PrintNested(const render::TextLayout& layout, QPoint origin, const QRect& sheet);
    // Paragraph lengths from screen to printer pixels.
    void ConvertLengths(render::ParagraphList& paragraphs) const;
    const render::TextMeasurer& Measurer();
    QPainter& Painter() { return painter_; }
    int PrintableWidth() const { return printableWidth_; }
    int PrintableHeight() const { return printableHeight_; }
    // The image scale in printer pixels per 100 screen pixels, horizontally or vertically.
    int ImageScale(bool horizontal) const;
    TPageSetupDialog& Setup() { return setup_; }

private:
    struct PrinterFont {
        QFont font;
        QFontMetrics metrics;
        QRawFont raw;  // for runs placed character by character
    };
    bool begin(const QString& title);
    bool newSheet();
    const PrinterFont& fontFor(const render::FontSpec& fontSpec);
    void fail(const QString& why);
    // Where a sheet ending at text y `limit` ends for a line crossing it.
    int lineBreak(const render::LaidParagraph& laid, const render::TAEHline& line, int top, int limit) const;
    // Prints one line with the text's top left at `origin`.
    void printLine(const render::LaidParagraph& laid, size_t lineIndex, QPoint origin, const QRect& sheet,
                   bool objectsOnly);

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
