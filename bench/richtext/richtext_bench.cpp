// A page of 200 paragraphs with bold runs and links, laid out for a width and painted into
// an offscreen image: by the rich text box (layout only, with fixed and with Qt metrics,
// and layout plus paint) and by QTextDocument from the same text as HTML. Each iteration
// alternates between two widths so that every line is broken again.

#include "reader/render/markup/fake_markup_context.h"
#include "reader/render/richtext/aeh_box.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTextDocument>
#include <benchmark/benchmark.h>

#include <random>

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

void BM_BoxLayoutAndPaint(benchmark::State& state) {
    const render::QtTextMeasurer measurer;
    render::FakeMarkupContext context(&measurer);
    render::TAEHbox box;
    box.setGeometry(0, 0, Width, 100);
    box.SetReadOnly(true);
    box.SetParagraphs(render::ReadText(page().markup, context));
    const int height = box.LayoutForWidth(Width);
    box.resize(Width, height);
    QImage image(Width, height, QImage::Format_ARGB32_Premultiplied);
    int width = Width;
    for (auto _ : state) {
        box.LayoutForWidth(width);
        box.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.bits());
        width ^= 1;
    }
    state.counters["height"] = height;
}
BENCHMARK(BM_BoxLayoutAndPaint)->Unit(benchmark::kMillisecond);

void BM_QTextDocumentLayoutAndPaint(benchmark::State& state) {
    QTextDocument document;
    document.setHtml(page().html);
    document.setTextWidth(Width);
    const int height = static_cast<int>(document.size().height());
    QImage image(Width, height, QImage::Format_ARGB32_Premultiplied);
    int width = Width;
    for (auto _ : state) {
        document.setTextWidth(width);
        benchmark::DoNotOptimize(document.documentLayout()->documentSize());
        image.fill(Qt::white);
        QPainter painter(&image);
        document.drawContents(&painter);
        painter.end();
        benchmark::DoNotOptimize(image.bits());
        width ^= 1;
    }
    state.counters["height"] = height;
}
BENCHMARK(BM_QTextDocumentLayoutAndPaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
