// Reads arbitrary bytes as a registry store, then holds the writer to its reader: what is
// written reads back without a bad line, and writing that again gives the same bytes. The
// text is also read whole, line by line: a text the store keeps as its bytes must give the
// same answer and be written exactly as the whole reading writes it.

#include "platform/registry/registry_store.h"

#include <cstddef>
#include <cstdint>

using namespace platform::registry;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    detail::Node tree;
    const int bad = detail::parseStore(bytes, tree);
    const QByteArray written = detail::serialiseStore(tree, Root::CurrentUser);
    detail::Node whole;
    if (detail::parseStoreWhole(bytes, whole) != bad ||
        detail::serialiseStore(whole, Root::CurrentUser) != written) {
        __builtin_trap();
    }
    detail::Node again;
    if (detail::parseStore(written, again) != 0) {
        __builtin_trap();
    }
    if (detail::serialiseStore(again, Root::CurrentUser) != written) {
        __builtin_trap();
    }
    return 0;
}
