#pragma once
// Message boxes a damaged book raises are answered at once and silently.
#include "platform/dialogs/dialogs.h"

inline void fuzzQuietDialogs() {
    static const bool installed = [] {
        platform::dialogs::setHandler([](const platform::dialogs::Request& request) {
            return platform::dialogs::Reply{request.defaultButton, {}};
        });
        return true;
    }();
    (void)installed;
}
