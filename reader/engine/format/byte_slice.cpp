#include "reader/engine/format/byte_slice.h"

#include <utility>

namespace engine {

QByteArray sharedSlice(const QByteArray& whole, qsizetype position, qsizetype length) {
    Q_ASSERT(position >= 0 && length >= 0 && position <= whole.size() && length <= whole.size() - position);
    if (length == 0) {
        return {};
    }
    QByteArray owner = whole;  // shares the buffer: its data pointer can be taken without a copy
    QByteArray::DataPointer& shared = owner.data_ptr();
    if (!shared.d) {
        return QByteArray(whole.constData() + position, length);
    }
    // A copy of the data pointer takes one more reference to the buffer's header; pointing
    // it into the buffer makes the slice. Qt frees the header with its last reference, and
    // a write through a slice whose buffer is still shared detaches (copies) first.
    QByteArray::DataPointer part(shared);
    part.ptr += position;
    part.size = length;
    return QByteArray(std::move(part));
}

}  // namespace engine
