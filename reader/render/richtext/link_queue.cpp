/*
 * Holds link requests until a zero-delay timer fires, then asks isCurrent_ about each one just
 * before handing it to follow_.
 */
#include "reader/render/richtext/box_host.h"

#include <QCoreApplication>
#include <QTimer>

#include <memory>

namespace render {

FollowLinkQueue::FollowLinkQueue(IsCurrent isCurrent, Follow follow)
    : isCurrent_(std::move(isCurrent)), follow_(std::move(follow)), alive_(std::make_shared<bool>(true)) {}

FollowLinkQueue::~FollowLinkQueue() {
    *alive_ = false;
}

void FollowLinkQueue::Post(const FollowLinkRequest& request) {
    pending_.push_back(request);
    // Only the first waiting request starts a timer, since one Dispatch takes them all.
    if (pending_.size() == 1 && QCoreApplication::instance()) {
        std::weak_ptr<bool> alive = alive_;
        QTimer::singleShot(0, QCoreApplication::instance(), [this, alive] {
            // The application can outlive the queue, so the timer checks the flag before touching
            // this.
            if (const auto flag = alive.lock(); flag && *flag) {
                Dispatch();
            }
        });
    }
}

void FollowLinkQueue::Dispatch() {
    std::vector<FollowLinkRequest> requests;
    // The swap lets follow_ call Post without changing the vector being walked.
    requests.swap(pending_);
    for (const FollowLinkRequest& request : requests) {
        if (isCurrent_(request)) {
            follow_(request);
        }
    }
}

}  // namespace render
