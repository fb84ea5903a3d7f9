// A minimal add-in library: appends every contract call it receives to the file named
// by TEST_ADDIN_TRACE, and counts its live objects for DllCanUnloadNow.

#include "platform/wordproc/addin_contract.h"

#include <QByteArray>
#include <QFile>
#include <cstring>

namespace {

using namespace platform::wordproc;

// Factories count as well as add-in instances, so the library reports itself busy while either
// kind is still alive.
int liveObjects = 0;

// Opens and closes the file on each call, so the lines stand in call order and each is written out
// before the call returns. If the file cannot be opened, the event is dropped without an error.
void trace(const char* event) {
    QFile file(QString::fromLocal8Bit(qgetenv("TEST_ADDIN_TRACE")));
    if (file.open(QIODevice::Append)) {
        file.write(QByteArray(event) + "\n");
    }
}

class TracingAddin : public AddinInstance {
public:
    TracingAddin() {
        ++liveObjects;
        trace("Initialize");
    }
    ~TracingAddin() override {
        --liveObjects;
        trace("Terminate");
    }
    void OnConnection(Application&, ConnectMode mode, QVariantList&) override {
        trace(mode == ConnectMode::Startup ? "OnConnection startup" : "OnConnection other");
    }
    void OnStartupComplete(QVariantList&) override { trace("OnStartupComplete"); }
    void OnAddInsUpdate(QVariantList&) override { trace("OnAddInsUpdate"); }
    void OnBeginShutdown(QVariantList&) override { trace("OnBeginShutdown"); }
    void OnDisconnection(DisconnectMode, QVariantList&) override { trace("OnDisconnection"); }
};

class Factory : public ClassFactory {
public:
    Factory() { ++liveObjects; }
    ~Factory() override { --liveObjects; }
    // Nothing here keeps the new instance, so its release is up to the caller.
    AddinInstance* CreateInstance() override { return new TracingAddin; }
};

}  // namespace

// The out pointer is cleared before any check, so a refused request leaves the caller with null.
extern "C" __attribute__((visibility("default"))) HResult DllGetClassObject(const char* classId, const char* iface,
                                                                            void** object) {
    *object = nullptr;
    if (std::strcmp(classId, "{00000000-7E57-0000-0000-000000000001}") != 0) {
        return kClassNotAvailable;
    }
    // Past this check the factory is stored as a ClassFactory pointer, because a void pointer has
    // to be cast back to the type it was made from.
    if (std::strcmp(iface, kClassFactoryInterface) != 0) {
        return kNoInterface;
    }
    *object = static_cast<ClassFactory*>(new Factory);
    return kOk;
}

// The call is traced even when the answer is kFalse.
extern "C" __attribute__((visibility("default"))) HResult DllCanUnloadNow() {
    trace("DllCanUnloadNow");
    return liveObjects == 0 ? kOk : kFalse;
}
