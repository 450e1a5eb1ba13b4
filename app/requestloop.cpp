#include "app/requestloop.h"

#include "platform/controls/dispatch.h"
#include "platform/controls/runtime.h"

#include <utility>

namespace vistolo {

void RequestLoop::request(Kind kind, std::function<void()> work) {
    if (running_) {
        queue_.push_back({kind, std::move(work)});
        if (kind == Kind::Overtaking)
            ++overtakingWaiting_;
        return;
    }
    // This frame is the bottom of the loop: it runs the work and then, one after the other,
    // whatever arrived meanwhile. dispatch() lets no failure out (it ends the program instead),
    // so the flag is always put back.
    running_ = true;
    run({kind, std::move(work)});
    while (!queue_.empty())
        run(takeHead());
    running_ = false;
}

void RequestLoop::run(const Request& r) {
    const bool outer = inTurnRunning_;
    inTurnRunning_ = r.kind == Kind::InTurn;
    platform::dispatch(r.work);
    inTurnRunning_ = outer;
}

RequestLoop::Request RequestLoop::takeHead() {
    Request head = std::move(queue_.front());
    queue_.pop_front();
    if (head.kind == Kind::Overtaking)
        --overtakingWaiting_;
    return head;
}

void RequestLoop::yield() {
    platform::yield();
    // InTurn work never runs inside other InTurn work: one of them on the stack at a time.
    if (!running_ || inTurnRunning_)
        return;
    while (!queue_.empty() && queue_.front().kind == Kind::InTurn)
        run(takeHead());
}

RequestLoop& folderRequests() {
    static RequestLoop loop;
    return loop;
}

} // namespace vistolo
