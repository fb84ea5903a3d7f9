// Loads an undo record's object copy from arbitrary bytes (the first byte picks the kind
// of object it is loaded into), reads its fields, then writes it and loads that again:
// the second writing gives the same bytes.

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"

#include "platform/dialogs/dialogs.h"

#include <QBuffer>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = [] {
        platform::dialogs::setHandler([](const platform::dialogs::Request& request) {
            return platform::dialogs::Reply{request.defaultButton, {}};
        });
        return true;
    }();
    (void)quiet;
    if (size < 1) {
        return 0;
    }
    auto object = engine::MakeObjectOfKind(data[0] % 20);
    QBuffer in;
    in.setData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    in.open(QIODevice::ReadOnly);
    if (!object->LoadFromStream(in)) {
        return 0;
    }
    object->GetFields();
    object->DbList();
    QBuffer first;
    first.open(QIODevice::ReadWrite);
    if (!object->SaveToStream(first)) {
        return 0;
    }
    auto copy = engine::MakeObjectOfKind(object->Kind());
    first.seek(0);
    if (!copy->LoadFromStream(first)) {
        __builtin_trap();  // what was written must load
    }
    QBuffer second;
    second.open(QIODevice::ReadWrite);
    if (!copy->SaveToStream(second) || second.data() != first.data()) {
        __builtin_trap();
    }
    return 0;
}
