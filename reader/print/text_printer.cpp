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

// The book's styles and objects, measured on the printer.
class PrinterContext : public render::MarkupContext {
public:
    PrinterContext(render::MarkupContext& book, const render::TextMeasurer& measurer)
        : book_(book), measurer_(measurer) {}
    const render::StyleObject* styleObject(int index) const override { return book_.styleObject(index); }
    // Embedded objects are not printed: their marks read as plain blanks.
    render::MarkupObject* controlAt(int) override { return nullptr; }
    const render::TextMeasurer& measurer() const override { return measurer_; }
    void reportTruncatedLine(bool asError) override { book_.reportTruncatedLine(asError); }

private:
    render::MarkupContext& book_;
    const render::TextMeasurer& measurer_;
};

constexpr int kNumbered = 6;
constexpr int kBulleted = 10;
// A run that prints this much wider or narrower than laid out prints character by character.
constexpr int kDriftPixels = 4;

}  // namespace

TextPrintJob::TextPrintJob(TPageSetupDialog& setup) : setup_(setup) {}

TextPrintJob::~TextPrintJob() {
    if (open_) {
        fail(QString());
    }
}

int TextPrintJob::ScreenToPrinter(int pixels, bool horizontal) const {
    const double mm = engine::ConvertLength(pixels, engine::UnitPx, engine::UnitMm);
    return Nearest(mm * 100 * (horizontal ? setup_.HorizontalFactor() : setup_.VerticalFactor()));
}

void TextPrintJob::fail(const QString& why) {
    QPrinter& printer = setup_.Printer();
    failed_ = true;
    if (error_.isEmpty()) {
        error_ = why;
    }
    if (open_) {
        printer.abort();
        if (painter_.isActive()) {
            painter_.end();
        }
        open_ = false;
    }
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty() && sheets_ > 0) {
        QFile::remove(printer.outputFileName());
    }
}

bool TextPrintJob::begin(const QString& title) {
    QPrinter& printer = setup_.Printer();
    printer.setDocName(QStringLiteral("Scrivolt, pag: ") + title);
    printer.setFullPage(true);
    setup_.UpdateFactors();
    if (!painter_.begin(&printer)) {
        QString why = QStringLiteral("The printer could not start the job.");
        if (printer.outputFormat() == QPrinter::PdfFormat) {
            const QString file = printer.outputFileName();
            QFile probe(file);
            const QString reason = file.isEmpty()                  ? QStringLiteral("no output file was named")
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
    printableWidth_ = paper.width() - Nearest((setup_.MarginLeft() + setup_.MarginRight()) * setup_.HorizontalFactor());
    printableHeight_ = paper.height() - Nearest((setup_.MarginTop() + setup_.MarginBottom()) * setup_.VerticalFactor());
    // The print rectangle sits at the margins, from the paper edge: moved there once.
    painter_.translate(Nearest(setup_.MarginLeft() * setup_.HorizontalFactor()),
                       Nearest(setup_.MarginTop() * setup_.VerticalFactor()));
    return true;
}

bool TextPrintJob::PrintText(QByteArrayView stored, render::MarkupContext& book, quint32 background,
                             const QString& title) {
    if (failed_) {
        return false;
    }
    QPrinter& printer = setup_.Printer();
    if (!open_) {
        if (!begin(title)) {
            return false;
        }
    } else {
        if (!printer.newPage()) {
            fail(QStringLiteral("The printer could not start a new sheet."));
            return false;
        }
        ++sheets_;
    }
    if (printableWidth_ <= 0 || printableHeight_ <= 0) {
        fail(QStringLiteral("The margins leave no room on the paper."));
        return false;
    }

    if (!measurer_) {
        measurer_ = std::make_unique<render::QtTextMeasurer>(&printer);
    }
    PrinterContext context(book, *measurer_);
    render::ParagraphList paragraphs = render::ReadText(stored, context);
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
    render::TextLayout layout(paragraphs);
    layout.SetLayoutWidth(printableWidth_);
    layout.LayoutAll();
    layout.NumberParagraphs();

    const QRect sheetRect(0, 0, printableWidth_, printableHeight_);
    const QColor backColour = render::EbookColour(background);
    auto paintBackground = [&] {
        if (pageBackground) {
            painter_.fillRect(sheetRect, backColour);
        }
    };
    paintBackground();
    int offset = 0;             // the text's y at the top of the current sheet
    bool sheetHasLine = false;  // a line taller than a sheet still prints, cut

    for (int i = 0; i < layout.Count(); ++i) {
        const render::LaidParagraph& laid = layout.At(i);
        const render::TAEHparag& para = *laid.paragraph;
        for (size_t l = 0; l < laid.lines.size(); ++l) {
            const render::TAEHline& line = laid.lines[l];
            const int top = laid.textTop() + line.top;
            // A line that does not fit whole starts the next sheet, so no line is cut in two.
            if (top + line.height - offset > printableHeight_ && sheetHasLine) {
                if (!printer.newPage()) {
                    fail(QStringLiteral("The printer could not start a new sheet."));
                    return false;
                }
                ++sheets_;
                offset = top;
                sheetHasLine = false;
                paintBackground();
            }
            sheetHasLine = true;
            const int baseline = top - offset + line.ascent;

            // The font in force at the line's first character.
            render::TAEHFontStyle font;
            font.Assign(para.style);
            for (int r = para.runIndex(line.firstChar); r >= 0; --r) {
                const int run = para.runs[static_cast<size_t>(r)].runStyle;
                if (run >= 0 && run < static_cast<int>(para.runStyles.size())) {
                    font = para.runStyles[static_cast<size_t>(run)];
                    break;
                }
            }
            const QFontMetrics* metrics = nullptr;
            render::FontSpec currentSpec;
            auto selectFont = [&](const render::TAEHFontStyle& style, bool link) {
                // The font the characters were measured in, so that runs print as laid out.
                render::FontSpec fontSpec = style.fontSpec();
                QColor colour = render::EbookColour(style.GetColor());
                if (link) {
                    colour = render::EbookColour(para.style.GetLinkColor());
                    if (para.style.GetLinkSize() > 0) fontSpec.pointSize = para.style.GetLinkSize();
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

            if (l == 0) {
                const int kind = para.style.GetNumbering();
                const int margin = para.style.GetLeftMargin();
                const int indent = para.style.GetFirstIndent();
                if (kind == kNumbered) {
                    selectFont(font, false);
                    const QString number = QString::number(laid.number) + QStringLiteral(". ");
                    const int width = metrics->horizontalAdvance(number);
                    const int x = indent < 0 ? margin + indent : indent < width ? margin - width : margin;
                    painter_.drawText(x, baseline, number);
                } else if (kind == kBulleted) {
                    const int x = indent < 0 ? margin + indent : indent > 9 ? margin : margin - 10;
                    const int size = std::max(2, line.ascent / 3);
                    painter_.setPen(Qt::NoPen);
                    painter_.setBrush(render::EbookColour(font.GetColor()));
                    painter_.drawEllipse(x, baseline - line.ascent / 2 - size / 2, size, size);
                    painter_.setBrush(Qt::NoBrush);
                }
            }

            // Runs of characters of one font and one link.
            int x = line.left + line.shift;
            int c = line.firstChar;
            const int end = line.firstChar + line.count;
            std::vector<qint32> widths(static_cast<size_t>(line.count));
            para.charWidths(line.firstChar, end, widths.data());
            auto widthOf = [&](int k) { return widths[static_cast<size_t>(k - line.firstChar)]; };
            qint32 link = -1;
            while (c < end) {
                size_t r = static_cast<size_t>(para.runIndex(c));
                const render::TextRun& rec = para.runs[r];
                if (rec.start == c && rec.runStyle >= 0 && rec.runStyle < static_cast<int>(para.runStyles.size())) {
                    font = para.runStyles[static_cast<size_t>(rec.runStyle)];
                }
                link = rec.link;
                int runEnd = std::min(end, para.runEnd(r));
                while (runEnd < end && para.runs[r + 1].runStyle < 0 && para.runs[r + 1].link == link) {
                    runEnd = std::min(end, para.runEnd(++r));
                }
                const int lower = selectFont(font, link >= 0);
                const QString text = platform::text::decodeCp1252(para.text.constData() + c, runEnd - c);
                int laidWidth = 0;
                for (int k = c; k < runEnd; ++k) laidWidth += widthOf(k);
                const int printedWidth = metrics->horizontalAdvance(text);
                if (std::abs(printedWidth - laidWidth) > kDriftPixels) {
                    // Each character at its laid-out position, as one glyph run.
                    const PrinterFont& printerFont = fontFor(currentSpec);
                    QList<quint32> glyphs = printerFont.raw.glyphIndexesForString(text);
                    QList<QPointF> positions;
                    positions.reserve(glyphs.size());
                    int cx = 0;
                    for (int k = c; k < runEnd && positions.size() < glyphs.size(); ++k) {
                        positions << QPointF(cx, 0);
                        cx += widthOf(k);
                    }
                    glyphs.resize(positions.size());
                    QGlyphRun run;
                    run.setRawFont(printerFont.raw);
                    run.setGlyphIndexes(glyphs);
                    run.setPositions(positions);
                    run.setUnderline(printerFont.font.underline());
                    run.setStrikeOut(printerFont.font.strikeOut());
                    painter_.drawGlyphRun(QPointF(x, baseline + lower), run);
                } else {
                    painter_.drawText(x, baseline + lower, text);
                }
                x += laidWidth;
                c = runEnd;
            }
        }
    }
    return true;
}

const TextPrintJob::PrinterFont& TextPrintJob::fontFor(const render::FontSpec& fontSpec) {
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
    open_ = false;
    if (!painter_.end()) {
        failed_ = true;
        error_ = QStringLiteral("The printer could not finish the job.");
        return false;
    }
    return true;
}

}  // namespace print
