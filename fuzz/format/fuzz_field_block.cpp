// Field blocks of arbitrary bytes: parsing, reading and storing a field.
#include "reader/engine/format/field_block.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    engine::parseFields(engine::fieldText(block));
    engine::getField(block, "name");
    engine::getField(block, "allfields");
    // A stored field reads back as stored, whatever the block held before.
    const QByteArray value = "two\r\nlines and \"quotes\"";
    const QByteArray stored = engine::setField(block, "Fuzzed", value);
    if (!engine::isWellFormedFieldBlock(stored)) std::abort();
    const auto back = engine::getField(stored, "fuzzed");
    if (!back || *back != value) std::abort();
    return 0;
}
