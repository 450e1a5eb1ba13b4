#pragma once

#include <cstddef>
#include <functional>
#include <memory>

// The one way work leaves the GUI thread. Every job goes to a lane by its kind, each lane with
// worker threads of its own, and waits there in the order of what the user waits for.
//
// Lanes: the reads of the file system, which wait on the disk or the network rather than on the
// processor, run many at a time (Counts::read); the decodes run one a core (Counts::decode). A
// lane's threads are started as its jobs need them; the read lane's end after a while idle, the
// decode lane's are kept (what a decode frees stays in its thread's heap for the next one).
//
// Priorities, within a lane: the viewer's part shown first, then the parts ahead of it (the
// viewer covers the sheet while it is open), then what is in sight (the sheet's thumbnails on the
// screen), then the prefetches (a folder read ahead, thumbnails out of sight). Jobs of one
// priority start in the order they were posted. A job that runs is never stopped for one that
// comes later; so that the part shown never waits for one to end, a lane may keep threads beyond
// its count for the part shown alone (Counts::shownReserve).
//
// Ending: shutdown() is the one rule. Jobs waiting are dropped and no job starts after it; the
// decodes that run are told to stop (decodecancel::requested() turns true on their threads) and
// are waited for a short while (ClosingGraceMs); the reads that run are not waited for at all,
// since a read stuck in the kernel (a share gone away) may never come back. A job the shutdown did
// not wait for is abandoned: it must hold what it shares by shared_ptr, and the process must end
// without destroying what such a job may still touch. endBackgroundWork() does that for the
// program: after the event loop has returned, it shuts the program's scheduler down and, when a job
// was abandoned, flushes the output and ends the process at once (std::_Exit) instead of running
// the static destructors under the abandoned job. The program's scheduler is also shut down when
// the application object goes, so no job outlives the caches it may touch.
//
// A job that throws ends itself, never its worker: a job reports its own failures.
namespace platform {

enum class Lane {
    Read,   ///< blocking calls to the file system, many in flight
    Decode, ///< decodes and the pieces they share out, one thread a core
};

/// What the user waits for, most wanted first.
enum class Priority {
    Shown,    ///< the viewer's part shown
    Ahead,    ///< the viewer's parts ahead of the one shown
    InSight,  ///< what the screen shows now (the sheet's thumbnails in sight)
    Prefetch, ///< work for later: a folder read ahead, thumbnails out of sight
};

class Scheduler {
public:
    /// How many threads each lane runs at most.
    struct Counts {
        int read = 1;
        int decode = 1;
        /// Decode threads beyond decode that run only jobs of Priority::Shown, so that the
        /// viewer's part shown starts at once even while every other thread runs a decode of
        /// the sheet's (and the pieces it shares out run there too).
        int shownReserve = 0;
    };
    /// The one place where the program's thread counts are set: as many reads in flight as a
    /// share's round trips reward (ReadBatch::InFlight), one decode a core, and one more for the
    /// viewer's part shown.
    static Counts programCounts();
    /// How many reads run at the same time at most: on a share where every call costs
    /// milliseconds, a load then costs about as many round trips as its longest chain of reads.
    static constexpr int ReadsInFlight = 64;
    /// How long shutdown() waits for the decodes that run to see that they must stop.
    static constexpr int ClosingGraceMs = 50;

    explicit Scheduler(Counts counts);
    /// Shuts down (shutdown()).
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    /// The program's scheduler, made at its first use and never destroyed (an abandoned job may
    /// still reach it); shut down when the application object goes or by endBackgroundWork().
    static Scheduler& program();

    /// Runs job on lane's threads in its turn. owner names whose job it is, for drop(), waiting()
    /// and waitFor() (null: nobody's). Once the scheduler is shutting down the job is dropped and
    /// post returns false.
    bool post(Lane lane, Priority priority, std::function<void()> job, const void* owner = nullptr);
    /// Drops owner's jobs that have not started; those running finish.
    void drop(const void* owner);
    /// How many of owner's jobs wait.
    int waiting(const void* owner) const;
    /// How many jobs wait in lane, whoever posted them.
    int waiting(Lane lane) const;
    /// Returns once none of owner's jobs waits or runs. Never from one of owner's jobs.
    void waitFor(const void* owner);

    /// Runs job(0) to job(count - 1) side by side on lane's threads and the calling thread, and
    /// returns once every one has run, each exactly once, at the priority of the job that calls
    /// (InSight from a thread that is no worker). The calling thread runs those no worker has
    /// begun, so the call ends even when every worker is busy (a decode that shares out its work
    /// from inside a decode) or the scheduler is shutting down; a job must not wait for another.
    /// What a job throws is dropped; the others still run.
    void runAll(Lane lane, std::size_t count, const std::function<void(std::size_t)>& job);

    /// The most threads lane runs for jobs of any priority (without the reserve for the part
    /// shown).
    int threads(Lane lane) const;
    /// The threads lane runs now, idle or not.
    int started(Lane lane) const;
    /// True once shutdown() has begun: a job that runs many small ones in turn stops between them.
    bool closing() const;

    /// Drops the jobs waiting, stops the decodes running and waits for them for decodeGraceMs at
    /// most (negative: until they have ended), never for a read. Returns whether every job has
    /// ended (false: some were abandoned). Later calls find nothing waiting and wait again for the
    /// decodes still running.
    bool shutdown(int decodeGraceMs = ClosingGraceMs);

    struct State; ///< the lanes; shared with the workers, which may outlive the scheduler

private:
    std::shared_ptr<State> state_;
};

/// The number of cores, asked of the system once (it costs a system call).
int cores();

/// Ends the program's background work once its event loop has returned, and returns exitCode;
/// when a job had to be abandoned (a read stuck in the kernel), flushes the standard streams and
/// ends the process with exitCode at once, without the static destructors it could still reach.
int endBackgroundWork(int exitCode);

} // namespace platform
