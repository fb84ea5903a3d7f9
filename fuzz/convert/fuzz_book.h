#pragma once
// The book both converter targets work on: emptied before each input, every message
// box answered at once.

#include "platform/dialogs/dialogs.h"
#include "reader/engine/docset/aeh_set.h"

namespace fuzzconvert {

inline engine::TAEHset& freshBook() {
    static engine::TAEHset* book = [] {
        platform::dialogs::setHandler([](const platform::dialogs::Request&) {
            return platform::dialogs::Reply{platform::dialogs::Button::Ok, {}};
        });
        return new engine::TAEHset;
    }();
    book->NewEbook();
    return *book;
}

}  // namespace fuzzconvert
