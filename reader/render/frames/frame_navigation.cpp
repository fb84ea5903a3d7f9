/*
 * Carries a link from the control that raised it to the page or handler it leads to. A request is
 * stamped with the current generations and queued; the event loop then dispatches it, and it is
 * dropped if the page or set has changed since. Page changes go through SetMainPageNumber, which
 * stops the timer, raises the page generation, has the frames rebuilt and may start the timer
 * again. When the timer fires, the follow-on object enters the same queue as a clicked link.
 */
#include "reader/render/frames/frame_navigation.h"

#include "reader/engine/docset/aeh_object.h"
#include "reader/engine/docset/aeh_set.h"
#include "reader/engine/format/layout.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>

namespace render::frames {

namespace L = engine::layout;
using engine::TOggettiHel;

namespace {

// Counting starts at 1, so a request left at its default frame set id of 0 matches no frame set.
std::atomic<quint64> nextFrameSetId{1};

class QtAdvanceTimer : public AdvanceTimer {
public:
    QtAdvanceTimer() {
        timer_.setSingleShot(true);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (OnTimer) {
                OnTimer();
            }
        });
    }
    void Start(int milliseconds) override { timer_.start(milliseconds); }
    void Stop() override { timer_.stop(); }
    bool Active() const override { return timer_.isActive(); }
    int Interval() const override { return timer_.interval(); }

private:
    QTimer timer_;
};

bool isBox(LinkRaiser raiser) {
    return raiser == LinkRaiser::TextBox || raiser == LinkRaiser::ObjectControl || raiser == LinkRaiser::MapZone;
}

}  // namespace

std::unique_ptr<AdvanceTimer> MakeQtAdvanceTimer() {
    return std::make_unique<QtAdvanceTimer>();
}

FrameSetNavigation::FrameSetNavigation(FrameSetPages& pages, AdvanceTimer& timer)
    : pages_(pages), timer_(timer), id_(nextFrameSetId++) {
    timer_.OnTimer = [this] { AutoAdvance(); };
}

FrameSetNavigation::~FrameSetNavigation() {
    *alive_ = false;
    // The timer is only borrowed and its callback holds `this`, so the callback has to be cleared
    // here.
    timer_.Stop();
    timer_.OnTimer = nullptr;
}

void FrameSetNavigation::SetLinkedAEHset(engine::TAEHset* set) {
    set_ = set;
    pages_.ForgetCurrentControl();
    mainPage_ = -2;  // so that -1 counts as a change
    // Going through the normal page change also stops the timer and makes requests queued for the
    // former set stale.
    SetMainPageNumber(-1);
}

void FrameSetNavigation::SetMainPageNumber(qint32 page) {
    // While a temporary view is showing, even the same page number has to rebuild the frames.
    if (page == mainPage_ && !temporaryView_) {
        pages_.FocusCurrent();
        return;
    }
    pages_.ForgetCurrentControl();
    changing_ = true;
    timer_.Stop();
    followOn_ = -1;
    // Raised before the new frames are built: requests from the old page's controls become stale,
    // while those made by the new controls already carry the new number.
    ++pageGeneration_;
    const FrameSetPages::Shown shown = pages_.ShowPage(page);
    mainPage_ = shown.page;
    if (shown.shown) {
        pages_.ForgetCurrentControl();
        changing_ = false;
        pages_.FocusCurrent();
        startAdvance();
    }
    changing_ = false;
    if (OnPageChanged) {
        OnPageChanged();
    }
}

void FrameSetNavigation::startAdvance() {
    if (!readOnly_ || !activePreview_ || !set_) {
        return;
    }
    const engine::TAEHoggetto* page = LivePage(set_, mainPage_);
    if (!page) {
        return;
    }
    const engine::ObjectId followOn = page->Record().int32At(L::page::FollowOnObject);
    if (followOn == -1) {
        return;
    }
    followOn_ = followOn;
    // The stored delay is in seconds: 3 gives 3000 ms. Zero or a negative value gives the minimum
    // of 100 ms, so the timer is not started with 0 or less.
    const qint64 delay = qint64(page->Record().int16At(L::page::Delay)) * 1000;
    timer_.Start(static_cast<int>(std::max<qint64>(delay, 100)));
}

qint32 FrameSetNavigation::GoBack() {
    timer_.Stop();
    if (history_.isEmpty()) {
        return mainPage_;
    }
    const qint32 page = history_.last();
    try {
        // Nothing is pushed or popped here, so a second GoBack in a row asks for the same page and
        // only refocuses it.
        SetMainPageNumber(page);
    } catch (...) {
        // A page that cannot be shown leaves the frame set as it is.
    }
    return page;
}

void FrameSetNavigation::Clear() {
    pages_.ForgetCurrentControl();
    SetMainPageNumber(-1);
    history_.clear();
    pages_.ForgetCurrentControl();
}

void FrameSetNavigation::SetAutoJump(bool on) {
    autoJump_ = on;
    history_.clear();
}

void FrameSetNavigation::SetReadOnly(bool on) {
    timer_.Stop();
    // Switching this on does not start an advance for the page already shown; startAdvance runs
    // only after a page change.
    readOnly_ = on;
}

LinkRequest FrameSetNavigation::Request(LinkRaiser raiser, const engine::TAEHoggetto* object, quint64 controlId,
                                        quint64 boxId, quint64 pageWindowId) const {
    LinkRequest request;
    request.frameSetId = id_;
    request.pageWindowId = pageWindowId;
    request.controlId = controlId;
    request.boxId = boxId;
    request.raiser = raiser;
    request.pageGeneration = pageGeneration_;
    request.setGeneration = set_ ? set_->Generation() : 0;
    if (object) {
        // An unregistered object with a local id of 0 or more is named by that id, which resolve()
        // can look up only through the text of the request's box.
        request.object = object->IsRegistered() || object->LocalId() < 0 ? object->GetId() : object->LocalId();
        request.objectSet = object->Set();
    }
    return request;
}

void FrameSetNavigation::FollowLink(const LinkRequest& request) {
    pending_.push_back(request);
    // Only the first request in an empty queue posts a call; later ones ride along with it.
    // Without an application object they wait until DispatchPending is called directly.
    if (pending_.size() > 1 || !QCoreApplication::instance()) {
        return;
    }
    // The posted call belongs to the application object, so it can still run after this frame set
    // is gone; the weak pointer tells it so.
    std::weak_ptr<bool> alive = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [this, alive] {
            if (alive.lock()) {
                DispatchPending();
            }
        },
        Qt::QueuedConnection);
}

void FrameSetNavigation::DispatchPending() {
    std::vector<LinkRequest> requests;
    // Handlers may queue more links while these are followed. They go into the emptied queue and
    // post a new call, and the vector being looped over does not change.
    requests.swap(pending_);
    std::weak_ptr<bool> alive = alive_;
    for (const LinkRequest& request : requests) {
        if (!alive.lock()) {
            return;  // a handler destroyed the frame set
        }
        DoFollowLink(request);
    }
}

bool FrameSetNavigation::isCurrent(const LinkRequest& request) const {
    // A request made at page generation 4 is dropped once the page has changed and the count is 5.
    // So when one request of a batch changes the page, the rest of that batch fall away.
    return request.frameSetId == id_ && request.pageGeneration == pageGeneration_ && set_ &&
           request.setGeneration == set_->Generation() && request.objectSet == set_;
}

engine::TAEHoggetto* LivePage(const engine::TAEHset* set, qint64 index) {
    engine::TAEHoggetto* page = set ? set->GetObject(0, index) : nullptr;
    return page && !page->IsDeleted() ? page : nullptr;
}

// A deleted object is gone, like one the book never had.
engine::TAEHoggetto* FrameSetNavigation::resolve(const LinkRequest& request) const {
    engine::TAEHoggetto* object = nullptr;
    if (engine::classifyTextReference(request.object) == engine::TextReference::LocalObject) {
        const engine::TAEHtesto* text = pages_.BoxText(request.boxId);
        object = text ? text->ResolveObjectId(request.object) : nullptr;
    } else if (request.object >= 0) {
        // `set_` is not tested here: isCurrent() must have accepted the request first.
        object = set_->GetObjectById(request.object);
    }
    return object && !object->IsDeleted() ? object : nullptr;
}

qint32 FrameSetNavigation::linkTarget(const LinkRequest& request, const engine::TAEHoggetto& link) const {
    const engine::TAEHtesto* text = isBox(request.raiser) ? pages_.BoxText(request.boxId) : nullptr;
    if (!text) {
        return -1;
    }
    switch (link.Record().byteAt(L::common::Subtype)) {
        case 1: {
            // The target is looked up through the box's text, not the set; a missing, deleted or
            // non-page target gives -1, which the caller's range check refuses.
            const engine::TAEHoggetto* target = text->ResolveObjectId(link.Record().int32At(L::specialLink::Target));
            return target && !target->IsDeleted() && target->Kind() == engine::kindNumber(TOggettiHel::testoHtml)
                       ? target->Index()
                       : -1;
        }
        case 4:
            return text->PreviousPageIndex();
        case 5:
            return text->NextPageIndex();
        default:
            return -1;
    }
}

void FrameSetNavigation::jump(qint32 page) {
    // Pushed before the change overwrites `mainPage_`: following a link from page 3 to page 7
    // leaves 3 as the newest entry, and GoBack shows 3.
    history_.append(mainPage_);
    SetMainPageNumber(page);
}

// Following a link:
// 1. forget the current control;
// 2. a request made for another frame set, page, document set or book is dropped, as is
//    one whose object is gone (no event);
// 3. a page raised by a control, with AutoJump: push the page shown and show that page;
// 4. a link (kind 10) raised by a control, with AutoJump: subtype 1 names a page in the
//    box's text, 4 and 5 the previous and next page of the box's page; a page in
//    1..0xFFFFFF is pushed and shown, and the link is followed on as that page;
// 5. an "onclick" field holding "print(1)" prints the box;
// 6. OnDoLink, whose exceptions are swallowed.
void FrameSetNavigation::DoFollowLink(const LinkRequest& request) {
    pages_.ForgetCurrentControl();
    if (!isCurrent(request)) {
        return;
    }
    engine::TAEHoggetto* object = resolve(request);
    if (!object) {
        return;
    }
    const bool fromControl = request.raiser != LinkRaiser::FrameSet;
    if (object->Kind() == engine::kindNumber(TOggettiHel::testoHtml) && fromControl && autoJump_) {
        jump(object->Index());
    } else if (object->Kind() == engine::kindNumber(TOggettiHel::speclink) && fromControl && autoJump_) {
        const qint32 target = linkTarget(request, *object);
        if (target > 0 && target <= engine::MaxObjectIndex) {
            jump(target);
            // The page now shown can differ from the target or be missing. If it is missing, the
            // print step is skipped and OnDoLink receives a null object.
            object = LivePage(set_, mainPage_);
        }
    }
    if (object) {
        const std::optional<QByteArray> onclick = object->GetField("onclick");
        if (onclick && onclick->toLower().contains("print(1)")) {
            pages_.PrintBox(request);
        }
    }
    if (OnDoLink) {
        try {
            OnDoLink(request, object);
        } catch (...) {
            // The owning window's handler never breaks the frame set.
        }
    }
}

void FrameSetNavigation::AutoAdvance() {
    timer_.Stop();
    if (autoJump_) {
        // DoFollowLink does not jump for requests raised by the frame set, so the page being left
        // is recorded here.
        history_.append(mainPage_);
    }
    if (!activePreview_ || !set_) {
        return;
    }
    LinkRequest request = Request(LinkRaiser::FrameSet, set_->GetObjectById(followOn_));
    // A follow-on object the set does not have leaves the request at -1, and nothing is queued.
    if (request.object < 0) {
        return;
    }
    FollowLink(request);
}

}  // namespace render::frames
