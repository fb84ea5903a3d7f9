/*
 * Finds registered add-ins, loads their libraries and drives each add-in object from creation to
 * release. loadRegistered follows the registry from program id to class id to library path and
 * hands each complete entry to loadLibrary, which appends to addins_ only after every step has
 * succeeded. startUp and shutDown then walk that list, with connected_ deciding whether the
 * disconnect events are due. Load failures become messages in problems_ and do not stop the
 * remaining entries.
 */
#include "platform/wordproc/addin_host.h"

#include "platform/registry/registry.h"
#include "platform/wordproc/application.h"

#include <dlfcn.h>

namespace platform::wordproc {

using platform::registry::Key;
using platform::registry::Root;

QString classIdKey(const QString& classId) {
    return "CLSID\\" + classId;
}
QString inprocServerKey(const QString& classId) {
    return classIdKey(classId) + "\\InprocServer32";
}

// One loaded add-in. The library handle is raw, so whoever drops an entry must call dlclose where
// the library is to be unloaded.
struct AddinHost::Loaded {
    QString progId;
    void* library = nullptr;
    DllCanUnloadNowFn canUnloadNow = nullptr;
    std::unique_ptr<ClassFactory> factory;
    std::unique_ptr<AddinInstance> object;
};

HostAskFn hostAskService();

AddinHost::AddinHost(Application& application) : application_(application) {
    // The add-ins find the host's message boxes by their exported name.
    [[maybe_unused]] volatile HostAskFn keep = hostAskService();
    setHostCommandLine(application.commandLine());
}

AddinHost::~AddinHost() {
    shutDown();
}

void AddinHost::record(const Loaded& addin, const QString& event) {
    trace_ << addin.progId + ": " + event;
}

void AddinHost::loadRegistered() {
    const auto addins = Key::open(Root::CurrentUser, kAddinsKey);
    if (!addins) {
        return;
    }
    for (const QString& progId : addins->subKeyNames()) {
        const auto entry = Key::open(Root::CurrentUser, QString(kAddinsKey) + "\\" + progId);
        // An entry without a readable LoadBehavior counts as 0 and is passed over without a
        // message.
        if (!entry || entry->readInteger("LoadBehavior").value_or(0) != 3) {
            continue;
        }
        const auto classKey = Key::open(Root::ClassesRoot, progId + "\\CLSID");
        const QString classId = classKey ? classKey->readString("").value_or(QString()) : QString();
        if (classId.isEmpty()) {
            problems_ << progId + ": the add-in's class is not registered";
            continue;
        }
        const auto server = Key::open(Root::ClassesRoot, inprocServerKey(classId));
        const QString path = server ? server->readString("").value_or(QString()) : QString();
        if (path.isEmpty()) {
            problems_ << progId + ": no library is registered for class " + classId;
            continue;
        }
        loadLibrary(progId, path, classId);
    }
}

bool AddinHost::loadLibrary(const QString& progId, const QString& libraryPath, const QString& classId) {
    auto addin = std::make_unique<Loaded>();
    addin->progId = progId;
    // RTLD_NOW resolves every symbol here, so an unresolved function fails the load instead of a
    // later call. RTLD_LOCAL keeps the entry points, which have the same names in each add-in, out
    // of the symbol lookup of other libraries.
    addin->library = dlopen(libraryPath.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    if (!addin->library) {
        problems_ << progId + ": cannot load " + libraryPath + ": " + QString::fromLocal8Bit(dlerror());
        return false;
    }
    auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(dlsym(addin->library, "DllGetClassObject"));
    addin->canUnloadNow = reinterpret_cast<DllCanUnloadNowFn>(dlsym(addin->library, "DllCanUnloadNow"));
    if (!getClassObject) {
        problems_ << progId + ": " + libraryPath + " exports no DllGetClassObject";
        dlclose(addin->library);
        return false;
    }
    void* factory = nullptr;
    const HResult result = getClassObject(classId.toUtf8().constData(), kClassFactoryInterface, &factory);
    if (result != kOk || !factory) {
        // The unsigned cast prints the code as eight hex digits: kClassNotAvailable is negative as
        // an HResult and appears as 80040111.
        problems_ << progId + QString(": the library refused class %1 (0x%2)")
                                  .arg(classId)
                                  .arg(quint32(result), 8, 16, QChar('0'));
        dlclose(addin->library);
        return false;
    }
    // The host takes ownership. The cast from void* is valid only if the library stored a
    // ClassFactory pointer there.
    addin->factory.reset(static_cast<ClassFactory*>(factory));
    addin->object.reset(addin->factory->CreateInstance());
    if (!addin->object) {
        problems_ << progId + ": the add-in object could not be created";
        addin->factory.reset();
        dlclose(addin->library);
        return false;
    }
    record(*addin, "Initialize");
    addins_.push_back(std::move(addin));
    return true;
}

// Two passes, so that every add-in is connected before the first one hears that startup is
// complete.
void AddinHost::startUp() {
    QVariantList custom;
    for (auto& addin : addins_) {
        record(*addin, "OnConnection");
        addin->object->OnConnection(application_, ConnectMode::Startup, custom);
    }
    for (auto& addin : addins_) {
        record(*addin, "OnStartupComplete");
        addin->object->OnStartupComplete(custom);
    }
    connected_ = true;
}

// Sends each event to all add-ins before the next event. Without a completed startUp the events
// are skipped, but the objects are still released; a second call, such as the destructor's, finds
// the list empty.
void AddinHost::shutDown() {
    QVariantList custom;
    if (connected_) {
        for (auto& addin : addins_) {
            record(*addin, "OnAddInsUpdate");
            addin->object->OnAddInsUpdate(custom);
        }
        for (auto& addin : addins_) {
            record(*addin, "OnBeginShutdown");
            addin->object->OnBeginShutdown(custom);
        }
        for (auto& addin : addins_) {
            record(*addin, "OnDisconnection");
            addin->object->OnDisconnection(DisconnectMode::HostShutdown, custom);
        }
        connected_ = false;
    }
    // Controls the add-ins leave behind go before their libraries.
    application_.menuBar()->removeTemporary();
    for (auto& addin : addins_) {
        record(*addin, "Terminate");
        // The destructors of object and factory are library code, so both must run before dlclose,
        // and before the library is asked whether it can go.
        addin->object.reset();
        addin->factory.reset();
        // A library without DllCanUnloadNow is closed regardless; one that answers anything but
        // kOk stays loaded.
        if (!addin->canUnloadNow || addin->canUnloadNow() == kOk) {
            dlclose(addin->library);
        }
    }
    addins_.clear();
}

}  // namespace platform::wordproc
