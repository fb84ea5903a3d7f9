#include "platform/wordproc/addin_contract.h"

#include <dlfcn.h>

extern "C" __attribute__((visibility("default"))) void wordproc_host_ask(const platform::dialogs::Request* request,
                                                                         platform::dialogs::Reply* reply) {
    *reply = platform::dialogs::ask(*request);
}

namespace platform::wordproc {

// Referenced by the host so that the service is linked into every host program.
HostAskFn hostAskService() {
    return &wordproc_host_ask;
}

bool useHostDialogs() {
    auto ask = reinterpret_cast<HostAskFn>(dlsym(RTLD_DEFAULT, kHostAskSymbol));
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
