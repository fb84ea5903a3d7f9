/*
 * Works out a dragged target's new extent and holds it to the limits, in 64 bits so that extreme
 * inputs cannot overflow.
 */
#include "reader/render/splitter/split_size.h"

#include <algorithm>
#include <limits>

namespace render::splitter {

SplitSize SplitNewSize(TAlign targetAlign, int targetExtent, int position, int parentExtent, unsigned minLimit,
                       unsigned maxLimit) {
    const bool grows = targetAlign == TAlign::alLeft || targetAlign == TAlign::alTop;
    qint64 size = grows ? qint64(targetExtent) + position : qint64(targetExtent) - position;
    const qint64 lowest = minLimit;
    const qint64 highest = qint64(parentExtent) - qint64(maxLimit);
    SplitSize result;
    if (size < lowest) {
        size = lowest;
        result.inLimits = false;
    } else if (size > highest) {
        size = highest;
        result.inLimits = false;
    }
    // The upper bound can be negative: a parent of 30 with maxLimit 50 gives -20, which is
    // returned as 0.
    result.size = static_cast<int>(std::clamp<qint64>(size, 0, std::numeric_limits<int>::max()));
    return result;
}

}  // namespace render::splitter
