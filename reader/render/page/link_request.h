#pragma once
// A request to follow a link, as a page window or one of its controls posts it to the
// frame set. It names everything by id, never by pointer, and carries the generations of
// the page and of the document set it was made for: the frame set carries it out later,
// from its event loop, and drops it when any of them is gone or shows something else.

#include <QtGlobal>

namespace render {

struct PageLinkRequest {
    quint64 frameSetId = 0;
    quint64 pageWindowId = 0;
    qint32 controlNumber = -1;  // the raising control's number in the page window's registry
    qint32 objectId = -1;     // ObjectId of the set, or LocalObjectId of the page's text
    quint32 pageGeneration = 0;
    quint64 setGeneration = 0;

    bool operator==(const PageLinkRequest&) const = default;
};

}  // namespace render
