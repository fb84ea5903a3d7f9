#pragma once
// Slices of one byte buffer that share it instead of copying it.
//
// A book is read once into one buffer and its page texts and field blocks are handed out
// as parts of that buffer. Such a part holds a reference to the whole buffer, so it stays
// valid whatever becomes of the buffer's first owner (a cleared book, a closed set), and
// it copies itself the first time it is changed, as any shared QByteArray does. Unlike a
// QByteArray of its own, its last byte is not followed by a zero byte: read it by size.

#include <QByteArray>

namespace engine {

// The bytes [position, position + length) of `whole`, sharing its buffer. The range must
// lie inside `whole`; a buffer that Qt does not own (raw data) is copied instead.
QByteArray sharedSlice(const QByteArray& whole, qsizetype position, qsizetype length);

}  // namespace engine
