#pragma once

#include <deque>
#include <functional>

namespace vistolo {

/// Runs the requests of a kind one at a time, so that re-entry through a yield never nests.
///
/// A long procedure lets events run (a fill of the sheet after every thumbnail, a load of a big
/// folder of folders between its slices, a show of the viewer). A handler that ran a whole new
/// procedure inside such a yield would keep the older one on the stack until the newer ended: a
/// held arrow key in the tree nested thousands of fills and overflowed the stack. Instead an
/// event handler hands its work to request(): with nothing of the loop running, the work runs at
/// once and the loop then runs, in order of arrival, every request recorded meanwhile, from this
/// same frame. While work runs, request() records the new work and returns at once.
///
/// Two kinds of request:
/// - Overtaking: the user wants its outcome instead of the running one's (a click on another
///   folder). The running procedure asks overtaken() after each of its yields and, when it holds,
///   gives way: it ends without showing more. Work that finds itself overtaken when it starts does
///   what every request must (the tree's loads) and skips what only the newest shows (the fill).
/// - InTurn: work that adds to the running procedure's outcome without replacing it (an expansion
///   of the tree, which only adds nodes). It waits its turn, never makes a procedure give way, and
///   may run at a yield of a procedure that calls yield() instead of platform::yield() (the fill),
///   so it is not kept waiting until a long procedure ends.
///
/// Every recorded work runs through platform::dispatch, as the event it stands for would have. The
/// stack holds at most the bottom request and, inside a yield(), one InTurn request, however fast
/// the input comes. GUI thread only.
class RequestLoop {
public:
    enum class Kind { Overtaking, InTurn };

    /// Runs the work now when no work of this loop runs, else records it and returns at once.
    void request(Kind kind, std::function<void()> work);

    /// Whether an Overtaking request waits: the running procedure should give way.
    bool overtaken() const { return overtakingWaiting_ > 0; }
    /// Whether work of this loop runs (anywhere on the stack).
    bool busy() const { return running_; }
    /// The number of requests recorded and not yet run.
    int waiting() const { return static_cast<int>(queue_.size()); }

    /// A yield of a running procedure that InTurn work may run beside: lets events run once, then
    /// runs the InTurn requests at the head of the queue, in order, up to the first Overtaking
    /// one. Inside InTurn work (and with nothing of the loop running) it only lets events run.
    void yield();

private:
    struct Request {
        Kind kind;
        std::function<void()> work;
    };
    void run(const Request& r);
    Request takeHead();

    std::deque<Request> queue_;
    bool running_ = false;
    bool inTurnRunning_ = false;
    int overtakingWaiting_ = 0;
};

/// The requests that change the folder tree or the folder shown: the tree's clicks (Overtaking)
/// and expansions (InTurn). The fill of the sheet yields through it.
RequestLoop& folderRequests();

} // namespace vistolo
