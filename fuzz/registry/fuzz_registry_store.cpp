// Reads arbitrary bytes as a registry store, then holds the writer to its reader: what is
// written reads back without a bad line, and writing that again gives the same bytes.

#include "platform/registry/registry_store.h"

#include <cstddef>
#include <cstdint>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    detail::Node tree;
    detail::parseStore(bytes, tree);
    const QByteArray written = detail::serialiseStore(tree, Root::CurrentUser);
    detail::Node again;
    if (detail::parseStore(written, again) != 0) {
        __builtin_trap();
    }
    if (detail::serialiseStore(again, Root::CurrentUser) != written) {
        __builtin_trap();
    }
    return 0;
}
