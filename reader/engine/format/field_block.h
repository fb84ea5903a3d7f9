#pragma once
// Field blocks: int32 L, L bytes of a leading sub-block that field operations skip, then
// text of pairs name="value" separated by blanks, tabs or line breaks.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

#include <optional>

namespace engine {

using FieldPair = QPair<QByteArray, QByteArray>;  // lower-case name, value

// True when the block holds its int32 prefix and the sub-block it announces.
bool isWellFormedFieldBlock(QByteArrayView block);
// The text after the leading sub-block; empty for a malformed block.
QByteArray fieldText(const QByteArray& block);
// Every pair in order. Values may be in double or single quotes, or unquoted (ended by a
// blank, tab or line break); characters below 32 are dropped from names and values,
// except the bytes 2 and 3 of a stored value, which read back as carriage return and line
// feed. Names are lower-cased.
QList<FieldPair> parseFields(const QByteArray& text);
// The value of the last pair of that name (case-insensitive). The name "allfields"
// answers the whole text after the sub-block.
std::optional<QByteArray> getField(const QByteArray& block, const QByteArray& name);
// Stores name="value" (carriage returns and line feeds of the value as bytes 2 and 3):
// the line of that name is replaced, or the line appended; a block made from nothing
// starts with L = 0. A malformed block is replaced by a new one.
QByteArray setField(const QByteArray& block, const QByteArray& name, const QByteArray& value);

}  // namespace engine
