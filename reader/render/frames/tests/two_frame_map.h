#pragma once
// A frame map of two side-by-side frames, "Left" and "Right", with a 10-pixel bar; the
// frames' border bytes as given (none unless told).

#include "reader/engine/docset/tests/book_fixture.h"
#include "reader/render/frames/frame_record.h"

namespace render::frames::testing {

inline aehbuild::ObjectPlan TwoFrameMap(qint32 leftPage, qint32 rightPage, int leftPercent, int leftBorder = 0,
                                        int rightBorder = 0) {
    aehbuild::FramePlan left;
    left.name = "Left";
    left.layout = RowMember;
    left.percent = leftPercent;
    left.page = leftPage;
    left.border = leftBorder;
    aehbuild::FramePlan right;
    right.name = "Right";
    right.layout = LastOfRow;
    right.percent = 100 - leftPercent;
    right.page = rightPage;
    right.border = rightBorder;
    aehbuild::FramePlan top;
    top.barSize = 10;
    top.children = {left, right};
    aehbuild::ObjectPlan map;
    map.kind = engine::kindNumber(engine::TOggettiHel::mappaFrame);
    map.frames = top;
    return map;
}

}  // namespace render::frames::testing
