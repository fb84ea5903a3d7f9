/*
 * Lets separately loaded code in one process use the host program's dialogs and command line. The
 * host exports two C functions, and other copies of this code find them by name with dlsym and
 * call through the pointers. The host has to store its command line before anyone asks for it;
 * until then the list is empty.
 */
#include "platform/wordproc/addin_contract.h"

#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) void wordproc_host_ask(const platform::dialogs::Request* request,
                                                                         platform::dialogs::Reply* reply) {
    *reply = platform::dialogs::ask(*request);
}

namespace {
QStringList& commandLineOfHost() {
    static QStringList commandLine;
    return commandLine;
}
}  // namespace

extern "C" __attribute__((visibility("default"))) const QStringList* wordproc_host_command_line() {
    return &commandLineOfHost();
}

namespace platform::wordproc {

void setHostCommandLine(const QStringList& commandLine) {
    commandLineOfHost() = commandLine;
}

QStringList hostCommandLine() {
    auto get = reinterpret_cast<HostCommandLineFn>(dlsym(RTLD_DEFAULT, kHostCommandLineSymbol));
    return get ? *get() : QStringList();
}

// Referenced by the host so that the service is linked into every host program.
HostAskFn hostAskService() {
    // Storing the address in a volatile variable keeps the compiler from dropping this reference.
    [[maybe_unused]] volatile HostCommandLineFn keep = &wordproc_host_command_line;
    return &wordproc_host_ask;
}

bool useHostDialogs() {
    auto ask = reinterpret_cast<HostAskFn>(dlsym(RTLD_DEFAULT, kHostAskSymbol));
    // Forwarding to this copy's own function would lead its dialogs back to themselves.
    if (!ask || ask == &wordproc_host_ask) {
        return false;  // no host, or this very copy is the host's
    }
    platform::dialogs::setHandler([ask](const platform::dialogs::Request& request) {
        platform::dialogs::Reply reply;
        ask(&request, &reply);
        return reply;
    });
    return true;
}

}  // namespace platform::wordproc
