// Opening a generated book of 5,000 pages and 500 pictures, beside reading the same
// file once into memory; and decoding an animated GIF and a JPEG.
//
// Counters: "heap_x_file" is the peak heap an open adds, as a multiple of the file size
// (pictures are not decoded by opening).

#include "bench/common/peer_ratio.h"
#include "bench/docset/heap_meter.h"
#include "platform/dialogs/dialogs.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/picture/picture.h"
#include "reader/engine/picture/tests/gif_writer.h"
#include "tools/aehbuild/aehbuild.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

constexpr int Pages = 5000;
constexpr int Pictures = 500;

// The lambda runs once, on the first call, and later calls return the same path. The fixed seed 7
// gives the same texts and picture bytes in every run. Both callers ask for the path before their
// timed loop, so building the book is not measured.
const QString& bookPath() {
    static const QString path = [] {
        QRandomGenerator random(7);
        aehbuild::BookPlan plan;
        for (int i = 0; i < Pages; ++i) {
            aehbuild::ObjectPlan page;
            page.kind = 0;
            page.title = "Page " + QByteArray::number(i);
            QByteArray text = "<Z S0 >";
            for (int w = 0; w < 60; ++w) {
                text += "word" + QByteArray::number(random.bounded(1000)) + ' ';
            }
            // A reference to picture i % 500, as six hexadecimal digits: page 10 ends in
            // <$1000000a>, page 4999 in <$100001f3>. Page 500 starts again at 0, so each picture
            // is named by ten pages.
            text += "<$10" + QByteArray::number(i % Pictures, 16).rightJustified(6, '0') + ">";
            page.content = text + '\0';
            page.fields = {{"author", "bench"}};
            plan.objects.append(page);
        }
        for (int i = 0; i < Pictures; ++i) {
            aehbuild::ObjectPlan image;
            image.kind = 5;
            image.title = "Picture " + QByteArray::number(i);
            image.fileName = "pic" + QByteArray::number(i) + ".gif";
            // Random bytes instead of a real GIF. The 500 of them add 2,048,000 bytes to the book.
            QByteArray bytes(4096, '\0');
            for (char& b : bytes) {
                b = static_cast<char>(random.bounded(256));
            }
            image.content = bytes;
            plan.objects.append(image);
            aehbuild::ObjectPlan placement;
            placement.kind = 16;
            placement.title = "Placed " + QByteArray::number(i);
            placement.patches = {aehbuild::Patch::int32(0, i)};
            plan.objects.append(placement);
        }
        // A folder of this run's own: runs side by side must not rewrite each other's book.
        static QTemporaryDir folder;
        // The folder is static because QTemporaryDir removes its directory when it is destroyed: a
        // local one would take the book with it when the lambda returns.
        const QString path = folder.path() + "/docset_bench.aeh";
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(aehbuild::build(plan).bytes);
        return path;
    }();
    return path;
}

// Goes through bookPath, so asking for the size also makes the book if it is not there yet.
qint64 fileSize() {
    return QFile(bookPath()).size();
}

void BM_ReadFileOnce(benchmark::State& state) {
    const QString path = bookPath();
    const qint64 size = fileSize();
    for (auto _ : state) {
        QFile file(path);
        file.open(QIODevice::ReadOnly);
        QByteArray bytes = file.readAll();
        benchmark::DoNotOptimize(bytes.data());
        // A short read would make the peer look faster than it is. SkipWithError only marks the
        // run as failed, so the break is needed to leave the loop.
        if (bytes.size() != size) {
            state.SkipWithError("the file was not read whole");
            break;
        }
    }
    state.counters["file_MB"] = double(fileSize()) / 1e6;
}
BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond);

void BM_OpenBook(benchmark::State& state) {
    const QString path = bookPath();
    engine::TAEHset set;
    for (auto _ : state) {
        // NewEbook runs with the clock stopped, so only LoadEbookFile is measured.
        state.PauseTiming();
        set.NewEbook();
        state.ResumeTiming();
        if (!set.LoadEbookFile(path)) {
            state.SkipWithError("the book did not open");
            break;
        }
    }
    // The heap is counted on one more open, outside the timed loop (counting slows
    // every allocation).
    set.NewEbook();
    // Started after NewEbook, so what that call allocates or frees stays out of the peak. A peak
    // of 30 MB for a 10 MB file would give 3.0.
    bench::StartHeapMeter();
    set.LoadEbookFile(path);
    state.counters["heap_x_file"] = double(bench::StopHeapMeter()) / double(fileSize());
    // The three kinds the plan is made of: 5,000 pages, 500 pictures and 500 placements, 6,000
    // when all are loaded.
    state.counters["objects"] = set.GetObjectCount(0) + set.GetObjectCount(5) + set.GetObjectCount(16);
}
BENCHMARK(BM_OpenBook)->Unit(benchmark::kMillisecond);

void BM_DecodeAnimatedGif(benchmark::State& state) {
    QList<engine::testing::GifFrameSpec> frames;
    for (int i = 0; i < 10; ++i) {
        QByteArray pixels(64 * 64, '\0');
        for (int p = 0; p < pixels.size(); ++p) {
            // Since 64 is a multiple of 4, each row repeats the one above, giving vertical stripes
            // that move one pixel to the left per frame. No frame equals the one before it.
            pixels[p] = static_cast<char>((p + i) % 4);
        }
        frames.append({QRect(0, 0, 64, 64), pixels, 10, 1, -1});
    }
    const QByteArray gif = engine::testing::writeGif(64, 64, frames, 0);
    for (auto _ : state) {
        // A new picture each time, so nothing decoded earlier can be reused.
        engine::TAEHpicture picture;
        picture.LoadFromData(gif);
        benchmark::DoNotOptimize(picture.Frames().size());
    }
}
BENCHMARK(BM_DecodeAnimatedGif)->Unit(benchmark::kMicrosecond);

void BM_DecodeJpeg(benchmark::State& state) {
    // Encoded once, outside the loop: only decoding is timed.
    const QByteArray jpeg = engine::testing::writeJpeg(512, 512, 10, 120, 200);
    for (auto _ : state) {
        engine::TAEHpicture picture;
        picture.LoadFromData(jpeg);
        benchmark::DoNotOptimize(picture.Width());
    }
}
BENCHMARK(BM_DecodeJpeg)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Set before any benchmark runs. Every dialog request is answered with Ok, so a message raised
    // while a book loads does not wait for a user.
    platform::dialogs::setHandler([](const platform::dialogs::Request&) {
        return platform::dialogs::Reply{platform::dialogs::Button::Ok, {}};
    });
    return bench::runWithPeers(argc, argv, {{"BM_OpenBook", "BM_ReadFileOnce"}});
}
