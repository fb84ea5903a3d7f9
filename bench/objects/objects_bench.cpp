// Counters: "frames" is the number of animation steps per iteration, "nodes" the number of
// tree nodes made.

#include "bench/common/peer_ratio.h"
#include "reader/engine/chapters/chapter_stream.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/picture/tests/gif_writer.h"
#include "reader/render/chapters/chapter_views.h"
#include "reader/render/objects/picture_paint.h"

#include <QApplication>
#include <QBuffer>
#include <QMovie>
#include <QPainter>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Sets three pieces of reader work beside plain Qt counterparts: stepping and painting an
// animation, filling a chapter tree, and parsing a long chapter stream. Each pair draws on the
// same input, which a static local builds on first use and keeps for the whole run. The tree pair
// shares one book object, while the other two share byte arrays.
constexpr int GifWidth = 400;
constexpr int GifHeight = 300;
constexpr int Pages = 5000;

// A 400 × 300 GIF of four frames with different stripes, looping for ever.
const QByteArray& gifBytes() {
    static const QByteArray bytes = [] {
        QList<engine::testing::GifFrameSpec> frames;
        for (int f = 0; f < 4; ++f) {
            QByteArray pixels(GifWidth * GifHeight, '\0');
            for (int i = 0; i < pixels.size(); ++i) {
                // Column and row are cut into blocks of 10, which gives diagonal stripes. Pixel
                // 8015 is column 15, row 20, so 1 + 2 + f: value 3 in frame 0 and 0 in frame 1.
                // Each pixel changes at every step, also from frame 3 back to frame 0.
                pixels[i] = static_cast<char>(((i % GifWidth) / 10 + (i / GifWidth) / 10 + f) % 4);
            }
            frames.append({QRect(0, 0, GifWidth, GifHeight), pixels, 10, 1, -1});
        }
        return engine::testing::writeGif(GifWidth, GifHeight, frames, 0);
    }();
    return bytes;
}

void BM_GifStepStretched(benchmark::State& state) {
    auto picture = std::make_shared<engine::TAEHpicture>();
    picture->LoadFromData(gifBytes(), QStringLiteral("bench.gif"));
    render::GifAnimation animation;
    animation.SetPicture(picture);
    // Twice the picture's width and height, 800 × 600, so each step really scales. The QMovie
    // canvas must keep the same size and format for the ratio to mean anything.
    QImage canvas(2 * GifWidth, 2 * GifHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // Advance comes first, since the frame number and image painted below are read from the
        // animation's new state.
        animation.Advance();
        QPainter painter(&canvas);
        render::PaintStretched(painter, canvas.rect(), picture.get(), animation.FrameImage(animation.Frame()), nullptr);
        // Painting must be finished before the pixels are handed out.
        painter.end();
        benchmark::DoNotOptimize(canvas.bits());
    }
    state.counters["frames"] = 1;
}
BENCHMARK(BM_GifStepStretched)->Unit(benchmark::kMicrosecond);

void BM_QMovieStepStretched(benchmark::State& state) {
    // QBuffer needs a pointer to a non-const array, so it gets a copy of its own, which must
    // outlive the movie.
    QByteArray bytes = gifBytes();
    QBuffer buffer(&bytes);
    QMovie movie(&buffer, "gif");
    // Keeps decoded frames, so later rounds measure stepping and painting rather than decoding.
    movie.setCacheMode(QMovie::CacheAll);
    movie.jumpToFrame(0);
    QImage canvas(2 * GifWidth, 2 * GifHeight, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // When the movie cannot go on, it restarts at frame 0, so every pass has a frame to paint.
        if (!movie.jumpToNextFrame()) {
            movie.jumpToFrame(0);
        }
        QPainter painter(&canvas);
        painter.drawImage(canvas.rect(), movie.currentImage());
        painter.end();
        benchmark::DoNotOptimize(canvas.bits());
    }
    state.counters["frames"] = 1;
}
BENCHMARK(BM_QMovieStepStretched)->Unit(benchmark::kMicrosecond);

// A book of 5,000 pages whose tree holds 100 chapters of 50 pages.
engine::TAEHset& book() {
    // Never deleted, so it lasts until the process ends and no destructor runs after the
    // application object in main is gone.
    static engine::TAEHset* set = [] {
        auto* made = new engine::TAEHset();
        for (int i = 0; i < Pages; ++i) {
            auto page = made->NewObject(0);
            page->Record().setShortString(engine::layout::page::Title, engine::layout::page::TitleCapacity,
                                          "Page " + QByteArray::number(i));
            // The move gives the page away, so its title has to be set before. The plain tree
            // later fetches pages as 0 to 4999 and so relies on this order.
            made->RegisterObject(std::move(page), 0, -1);
        }
        QByteArray stream = "a0,-2,bench.aeh\r\n";
        for (int i = 0; i < Pages; ++i) {
            // A chapter line goes before the first of its pages: i = 50 writes "a1,-3,Chapter 1"
            // and then "a2,50,x". With the root that makes 5,101 lines.
            if (i % 50 == 0) {
                stream += "a1,-3,Chapter " + QByteArray::number(i / 50) + "\r\n";
            }
            stream += "a2," + QByteArray::number(i) + ",x\r\n";
        }
        made->GetPageTreeObject()->SetContent(stream);
        return made;
    }();
    return *set;
}

void BM_ChapterTreeLoad(benchmark::State& state) {
    render::TAEHorderedTree tree;
    tree.LinkedAEHset = &book();
    for (auto _ : state) {
        tree.LoadTree();
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["nodes"] = static_cast<double>(tree.Nodes().size());
}
BENCHMARK(BM_ChapterTreeLoad)->Unit(benchmark::kMillisecond);

void BM_PlainTreeWidgetFill(benchmark::State& state) {
    QTreeWidget tree;
    engine::TAEHset& set = book();
    for (auto _ : state) {
        // Drops the items of the previous pass, inside the timing. Without it another root would
        // pile up each time.
        tree.clear();
        auto* root = new QTreeWidgetItem(&tree, {QStringLiteral("bench.aeh")});
        QTreeWidgetItem* chapter = nullptr;
        for (int i = 0; i < Pages; ++i) {
            // True at i = 0, so chapter is never null when a page item is added. Parents own the
            // items, hence the bare new.
            if (i % 50 == 0) {
                chapter = new QTreeWidgetItem(root, {QStringLiteral("Chapter %1").arg(i / 50)});
            }
            new QTreeWidgetItem(chapter, {QString::fromLatin1(set.GetObject(0, i)->GetTitle())});
        }
        tree.expandAll();
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["nodes"] = Pages + Pages / 50 + 1;
}
BENCHMARK(BM_PlainTreeWidgetFill)->Unit(benchmark::kMillisecond);

const QByteArray& longStream() {
    static const QByteArray stream = [] {
        QByteArray out = "a0,-2,Book\r\n";
        // The root line and 99,999 more make 100,000. As i = 1 is a chapter, every node line has
        // one above it; there are 10,000 chapters.
        for (int i = 1; i < 100000; ++i) {
            out += i % 10 == 1 ? "a1,-3,Chapter title " + QByteArray::number(i) + "\r\n"
                               : "a2,-1,Node " + QByteArray::number(i) + "\r\n";
        }
        return out;
    }();
    return stream;
}

void BM_ChapterStreamRead100k(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine::ReadChapterStream(longStream(), nullptr, 0).nodes.size());
    }
    state.counters["nodes"] = 100000;
}
BENCHMARK(BM_ChapterStreamRead100k)->Unit(benchmark::kMillisecond);

void BM_SplitLines100k(benchmark::State& state) {
    for (auto _ : state) {
        // Finds and copies the lines without reading their fields. The final line break yields one
        // empty extra piece, so the list has 100,001 entries while the counter gives the lines.
        benchmark::DoNotOptimize(longStream().split('\n').size());
    }
    state.counters["nodes"] = 100000;
}
BENCHMARK(BM_SplitLines100k)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tree widgets need QApplication; QGuiApplication would not do.
    QApplication app(argc, argv);
    return bench::runWithPeers(argc, argv,
                               {{"BM_GifStepStretched", "BM_QMovieStepStretched"},
                                {"BM_ChapterTreeLoad", "BM_PlainTreeWidgetFill"},
                                {"BM_ChapterStreamRead100k", "BM_SplitLines100k"}});
}
