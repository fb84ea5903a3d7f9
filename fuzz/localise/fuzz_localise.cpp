// Localisation blocks from arbitrary bytes, applied to a small window: applying never
// fails, every text it sets is the decoded value that the look-up answers, and decoding
// at most doubles a value's length (a line break for two characters).
#include "reader/app/localiser.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_localise";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
    const QString block = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // One window serves every input; its texts go back to their design values first.
    static QWidget* window = [] {
        auto* made = new QWidget;
        made->setObjectName("w");
        auto* label = new QLabel(made);
        label->setObjectName("l");
        auto* action = new QAction(made);
        action->setObjectName("a");
        return made;
    }();
    static readerapp::TZdLanguager* languager = new readerapp::TZdLanguager(window);
    auto* label = window->findChild<QLabel*>("l");
    auto* action = window->findChild<QAction*>("a");
    window->setWindowTitle(QString());
    label->setText("design");
    action->setText("design");
    languager->setLocalizationString(block);

    const QStringList lines = block.split(u'\n');
    QStringList trimmed;
    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        trimmed.append(line);
    }
    if (label->text() != readerapp::TZdLanguager::Lookup(trimmed, "_", "l_caption", "design") &&
        label->text() != readerapp::TZdLanguager::Lookup(trimmed, "_", "l_text", "design"))
        abort();
    if (window->windowTitle() != readerapp::TZdLanguager::Lookup(trimmed, "_", "w_caption", QString())) abort();
    for (const QString& line : trimmed) {
        if (readerapp::TZdLanguager::DecodeValue(line).size() > 2 * line.size()) abort();
    }
    return 0;
}
