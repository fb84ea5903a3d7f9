#pragma once
// What a frame set does between its pages, without its widgets: the main page number,
// the history of pages left by following links, Back, the queue of link requests and
// following them, and the automatic advance of slide pages. The frame set widget builds
// the frames of a page through `FrameSetPages`; tests use a plain one.
//
// A link is never followed inside the click that raised it: the request is queued and
// carried out from the event loop. Requests carry ids and generations, never pointers to
// controls: one made for a page, a document set or a frame set that is no longer shown is
// dropped without any event.

#include "reader/engine/format/object_id.h"

#include <QList>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <vector>

namespace engine {
class TAEHset;
class TAEHoggetto;
class TAEHtesto;
}  // namespace engine

namespace render::frames {

// The page at `index` of the set, or none. A deleted slot is no page: every way into a
// page (a link, a page number asked for, Back, the automatic advance, a frame of a map)
// treats it as a page the book does not have.
engine::TAEHoggetto* LivePage(const engine::TAEHset* set, qint64 index);

// What raised a link: the text box concerned is the control itself, its parent, or its
// parent's parent; the frame set itself raises the automatic advance.
enum class LinkRaiser { TextBox, ObjectControl, MapZone, FrameSet, OtherControl };

struct LinkRequest {
    quint64 frameSetId = 0;
    quint64 pageWindowId = 0;  // the page window of the raising control, 0 none
    quint64 controlId = 0;     // the raising control, 0 for the frame set
    quint64 boxId = 0;         // the text box concerned, 0 none
    LinkRaiser raiser = LinkRaiser::OtherControl;
    qint32 object = -1;               // ObjectId, or a local id of the box's page text
    const void* objectSet = nullptr;  // the set the object belongs to (compared only)
    quint32 pageGeneration = 0;       // the frame set's page generation when made
    quint64 setGeneration = 0;        // the document set's generation when made
};

// The frame set's side: building the frames of a page and its controls.
class FrameSetPages {
public:
    struct Shown {
        bool shown = false;  // a page is now shown
        qint32 page = -1;    // the main page number now (a missing page became a new one)
    };
    virtual ~FrameSetPages() = default;
    // Replaces the frames by those of `page` (-1: none).
    virtual Shown ShowPage(qint32 page) = 0;
    // The page text shown by a text box of the current page, or none.
    virtual engine::TAEHtesto* BoxText(quint64 boxId) const = 0;
    virtual void ForgetCurrentControl() {}
    virtual void FocusCurrent() {}
    // A link whose "onclick" field holds "print(1)": print the text box of the request.
    virtual void PrintBox(const LinkRequest&) {}
};

// The timer of the automatic advance; tests give one that only records.
class AdvanceTimer {
public:
    virtual ~AdvanceTimer() = default;
    virtual void Start(int milliseconds) = 0;
    virtual void Stop() = 0;
    virtual bool Active() const = 0;
    virtual int Interval() const = 0;
    std::function<void()> OnTimer;
};

// A QTimer that fires once.
std::unique_ptr<AdvanceTimer> MakeQtAdvanceTimer();

class FrameSetNavigation {
public:
    FrameSetNavigation(FrameSetPages& pages, AdvanceTimer& timer);
    ~FrameSetNavigation();
    FrameSetNavigation(const FrameSetNavigation&) = delete;
    FrameSetNavigation& operator=(const FrameSetNavigation&) = delete;

    quint64 Id() const { return id_; }
    engine::TAEHset* LinkedAEHset() const { return set_; }
    // Forgets the current control and shows no page (-1).
    void SetLinkedAEHset(engine::TAEHset* set);

    qint32 MainPageNumber() const { return mainPage_; }
    // The page already shown only refocuses; any other (also -1) replaces the frames and
    // raises OnPageChanged.
    void SetMainPageNumber(qint32 page);
    // Counts up at every page change.
    quint32 PageGeneration() const { return pageGeneration_; }
    bool PageChangeUnderWay() const { return changing_; }

    // Pages left by following links, newest last.
    const QList<qint32>& History() const { return history_; }
    // Returns to the page from which the most recent link was followed (the history is
    // not shortened); with no history, the current page.
    qint32 GoBack();
    // Shows no page and empties the history.
    void Clear();

    bool AutoJump() const { return autoJump_; }
    void SetAutoJump(bool on);  // empties the history
    bool ActivePreview() const { return activePreview_; }
    void SetActivePreview(bool on) { activePreview_ = on; }
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);  // stops the automatic advance
    bool ShowingTemporaryView() const { return temporaryView_; }
    void SetShowingTemporaryView(bool on) { temporaryView_ = on; }

    // A request for a link raised by a control of the current page.
    LinkRequest Request(LinkRaiser raiser, const engine::TAEHoggetto* object, quint64 controlId = 0, quint64 boxId = 0,
                        quint64 pageWindowId = 0) const;
    // Queues a request; it is followed from the event loop.
    void FollowLink(const LinkRequest& request);
    // Follows what is queued now (the event loop calls this).
    void DispatchPending();
    int Pending() const { return static_cast<int>(pending_.size()); }
    // Follows one request (see the .cpp for the steps).
    void DoFollowLink(const LinkRequest& request);

    // The automatic advance: the follow-on object of the page shown and the timer.
    engine::ObjectId FollowOnObject() const { return followOn_; }
    void AutoAdvance();

    // Raised for every link followed that is still current, after the frame set did its
    // part; the owning window dispatches the rest. Exceptions from it are swallowed.
    std::function<void(const LinkRequest&, engine::TAEHoggetto*)> OnDoLink;
    std::function<void()> OnPageChanged;

private:
    bool isCurrent(const LinkRequest& request) const;
    engine::TAEHoggetto* resolve(const LinkRequest& request) const;
    qint32 linkTarget(const LinkRequest& request, const engine::TAEHoggetto& link) const;
    void startAdvance();
    void jump(qint32 page);

    FrameSetPages& pages_;
    AdvanceTimer& timer_;
    quint64 id_;
    engine::TAEHset* set_ = nullptr;
    qint32 mainPage_ = -2;
    quint32 pageGeneration_ = 0;
    bool changing_ = false;
    QList<qint32> history_;
    bool autoJump_ = true;
    bool activePreview_ = false;
    bool readOnly_ = false;
    bool temporaryView_ = false;
    engine::ObjectId followOn_ = -1;
    std::vector<LinkRequest> pending_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace render::frames
