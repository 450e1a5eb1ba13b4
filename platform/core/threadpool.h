#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace platform {

/// A pool of worker threads: the one way work leaves the GUI thread. Every pool of the program is
/// a WorkerPool and ends by one rule: when the application object goes, each pool drops the jobs
/// that wait and waits for those that run, so no work outlives it (nor the caches it may touch:
/// make them before the pool); a job started after that is dropped. A job that throws ends
/// itself, never its worker: a job reports its own failures.
class WorkerPool {
public:
    enum class Threads {
        Expire, ///< an idle thread ends after a while and is made again when needed
        Keep,   ///< threads are kept: what a job frees stays in that thread's heap for the next
    };

    explicit WorkerPool(int maxThreads, Threads threads = Threads::Expire);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Runs job on a worker; among the jobs waiting, a higher priority starts first.
    void start(std::function<void()> job, int priority = 0);
    /// Drops the jobs that have not started; those running finish.
    void clear();
    /// Waits until no job waits or runs.
    void waitForDone();
    /// Runs job(0) to job(count - 1) side by side on the pool's workers and the calling thread,
    /// and returns once every one has run, each exactly once. The calling thread runs those no
    /// worker has begun, so the call ends even when the pool is busy or closing; a job must not
    /// wait for another.
    void runAll(std::size_t count, const std::function<void(std::size_t)>& job);
    int maxThreads() const;
    /// True once the pool is closing: a job that runs many small ones in turn stops between them.
    bool closing() const;

    /// The number of cores, asked of the system once (it costs a system call).
    static int cores();

    struct State; ///< the threads and whether the pool closes; defined where the pools close

private:
    std::unique_ptr<State> state_;
};

} // namespace platform
