/*
 * Keeps the registry entries by which the word processor finds the add-in: under the classes root
 * the program id points to the class id, which in turn points back to it and to the library file,
 * while the current user's entry asks for the add-in to be loaded.
 */
#include "addin/library/registration.h"

#include "platform/registry/registry.h"
#include "platform/wordproc/addin_contract.h"

namespace addin {

using platform::registry::Key;
using platform::registry::Root;

namespace {
QString addinKey() {
    return QString(platform::wordproc::kAddinsKey) + "\\" + kConnectProgId;
}
}  // namespace

bool registerServer(const QString& libraryPath) {
    if (libraryPath.isEmpty()) {
        return false;
    }
    auto progId = Key::open(Root::ClassesRoot, QString(kConnectProgId) + "\\CLSID", true);
    auto server = Key::open(Root::ClassesRoot, platform::wordproc::inprocServerKey(kConnectClassId), true);
    auto classKey = Key::open(Root::ClassesRoot, platform::wordproc::classIdKey(kConnectClassId) + "\\ProgID", true);
    auto addin = Key::open(Root::CurrentUser, addinKey(), true);
    // The chain stops at the first failure, so a false result can leave some of the values
    // written.
    return progId && server && classKey && addin && progId->writeString("", kConnectClassId) &&
           server->writeString("", libraryPath) && classKey->writeString("", kConnectProgId) &&
           addin->writeString("FriendlyName", "My Add-In") &&
           addin->writeString("Description", "Add-In Project Template") && addin->writeInteger("LoadBehavior", 3);
}

bool unregisterServer() {
    // All three removals run before their results are joined, so one failure does not keep the
    // others from being tried.
    const bool a = Key::remove(Root::CurrentUser, addinKey());
    const bool b = Key::remove(Root::ClassesRoot, kConnectProgId);
    const bool c = Key::remove(Root::ClassesRoot, platform::wordproc::classIdKey(kConnectClassId));
    return a && b && c;
}

}  // namespace addin
