// Opening and saving a registry store of 100,000 keys (each with a text and a number)
// through the public keys, beside reading and writing the same file with QFile alone.
#include "bench/common/peer_ratio.h"
#include "platform/registry/registry.h"
#include "platform/registry/registry_store.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using platform::registry::Key;
using platform::registry::Root;

constexpr int kKeys = 100000;

QByteArray storeText() {
    QByteArray text = "; Carrow Tessel registry store: HKEY_CURRENT_USER\n[]\n[Software]\n[Software\\Bench]\n";
    for (int i = 0; i < kKeys; ++i) {
        text += QString("[Software\\Bench\\Key%1]\n\"Name\"=\"value number %1\"\n\"Count\"=int:%1\n").arg(i).toUtf8();
    }
    return text;
}

void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        qFatal("cannot write %s", qPrintable(path));
    }
}

// Each round starts from the file as another process left it, so the store reads it again.
void BM_RegistryOpenAndSave(benchmark::State& state) {
    const QString path = platform::registry::detail::storeFilePath(Root::CurrentUser);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = storeText();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        writeBytes(path, text);
        state.ResumeTiming();
        auto key = Key::open(Root::CurrentUser, QString("software\\bench\\KEY%1").arg(kKeys - 1));
        if (!key || !key->writeInteger("Round", ++round)) {
            state.SkipWithError("registry open or save failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

void BM_QFileReadAndWrite(benchmark::State& state) {
    const QString path = platform::registry::detail::storeFilePath(Root::CurrentUser) + ".plain";
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray text = storeText();
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(path);
        writeBytes(path, text);
        state.ResumeTiming();
        QFile in(path);
        if (!in.open(QIODevice::ReadOnly)) {
            state.SkipWithError("cannot read");
            return;
        }
        QByteArray bytes = in.readAll();
        in.close();
        bytes += "\"Round\"=int:1\n";
        writeBytes(path, bytes);
        benchmark::DoNotOptimize(bytes.data());
    }
    state.SetBytesProcessed(state.iterations() * text.size());
}

// Warmed up: the first round also pays for the heap growing to the size of the tree.
BENCHMARK(BM_RegistryOpenAndSave)->Unit(benchmark::kMillisecond)->MinWarmUpTime(0.5)->MinTime(2);
BENCHMARK(BM_QFileReadAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir config;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    return bench::runWithPeers(argc, argv, {{"BM_RegistryOpenAndSave", "BM_QFileReadAndWrite"}});
}
