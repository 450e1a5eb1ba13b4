#pragma once

#include "platform/core/scheduler.h"

#include <functional>
#include <memory>

namespace platform {

/// Reads of the file system that do not depend on one another, run together on the scheduler's
/// read lane with many in flight: on a share where every call costs milliseconds, a load then costs
/// about as many round trips as its longest chain of reads, not as all its reads together. The
/// calling (GUI) thread waits for all of them. A read must not touch widgets; what it throws is
/// kept and thrown again by wait().
class ReadBatch {
public:
    /// How many reads of one batch run at the same time at most.
    static constexpr int InFlight = Scheduler::ReadsInFlight;

    /// The batch's reads run at priority among the others of the read lane.
    explicit ReadBatch(Priority priority);
    /// Drops the reads not started and waits for those running.
    ~ReadBatch();
    ReadBatch(const ReadBatch&) = delete;
    ReadBatch& operator=(const ReadBatch&) = delete;

    /// Adds a read; from any thread, also from inside a read of this batch (a listing that adds
    /// the reads of what it found).
    void add(std::function<void()> read);
    /// Returns when every read added, and every read they added, is done. With letEventsRun the
    /// thread lets events run meanwhile (handlers may be re-entered, as in a yield); without, it
    /// blocks. Throws the first failure a read threw.
    void wait(bool letEventsRun);

    struct State;

private:
    std::shared_ptr<State> state_;
};

/// Starts one read on the read lane and returns at once: a read ahead of the step that needs it,
/// which holds what it shares with its reader by shared_ptr (the program may end without waiting
/// for it). What it throws is dropped.
void startRead(Priority priority, std::function<void()> read);

} // namespace platform
