// Dockable toolbars: one step of a drag (the dock test over the four docks of a form and
// the outline moved) and the attainable sizes of a 30-button floating toolbar (a layout
// for every wrap width), beside QToolBar laying out the same 30 buttons once. Each must
// stay well inside one 60 Hz frame.

#include "bench/common/peer_ratio.h"
#include "reader/widgets/docks/drag.h"
#include "reader/widgets/docks/toolbar_button.h"

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QToolBar>

namespace {

using namespace widgets::docks;

struct BenchForm {
    QWidget form;
    TDockArea* docks[4];
    TDockToolbar* bar;

    explicit BenchForm(int buttons) {
        form.setGeometry(50, 50, 800, 600);
        const TDockPosition positions[] = {TDockPosition::dpTop, TDockPosition::dpBottom, TDockPosition::dpLeft,
                                           TDockPosition::dpRight};
        for (int i = 0; i < 4; ++i) {
            docks[i] = new TDockArea(&form, positions[i]);
            docks[i]->setObjectName(QString("Dock%1").arg(i));
        }
        bar = new TDockToolbar(&form);
        bar->setObjectName("Bar");
        for (int i = 0; i < buttons; ++i) {
            new TDockToolbarButton(bar);
            if (i % 5 == 4) new TDockToolbarSep(bar);
        }
        bar->SetDockedTo(docks[0]);
        bar->show();
        form.show();
    }
};

void BM_DragStep(benchmark::State& state) {
    BenchForm f(8);
    ToolbarDrag* drag = ToolbarDrag::Begin(f.bar, QPoint(5, 5), f.bar->mapToGlobal(QPoint(5, 5)));
    const QPoint points[] = {f.form.mapToGlobal(QPoint(300, 10)), f.form.mapToGlobal(QPoint(300, 300)),
                             f.form.mapToGlobal(QPoint(2, 300)), f.form.mapToGlobal(QPoint(798, 300)),
                             f.form.mapToGlobal(QPoint(300, 598))};
    size_t i = 0;
    for (auto _ : state) {
        drag->MoveTo(points[i++ % 5]);
        benchmark::DoNotOptimize(drag->Outline());
    }
    drag->Finish(false);
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

void BM_AttainableSizes30(benchmark::State& state) {
    BenchForm f(30);
    f.bar->SetDockedTo(nullptr);
    for (auto _ : state) {
        auto sizes = AttainableSizes(f.bar);
        benchmark::DoNotOptimize(sizes.data());
    }
}
BENCHMARK(BM_AttainableSizes30)->Unit(benchmark::kMicrosecond);

// The peer: Qt's tool bar laying out 30 buttons (with a separator after every fifth).
void BM_QToolBarLayout30(benchmark::State& state) {
    QWidget window;
    auto* toolbar = new QToolBar(&window);
    for (int i = 0; i < 30; ++i) {
        toolbar->addAction(QString("B%1").arg(i));
        if (i % 5 == 4) toolbar->addSeparator();
    }
    window.show();
    int width = 800;
    for (auto _ : state) {
        width = width == 800 ? 801 : 800;
        toolbar->resize(width, 30);
        toolbar->layout()->invalidate();
        toolbar->layout()->activate();
        benchmark::DoNotOptimize(toolbar->sizeHint());
    }
}
BENCHMARK(BM_QToolBarLayout30)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return bench::runWithPeers(argc, argv, {{"BM_AttainableSizes30", "BM_QToolBarLayout30"}});
}
