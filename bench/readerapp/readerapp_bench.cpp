// The main window created, the manual opened and its cover painted (offscreen), beside
// the document set opening the manual and a plain widget of the same size painted; and a
// book link followed inside the open manual, beside the link only being resolved.
// Goals: a window on the manual in under 1 s, a followed link in under 100 ms.

#include "bench/common/peer_ratio.h"
#include "platform/dialogs/dialogs.h"
#include "reader/app/main_form.h"
#include "reader/engine/docset/aeh_set.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QString kManual = QStringLiteral(TARN_MANUAL_PATH);

void BM_MainWindowOpensManual(benchmark::State& state) {
    for (auto _ : state) {
        readerapp::TMainForm window({kManual}, {});
        window.resize(900, 600);
        window.show();
        benchmark::DoNotOptimize(window.grab());
    }
}
BENCHMARK(BM_MainWindowOpensManual)->Unit(benchmark::kMillisecond);

void BM_PeerSetOpensManual(benchmark::State& state) {
    for (auto _ : state) {
        engine::TAEHset set;
        set.SetAEHFileName(kManual);
        QWidget plain;
        plain.resize(900, 600);
        plain.show();
        benchmark::DoNotOptimize(plain.grab());
    }
}
BENCHMARK(BM_PeerSetOpensManual)->Unit(benchmark::kMillisecond);

void BM_GoToLinkInManual(benchmark::State& state) {
    readerapp::TMainForm window({kManual}, {});
    window.show();
    int page = 0;
    for (auto _ : state) {
        page = (page + 5) % 18;
        window.GoToLink(QStringLiteral("vexo://") + kManual + u'|' + QString::number(page));
    }
}
BENCHMARK(BM_GoToLinkInManual)->Unit(benchmark::kMicrosecond);

void BM_PeerParseBookLink(benchmark::State& state) {
    engine::TAEHset set;
    set.SetAEHFileName(kManual);
    int page = 0;
    for (auto _ : state) {
        page = (page + 5) % 18;
        benchmark::DoNotOptimize(set.ParseBookLink("vexo://" + kManual + u'|' + QString::number(page), -2));
    }
}
BENCHMARK(BM_PeerParseBookLink)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Registry, recent documents and sockets go to a private folder, not the user's.
    QTemporaryDir home;
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, (home.path() + u'/' + QString::fromLatin1(name)).toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    platform::dialogs::setHandler([](const platform::dialogs::Request&) {
        return platform::dialogs::Reply{platform::dialogs::Button::Ok, {}};
    });
    readerapp::setApplicationTitle(readerapp::kReaderTitle);
    return bench::runWithPeers(
        argc, argv,
        {{"BM_MainWindowOpensManual", "BM_PeerSetOpensManual"}, {"BM_GoToLinkInManual", "BM_PeerParseBookLink"}});
}
