/*
 * Lays out marked-up text at the printer's resolution and draws it line by line over as many
 * sheets as it needs. StartText opens the painter for the first text and starts a new sheet for
 * later ones; PrintText then reads, converts and lays out the text, and PrintLayout decides where
 * sheets end. Drawing is left to printLine, which PrintNested also uses for texts inside objects,
 * without starting sheets. A failure is final for the job, and a job destroyed before End is
 * aborted.
 */
#include "reader/print/text_printer.h"

#include "platform/text/cp1252.h"
#include "reader/engine/util/lengths.h"
#include "reader/render/markup/paragraph.h"
#include "reader/render/richtext/font_map.h"
#include "reader/render/richtext/text_layout.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPrinter>

#include <cstdlib>

namespace print {

namespace {

constexpr int kNumbered = 6;
constexpr int kBulleted = 10;
// A run that prints this much wider or narrower than laid out prints character by character.
constexpr int kDriftPixels = 4;

}  // namespace

// Without a list, or with an index outside it, the result is null.
render::MarkupObject* PrinterContext::controlAt(int index) {
    return objects_ && index >= 0 && index < static_cast<int>(objects_->size()) ? (*objects_)[static_cast<size_t>(index)]
                                                                                : nullptr;
}

TextPrintJob::TextPrintJob(TPageSetupDialog& setup) : setup_(setup) {}

// The empty reason adds no message; fail is called for its clean-up, which aborts the printer and
// removes the partial PDF.
TextPrintJob::~TextPrintJob() {
    if (open_) {
        fail(QString());
    }
}

// The factors are printer pixels per hundredth of a millimetre. At 300 dpi that is about 0.118, so
// a length of 10 mm is 1000 hundredths and becomes 118 pixels.
int TextPrintJob::ScreenToPrinter(int pixels, bool horizontal) const {
    const double mm = engine::ConvertLength(pixels, engine::UnitPx, engine::UnitMm);
    return Nearest(mm * 100 * (horizontal ? setup_.HorizontalFactor() : setup_.VerticalFactor()));
}

void TextPrintJob::fail(const QString& why) {
    QPrinter& printer = setup_.Printer();
    failed_ = true;
    // The first reason is kept, so a later failure cannot hide the cause.
    if (error_.isEmpty()) {
        error_ = why;
    }
    if (open_) {
        // Aborting comes before the painter ends, since ending it normally would complete the
        // output.
        printer.abort();
        if (painter_.isActive()) {
            painter_.end();
        }
        open_ = false;
    }
    // The sheet count is still 0 when the painter could not start, so a file that this job never
    // began to write is left alone.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && sheets_ > 0) {
        QFile::remove(printer.outputFileName());
    }
}

bool TextPrintJob::begin(const QString& title) {
    QPrinter& printer = setup_.Printer();
    printer.setDocName(QStringLiteral("Scrivolt, pag: ") + title);
    // Full page puts the painter's origin at the corner of the paper, which the margin arithmetic
    // below relies on. It has to be set before the painter begins.
    printer.setFullPage(true);
    setup_.UpdateFactors();
    if (!painter_.begin(&printer)) {
        QString why = QStringLiteral("The printer could not start the job.");
        // The painter gives no reason for failing, so the file is opened once to get the system's
        // error text. Append mode keeps the content of an existing file.
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            const QString file = printer.outputFileName();
            QFile probe(file);
            const QString reason = file.isEmpty() ? QStringLiteral("no output file was named")
                                   : probe.open(QIODevice::Append) ? QStringLiteral("it could not be written")
                                                                    : probe.errorString();
            why = QStringLiteral("Cannot print to \"%1\": %2.").arg(file, reason);
        }
        fail(why);
        return false;
    }
    open_ = true;
    sheets_ = 1;
    const QRect paper = printer.pageLayout().fullRectPixels(printer.resolution());
    // For A4 at 300 dpi the paper is 2480 pixels wide; margins of 30 and 20 mm take 591, leaving
    // 1889. Large margins can make this zero or negative, which StartText rejects.
    printableWidth_ = paper.width() - Nearest((setup_.MarginLeft() + setup_.MarginRight()) * setup_.HorizontalFactor());
    printableHeight_ = paper.height() - Nearest((setup_.MarginTop() + setup_.MarginBottom()) * setup_.VerticalFactor());
    // The print rectangle sits at the margins, from the paper edge: moved there once.
    painter_.translate(Nearest(setup_.MarginLeft() * setup_.HorizontalFactor()),
                       Nearest(setup_.MarginTop() * setup_.VerticalFactor()));
    return true;
}

bool TextPrintJob::StartText(const QString& title) {
    if (failed_) {
        return false;
    }
    if (!open_) {
        if (!begin(title)) {
            return false;
        }
    } else if (!newSheet()) {
        return false;
    }
    // The printable size is known only once the job is open, so this check comes late and its
    // failure aborts the job.
    if (printableWidth_ <= 0 || printableHeight_ <= 0) {
        fail(QStringLiteral("The margins leave no room on the paper."));
        return false;
    }
    return true;
}

bool TextPrintJob::newSheet() {
    if (!setup_.Printer().newPage()) {
        fail(QStringLiteral("The printer could not start a new sheet."));
        return false;
    }
    // Counted only after the printer accepted the page, so that the count matches the output.
    ++sheets_;
    return true;
}

const render::TextMeasurer& TextPrintJob::Measurer() {
    // Made on first use and then kept, because contexts hold a reference to it.
    if (!measurer_) {
        measurer_ = std::make_unique<render::QtTextMeasurer>(&setup_.Printer());
    }
    return *measurer_;
}

int TextPrintJob::ImageScale(bool horizontal) const {
    // The default of 2500 is 25 mm, which at 300 dpi gives 295 printer pixels for 100 screen
    // pixels.
    return Nearest(imageScale * (horizontal ? setup_.HorizontalFactor() : setup_.VerticalFactor()));
}

// Overwrites the styles in place, so it must run exactly once per list, before the layout reads
// them; a second call would scale the lengths again.
void TextPrintJob::ConvertLengths(render::ParagraphList& paragraphs) const {
    using render::ParaLetter;
    for (auto& para : paragraphs) {
        render::TAEHParaStyle& s = para->style;
        for (ParaLetter letter : {ParaLetter::LeftMargin, ParaLetter::RightMargin, ParaLetter::FirstIndent}) {
            s.setValue(letter, ScreenToPrinter(static_cast<int>(s.value(letter)), true));
        }
        for (ParaLetter letter : {ParaLetter::SpaceAbove, ParaLetter::SpaceBelow, ParaLetter::LineHeight}) {
            s.setValue(letter, ScreenToPrinter(static_cast<int>(s.value(letter)), false));
        }
    }
}

bool TextPrintJob::PrintText(QByteArrayView stored, render::MarkupContext& book, quint32 background,
                             const QString& title) {
    if (!StartText(title)) {
        return false;
    }
    // Measuring with the printer's fonts makes the line breaks fit the printed widths, not those
    // on screen.
    PrinterContext context(book, Measurer());
    render::ParagraphList paragraphs = render::ReadText(stored, context);
    ConvertLengths(paragraphs);
    render::TextLayout layout(paragraphs);
    layout.SetLayoutWidth(printableWidth_);
    layout.LayoutAll();
    layout.NumberParagraphs();
    const QColor backColour = render::EbookColour(background);
    return PrintLayout(layout, [&](QPainter& painter, const QRect& sheet, int) {
        if (pageBackground) {
            painter.fillRect(sheet, backColour);
        }
    });
}

bool TextPrintJob::PrintLayout(render::TextLayout& layout, const SheetBackground& background) {
    // The painter can draw only between a successful StartText and End, so other calls are
    // refused.
    if (failed_ || !open_) {
        return false;
    }
    const QRect sheetRect(0, 0, printableWidth_, printableHeight_);
    int offset = 0;             // the text's y at the top of the current sheet
    bool sheetHasLine = false;  // a line taller than a sheet still prints, over several
    auto nextSheet = [&](int newOffset) {
        if (!newSheet()) {
            return false;
        }
        offset = newOffset;
        // The background goes on before any line of the sheet, or it would cover the text.
        if (background) {
            background(painter_, sheetRect, offset);
        }
        return true;
    };
    if (background) {
        background(painter_, sheetRect, offset);
    }
    for (int i = 0; i < layout.Count(); ++i) {
        const render::LaidParagraph& laid = layout.At(i);
        for (size_t l = 0; l < laid.lines.size(); ++l) {
            const render::TAEHline& line = laid.lines[l];
            const int top = laid.textTop() + line.top;
            // A line that does not fit whole starts the next sheet, so no line is cut in two;
            // one taller than a sheet begins here when its first part fits.
            if (top + line.height - offset > printableHeight_ && sheetHasLine) {
                const bool tall = line.height > printableHeight_;
                if ((!tall || lineBreak(laid, line, top, offset + printableHeight_) <= top) && !nextSheet(top)) {
                    return false;
                }
            }
            sheetHasLine = true;
            const int bottom = top + line.height;
            // A line taller than a sheet (a long table) goes on over the following sheets,
            // each broken where its objects allow, so that none of their lines is cut in
            // two or printed twice; its own text prints on the first.
            for (bool first = true;; first = false) {
                const int limit = offset + printableHeight_;
                int cut = bottom <= limit ? bottom : lineBreak(laid, line, top, limit);
                // Without this the next sheet would start at the same offset and the loop would
                // never end.
                if (cut <= offset) cut = limit;  // nothing breaks above the sheet's end
                printLine(laid, l, QPoint(0, -offset), QRect(0, 0, printableWidth_, cut - offset), !first);
                if (cut >= bottom) break;
                if (!nextSheet(cut)) {
                    return false;
                }
            }
        }
    }
    return true;
}

// Looks at the objects in the line that cross the limit and takes the highest break any of them
// asks for. With the limit at 1000 and an object starting at 200, BreakBefore(800) returning 760
// gives a cut at 960. If no object crosses, the cut is the limit itself.
int TextPrintJob::lineBreak(const render::LaidParagraph& laid, const render::TAEHline& line, int top, int limit) const {
    const render::TAEHparag& para = *laid.paragraph;
    int cut = limit;
    for (int c = line.firstChar; c < line.firstChar + line.count; ++c) {
        const render::TAEHcharRec& rec = para.record(c);
        const auto* object = rec.object >= 0 && rec.object < static_cast<int>(para.objects.size())
                                 ? dynamic_cast<const PrintedObject*>(para.objects[static_cast<size_t>(rec.object)])
                                 : nullptr;
        const int objectTop = top + line.ascent - rec.ascent;
        if (object && objectTop < limit && objectTop + rec.height > limit) {
            cut = std::min(cut, objectTop + object->BreakBefore(limit - objectTop));
        }
    }
    return cut;
}

void TextPrintJob::PrintNested(const render::TextLayout& layout, QPoint origin, const QRect& sheet) {
    for (int i = 0; i < layout.Count(); ++i) {
        const render::LaidParagraph& laid = layout.At(i);
        for (size_t l = 0; l < laid.lines.size(); ++l) {
            const int top = origin.y() + laid.textTop() + laid.lines[l].top;
            // A rectangle's bottom is its last row, so a line starting exactly at the cut is left
            // for the next sheet and is not printed twice.
            if (top >= sheet.top() && top <= sheet.bottom()) {
                printLine(laid, l, origin, sheet, false);
            } else if (top < sheet.top() && top + laid.lines[l].height > sheet.top()) {
                // The line began on an earlier sheet: only its objects continue here.
                printLine(laid, l, origin, sheet, true);
            }
        }
    }
}

void TextPrintJob::printLine(const render::LaidParagraph& laid, size_t l, QPoint origin, const QRect& sheet,
                             bool objectsOnly) {
    const render::TAEHparag& para = *laid.paragraph;
    const render::TAEHline& line = laid.lines[l];
    const int lineTop = origin.y() + laid.textTop() + line.top;
    const int baseline = lineTop + line.ascent;

    // The font in force at the line's first character.
    render::TAEHFontStyle font;
    font.Assign(para.style);
    // A record names a style only where the style changes, so the search runs back to the latest
    // change. If there is none, the paragraph's own style applies.
    for (int c = line.firstChar; c >= 0; --c) {
        const int run = para.record(c).runStyle;
        if (run >= 0 && run < static_cast<int>(para.runStyles.size())) {
            font = para.runStyles[static_cast<size_t>(run)];
            break;
        }
    }
    const QFontMetrics* metrics = nullptr;
    render::FontSpec currentSpec;
    // Sets the painter's font and pen together with metrics and currentSpec, so it must run before
    // either is used. Returns how far below the baseline the text is drawn.
    auto selectFont = [&](const render::TAEHFontStyle& style, bool link) {
        // The font the characters were measured in, so that runs print as laid out.
        render::FontSpec fontSpec = style.fontSpec();
        QColor colour = render::EbookColour(style.GetColor());
        if (link) {
            colour = render::EbookColour(para.style.GetLinkColor());
            if (para.style.GetLinkSize() > 0) fontSpec.pointSize = para.style.GetLinkSize();
            // Link style bits are added to those of the text, so a bold word stays bold as a link.
            fontSpec.style = static_cast<quint8>(fontSpec.style | (para.style.GetLinkStyle() & 15));
        }
        currentSpec = fontSpec;
        const PrinterFont& printerFont = fontFor(fontSpec);
        painter_.setFont(printerFont.font);
        painter_.setPen(colour);
        metrics = &printerFont.metrics;
        // Lowered text prints half the font's height lower.
        return style.GetVertPosition() == 1 ? metrics->height() / 2 : 0;
    };

    if (l == 0 && !objectsOnly) {
        const int kind = para.style.GetNumbering();
        const int margin = origin.x() + para.style.GetLeftMargin();
        const int indent = para.style.GetFirstIndent();
        if (kind == kNumbered) {
            selectFont(font, false);
            const QString number = QString::number(laid.number) + QStringLiteral(". ");
            const int width = metrics->horizontalAdvance(number);
            // With a left margin of 100 and a number 30 wide, an indent of -20 puts the number at
            // 80, an indent of 10 is too narrow and puts it at 70, and an indent of 40 has room
            // for it at 100.
            const int x = indent < 0 ? margin + indent : indent < width ? margin - width : margin;
            painter_.drawText(x, baseline, number);
        } else if (kind == kBulleted) {
            const int x = indent < 0 ? margin + indent : indent > 9 ? margin : margin - 10;
            // A third of the ascent, but at least 2 pixels so that the bullet stays visible in
            // small fonts. It is centred half the ascent above the baseline.
            const int size = std::max(2, line.ascent / 3);
            painter_.setPen(Qt::NoPen);
            painter_.setBrush(render::EbookColour(font.GetColor()));
            painter_.drawEllipse(x, baseline - line.ascent / 2 - size / 2, size, size);
            painter_.setBrush(Qt::NoBrush);
        }
    }

    // Runs of characters of one font and one link; embedded objects on their own.
    int x = origin.x() + line.left + line.shift;
    int c = line.firstChar;
    const int end = line.firstChar + line.count;
    auto objectAt = [&](int k) -> PrintedObject* {
        const int object = para.record(k).object;
        return object >= 0 && object < static_cast<int>(para.objects.size())
                   ? dynamic_cast<PrintedObject*>(para.objects[static_cast<size_t>(object)])
                   : nullptr;
    };
    while (c < end) {
        const auto& rec = para.record(c);
        // Taken before the object check, so that a style change recorded on an object still
        // reaches the characters after it.
        if (rec.runStyle >= 0 && rec.runStyle < static_cast<int>(para.runStyles.size())) {
            font = para.runStyles[static_cast<size_t>(rec.runStyle)];
        }
        if (rec.object >= 0) {
            if (PrintedObject* object = objectAt(c)) {
                object->Print(painter_, QPoint(x, baseline - rec.ascent), sheet);
            }
            // The room is taken even when the object prints nothing, which keeps the rest of the
            // line in place.
            x += rec.width;
            ++c;
            continue;
        }
        const qint32 link = rec.link;
        int runEnd = c + 1;
        while (runEnd < end) {
            const auto& next = para.record(runEnd);
            // The run ends where the style or link changes or an object stands, so one font and
            // one colour serve all of it.
            if (next.runStyle >= 0 || next.link != link || next.object >= 0) break;
            ++runEnd;
        }
        int laidWidth = 0;
        for (int k = c; k < runEnd; ++k) laidWidth += para.record(k).width;
        if (objectsOnly) {
            // Skipped text still moves x, so that objects after it continue in the column where
            // they began.
            x += laidWidth;
            c = runEnd;
            continue;
        }
        const int lower = selectFont(font, link >= 0);
        // The encoding has one byte per character, so character k of the paragraph matches record
        // k.
        const QString text = platform::text::decodeCp1252(para.text.constData() + c, runEnd - c);
        const int printedWidth = metrics->horizontalAdvance(text);
        // A run laid out 200 wide and printing at 204 is drawn whole; at 205 its characters are
        // placed one by one.
        if (std::abs(printedWidth - laidWidth) > kDriftPixels) {
            // Each character at its laid-out position, as one glyph run.
            const PrinterFont& printerFont = fontFor(currentSpec);
            QList<quint32> glyphs = printerFont.raw.glyphIndexesForString(text);
            QList<QPointF> positions;
            positions.reserve(glyphs.size());
            int cx = 0;
            for (int k = c; k < runEnd && positions.size() < glyphs.size(); ++k) {
                positions << QPointF(cx, 0);
                cx += para.record(k).width;
            }
            // A glyph run pairs each glyph with a position, so both lists must be equally long.
            glyphs.resize(positions.size());
            QGlyphRun run;
            run.setRawFont(printerFont.raw);
            run.setGlyphIndexes(glyphs);
            run.setPositions(positions);
            // The raw font draws bare glyphs, so underline and strikeout have to be passed on
            // here.
            run.setUnderline(printerFont.font.underline());
            run.setStrikeOut(printerFont.font.strikeOut());
            painter_.drawGlyphRun(QPointF(x, baseline + lower), run);
        } else {
            painter_.drawText(x, baseline + lower, text);
        }
        // Advancing by the laid-out width keeps small differences from adding up along the line.
        x += laidWidth;
        c = runEnd;
    }
}

const TextPrintJob::PrinterFont& TextPrintJob::fontFor(const render::FontSpec& fontSpec) {
    // Entries are held by pointer, so a font reference or metrics pointer in use stays valid when
    // another font is added and the table grows.
    std::shared_ptr<PrinterFont>& entry = fonts_[fontSpec];
    if (!entry) {
        QFont font(render::QFontFor(fontSpec), &setup_.Printer());
        entry = std::make_shared<PrinterFont>(
            PrinterFont{font, QFontMetrics(font, &setup_.Printer()), QRawFont::fromFont(font)});
    }
    return *entry;
}

bool TextPrintJob::End() {
    if (failed_) {
        return false;
    }
    if (!open_) {
        error_ = QStringLiteral("Nothing was printed.");
        return false;
    }
    // Cleared first, so that the destructor does not abort a finished job.
    open_ = false;
    if (!painter_.end()) {
        failed_ = true;
        error_ = QStringLiteral("The printer could not finish the job.");
        return false;
    }
    return true;
}

}  // namespace print
