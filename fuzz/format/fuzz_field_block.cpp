// Field blocks of arbitrary bytes: parsing, reading and storing a field.
#include "reader/engine/format/field_block.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray block(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QByteArray text = engine::fieldText(block);
    const QList<engine::FieldPair> pairs = engine::parseFields(text);
    engine::getField(block, "name");
    engine::getField(block, "allfields");
    const QByteArray value = "two\r\nlines and blanks";
    const QByteArray stored = engine::setField(block, "Fuzzed", value);
    if (!engine::isWellFormedFieldBlock(stored)) std::abort();
    // A stored field reads back as stored, unless quotes the block left open swallow the
    // new line, or another pair of that name sits later on a line of another name.
    bool plain = !text.contains('"') && !text.contains('\'');
    for (const engine::FieldPair& pair : pairs) plain = plain && pair.first != "fuzzed";
    if (plain) {
        const auto back = engine::getField(stored, "fuzzed");
        if (!back || *back != value) std::abort();
    }
    return 0;
}
