/*
 * Answers questions about the screen and system resources from the platform layer and Qt.
 */
#include "reader/engine/util/system_facts.h"

#include "platform/sysinfo/sysinfo.h"

#include <QGuiApplication>
#include <QScreen>

namespace engine {

int QueryFreeResources(int) {
    return platform::sysinfo::freeSystemResources();
}

int FreeGdiResources() {
    return QueryFreeResources(1);
}

bool DisplayIsLowColour() {
    // The first call fixes the answer: without a QGuiApplication at that moment it stays false for
    // the rest of the run.
    static const bool lowColour = [] {
        const QScreen* screen =
            qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::primaryScreen() : nullptr;
        return screen != nullptr && screen->depth() < 9;
    }();
    return lowColour;
}

int ScreenPixelsPerInch() {
    return platform::sysinfo::screenPixelsPerInch();
}

}  // namespace engine
