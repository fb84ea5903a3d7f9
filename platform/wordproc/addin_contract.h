#pragma once
// The contract between the word processor and an in-process add-in library.
//
// An add-in library exports four C functions (see the typedefs below). The word
// processor asks DllGetClassObject for the class factory of the add-in's class id, has
// the factory create the add-in object (its creation is the add-in's "initialise"),
// then calls the connection events in this order: OnConnection, OnStartupComplete,
// OnAddInsUpdate, OnBeginShutdown, OnDisconnection; releasing the object is its
// "terminate". DllCanUnloadNow answers kOk once no object of the library is alive.

#include "platform/dialogs/dialogs.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <cstdint>

namespace platform::wordproc {

class Application;

using HResult = std::int32_t;
constexpr HResult kOk = 0;
constexpr HResult kFalse = 1;
constexpr HResult kFail = HResult(0x80004005u);
constexpr HResult kClassNotAvailable = HResult(0x80040111u);
constexpr HResult kNoInterface = HResult(0x80004002u);

// The interface name a host asks DllGetClassObject for.
inline constexpr const char* kClassFactoryInterface = "IClassFactory";

enum class ConnectMode { AfterStartup = 0, Startup = 1, External = 2, CommandLine = 3 };
enum class DisconnectMode { HostShutdown = 0, UserClosed = 1 };

class AddinInstance {
public:
    virtual ~AddinInstance() = default;
    virtual void OnConnection(Application& application, ConnectMode mode, QVariantList& custom) = 0;
    virtual void OnStartupComplete(QVariantList& custom) = 0;
    virtual void OnAddInsUpdate(QVariantList& custom) = 0;
    virtual void OnBeginShutdown(QVariantList& custom) = 0;
    virtual void OnDisconnection(DisconnectMode mode, QVariantList& custom) = 0;
};

class ClassFactory {
public:
    virtual ~ClassFactory() = default;
    // A new add-in object that the caller owns (delete it to release it), or nothing.
    virtual AddinInstance* CreateInstance() = 0;
};

// The exported entry points of an add-in library.
using DllGetClassObjectFn = HResult (*)(const char* classId, const char* interfaceName, void** object);
using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();

// The host's message-box service. The host exports this C function (its programs are
// linked with exported symbols); an add-in finds it with dlsym and sends its boxes there,
// so that the host's one handler (the Qt boxes, or a test's script) answers every box.
using HostAskFn = void (*)(const platform::dialogs::Request* request, platform::dialogs::Reply* reply);
inline constexpr const char* kHostAskSymbol = "wordproc_host_ask";
// The host's command line, program first, for an add-in that must know how the host was
// started (empty without a host).
using HostCommandLineFn = const QStringList* (*)();
inline constexpr const char* kHostCommandLineSymbol = "wordproc_host_command_line";
QStringList hostCommandLine();
void setHostCommandLine(const QStringList& commandLine);

// Points the add-in's own dialog handler at the host's service; false when the host
// offers none.
bool useHostDialogs();

// Where the word processor looks for add-ins (current user), and the registration
// keys of a class (classes root).
inline constexpr const char* kAddinsKey = "Software\\Microsoft\\Office\\Word\\Addins";
QString classIdKey(const QString& classId);       // "CLSID\\{...}"
QString inprocServerKey(const QString& classId);  // "CLSID\\{...}\\InprocServer32"

}  // namespace platform::wordproc
