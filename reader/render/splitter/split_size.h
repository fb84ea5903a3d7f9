#pragma once
// The size a splitter drag gives its target, with the bar's limits.

#include "reader/render/splitter/align.h"

namespace render::splitter {

struct SplitSize {
    int size = 0;
    bool inLimits = true;  // false: the size was held to a limit
};

// `position` is the pointer's x (a vertical bar) or y (a horizontal one) in the bar's
// coordinates; `targetExtent` the target's width or height; `parentExtent` the parent's
// width or height. Left- and top-aligned targets grow with the position, right- and
// bottom-aligned ones shrink. Below `minLimit` gives `minLimit`; above parentExtent -
// `maxLimit` gives that; both are out of limits.
SplitSize SplitNewSize(TAlign targetAlign, int targetExtent, int position, int parentExtent, unsigned minLimit,
                       unsigned maxLimit);

}  // namespace render::splitter
