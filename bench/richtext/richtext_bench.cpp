// A page of 200 paragraphs with bold runs and links, laid out for a width and painted into
// an offscreen image: by the rich text box (layout only, with fixed and with Qt metrics;
// layout and paint; first show; repaint) and by QTextDocument from the same text as HTML
// (no margins, no paragraph spacing, the same image and background) doing the same.

#include "bench/common/peer_ratio.h"
#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/aeh_box.h"
#include "reader/render/richtext/font_map.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <type_traits>

namespace {

constexpr int Width = 600;

struct Page {
    QByteArray markup;
    QString html;
};

Page generatePage() {
    std::mt19937 rng(11);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    static const char* const words[] = {"the",        "reader", "shows", "pages", "of",       "formatted",
                                        "paragraphs", "with",   "links", "and",   "pictures", "tables"};
    Page page;
    page.html = QStringLiteral("<html><body style=\"font-family:'Liberation Serif'; font-size:12pt\">");
    for (int p = 0; p < 200; ++p) {
        page.markup += "<Z S0 >";
        page.html += QStringLiteral("<p>");
        const int wordCount = pick(28, 40);
        bool bold = false;
        for (int w = 0; w < wordCount; ++w) {
            const int r = pick(0, 19);
            const char* word = words[pick(0, 11)];
            if (r == 0 && !bold) {
                page.markup += "<Y y1 >";
                page.html += QStringLiteral("<b>");
                bold = true;
            } else if (r == 1 && bold) {
                page.markup += "<Y >";
                page.html += QStringLiteral("</b>");
                bold = false;
            }
            if (r == 2) {
                page.markup += QByteArray("<$02000003>") + word + "<%> ";
                page.html += QStringLiteral("<a href=\"x\">%1</a> ").arg(QLatin1String(word));
            } else {
                page.markup += QByteArray(word) + ' ';
                page.html += QLatin1String(word) + QLatin1Char(' ');
            }
        }
        if (bold) {
            page.markup += "<Y >";
            page.html += QStringLiteral("</b>");
        }
        page.html += QStringLiteral("</p>");
    }
    page.html += QStringLiteral("</body></html>");
    return page;
}

const Page& page() {
    static const Page generated = generatePage();
    return generated;
}

// Lays the page out again and again, at widths one pixel apart so no layout is skipped.
void layoutLoop(benchmark::State& state, render::FakeMarkupContext& context) {
    render::ParagraphList paragraphs = render::ReadText(page().markup, context);
    render::TextLayout layout(paragraphs);
    int width = Width;
    for (auto _ : state) {
        layout.SetLayoutWidth(width);
        benchmark::DoNotOptimize(layout.LayoutAll());
        width ^= 1;
    }
}

void BM_LayoutFixedMetrics(benchmark::State& state) {
    render::FakeMarkupContext context;
    layoutLoop(state, context);
}
BENCHMARK(BM_LayoutFixedMetrics);

void BM_LayoutQtMetrics(benchmark::State& state) {
    const render::QtTextMeasurer measurer;
    render::FakeMarkupContext context(&measurer);
    layoutLoop(state, context);
}
BENCHMARK(BM_LayoutQtMetrics);

// The box and the document of the page, each laid out for Width. Both paint the same
// picture into an image of the same size: the text on the box's background colour. The
// box is opaque (nothing is cleared under it before it paints) and fills its background
// itself; the document has no background, so its side fills the image with that colour
// first. Each side fills the image once per paint.
const QColor Background = render::EbookColour(0xC0C0C0);

struct BoxSide {
    // One measurer for the program, as the page window has: its width tables outlive a page.
    static const render::QtTextMeasurer& screenMeasurer() {
        static const render::QtTextMeasurer measurer;
        return measurer;
    }
    render::FakeMarkupContext context{&screenMeasurer()};
    render::TAEHbox box;

    // Answers the text's height; the box takes the given height (when larger).
    int show(int height = 0) {
        box.setGeometry(0, 0, Width, 100);
        box.SetReadOnly(true);
        box.SetBackColor(0xC0C0C0);
        box.SetParagraphs(render::ReadText(page().markup, context));  // laid out for the box's width
        const int textHeight = box.TextHeight();
        box.resize(Width, std::max(textHeight, height));
        return textHeight;
    }
    void paint(QImage& image) { box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren); }
};

struct DocumentSide {
    QTextDocument document;

    int show(int = 0) {
        // No frame margin and no paragraph spacing: the box has neither.
        document.setDocumentMargin(0);
        document.setDefaultStyleSheet(QStringLiteral("p { margin: 0 }"));
        document.setHtml(page().html);
        document.setTextWidth(Width);
        return static_cast<int>(document.documentLayout()->documentSize().height());
    }
    void paint(QImage& image) {
        image.fill(Background);
        QPainter painter(&image);
        document.drawContents(&painter);
    }
};

// The height of both sides' images: the taller text (the document's lines are a little
// taller than the box's).
int imageHeight() {
    static const int height = std::max(BoxSide().show(), DocumentSide().show());
    return height;
}

// Layout at widths one pixel apart (so every line is broken again), then paint.
template <typename Side>
void layoutAndPaint(benchmark::State& state) {
    Side side;
    const int height = imageHeight();
    side.show(height);
    QImage image(Width, height, QImage::Format_ARGB32_Premultiplied);
    int width = Width;
    for (auto _ : state) {
        if constexpr (std::is_same_v<Side, BoxSide>) {
            side.box.LayoutForWidth(width);
        } else {
            side.document.setTextWidth(width);
            benchmark::DoNotOptimize(side.document.documentLayout()->documentSize());
        }
        side.paint(image);
        benchmark::DoNotOptimize(image.bits());
        width ^= 1;
    }
    state.counters["height"] = height;
}

// A page shown for the first time: the stored text read (markup or HTML), measured, laid
// out and painted.
template <typename Side>
void firstShow(benchmark::State& state) {
    const int height = imageHeight();
    for (auto _ : state) {
        Side side;
        side.show(height);
        QImage image(Width, height, QImage::Format_ARGB32_Premultiplied);
        side.paint(image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["height"] = height;
}

// A laid-out page painted again.
template <typename Side>
void repaint(benchmark::State& state) {
    Side side;
    const int height = imageHeight();
    side.show(height);
    QImage image(Width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        side.paint(image);
        benchmark::DoNotOptimize(image.bits());
    }
    state.counters["height"] = height;
}

// The box and QTextDocument side by side for each case, under the names the peers use.
void registerSides() {
    using benchmark::RegisterBenchmark;
    RegisterBenchmark("BM_BoxLayoutAndPaint", layoutAndPaint<BoxSide>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("BM_QTextDocumentLayoutAndPaint", layoutAndPaint<DocumentSide>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("BM_BoxFirstShow", firstShow<BoxSide>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("BM_QTextDocumentFirstShow", firstShow<DocumentSide>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("BM_BoxRepaint", repaint<BoxSide>)->Unit(benchmark::kMillisecond);
    RegisterBenchmark("BM_QTextDocumentRepaint", repaint<DocumentSide>)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    registerSides();
    return bench::runWithPeers(argc, argv,
                               {{"BM_BoxLayoutAndPaint", "BM_QTextDocumentLayoutAndPaint"},
                                {"BM_BoxFirstShow", "BM_QTextDocumentFirstShow"},
                                {"BM_BoxRepaint", "BM_QTextDocumentRepaint"}});
}
