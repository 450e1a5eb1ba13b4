#include "platform/core/scheduler.h"

#include "platform/core/decodecancel.h"
#include "platform/core/supervisor.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace platform {

namespace {

// A read lane's thread that found nothing to do for this long ends; the next read starts another.
constexpr auto IdleExpiry = std::chrono::seconds(30);

constexpr std::size_t PriorityCount = std::size_t(Priority::Prefetch) + 1;

struct Job {
    std::function<void()> run;
    const void* owner = nullptr;
};

struct LaneState {
    std::array<std::deque<Job>, PriorityCount> queued; ///< by priority, each in posting order
    int most = 1;                                      ///< threads for jobs of any priority
    int reserve = 0;       ///< threads beyond most, for jobs of Priority::Shown alone
    bool keep = false;     ///< threads never expire
    int threads = 0;       ///< started and not ended
    int idle = 0;          ///< threads waiting for a job
    int running = 0;       ///< jobs running
    int runningOthers = 0; ///< jobs running of a priority other than Shown
    std::condition_variable wake;

    std::size_t waiting() const {
        std::size_t n = 0;
        for (const auto& q : queued)
            n += q.size();
        return n;
    }
    /// The jobs waiting that a thread may take now: those of the part shown always, the others
    /// while fewer than most of them run.
    std::size_t takeable() const {
        const std::size_t shown = queued[std::size_t(Priority::Shown)].size();
        return runningOthers < most ? waiting() : shown;
    }
};

// The priority of the job that runs on this thread; what a batch it shares out runs at.
thread_local Priority runningAt = Priority::InSight;

} // namespace

struct Scheduler::State {
    std::mutex mutex;
    std::condition_variable changed; ///< a job ended, or a thread did
    std::array<LaneState, 2> lanes;
    std::unordered_map<const void*, int> runningBy; ///< owners' jobs running
    std::atomic<bool> closing{false};

    LaneState& lane(Lane l) { return lanes[std::size_t(l)]; }
};

namespace {

using State = Scheduler::State;

// Takes the most wanted job of lane that may run now; false when none does.
bool take(LaneState& lane, Job& job, Priority& priority) {
    for (std::size_t p = 0; p < PriorityCount; ++p) {
        if (Priority(p) != Priority::Shown && lane.runningOthers >= lane.most)
            return false;
        if (!lane.queued[p].empty()) {
            job = std::move(lane.queued[p].front());
            lane.queued[p].pop_front();
            priority = Priority(p);
            return true;
        }
    }
    return false;
}

// One worker of a lane: runs its jobs until the scheduler closes, or, in a lane whose threads
// expire, until none came for a while. It holds the state, which outlives the scheduler.
void work(std::shared_ptr<State> state, Lane which) {
    const decodecancel::ClosingScope closing(state->closing);
    LaneState& lane = state->lane(which);
    std::unique_lock lock(state->mutex);
    for (;;) {
        Job job;
        Priority priority = Priority::InSight;
        if (state->closing.load() || !take(lane, job, priority)) {
            if (state->closing.load())
                break;
            ++lane.idle;
            const auto ready = [&] { return state->closing.load() || lane.takeable() > 0; };
            bool woken = true;
            if (lane.keep)
                lane.wake.wait(lock, ready);
            else
                woken = lane.wake.wait_for(lock, IdleExpiry, ready);
            --lane.idle;
            if (!woken)
                break;
            continue;
        }
        const bool other = priority != Priority::Shown;
        ++lane.running;
        lane.runningOthers += other ? 1 : 0;
        ++state->runningBy[job.owner];
        lock.unlock();
        runningAt = priority;
        try {
            job.run();
        } catch (...) {
            // The job reports its own failures; nothing may end the worker.
        }
        // What the job held goes before the lock is taken again: its destructors may post.
        const void* owner = job.owner;
        job = Job{};
        lock.lock();
        --lane.running;
        lane.runningOthers -= other ? 1 : 0;
        if (--state->runningBy[owner] == 0)
            state->runningBy.erase(owner);
        // A job held back while the others' threads were all busy may run now.
        if (other && lane.takeable() > 0)
            lane.wake.notify_one();
        state->changed.notify_all();
    }
    --lane.threads;
    state->changed.notify_all();
}

// Starts one more thread for lane when the jobs that may run outnumber the idle threads, beyond
// the lane's count only while a part shown waits; under the lock. An idle thread that was woken
// may not have taken its job yet, so the jobs waiting of every priority count against the idle.
void startThreadIfNeeded(const std::shared_ptr<State>& state, Lane which) {
    LaneState& lane = state->lane(which);
    const bool shown = !lane.queued[std::size_t(Priority::Shown)].empty();
    const bool wanted = lane.threads < lane.most
                            ? lane.takeable() > std::size_t(lane.idle)
                            : lane.threads < lane.most + lane.reserve && shown &&
                                  lane.waiting() > std::size_t(lane.idle);
    if (!wanted)
        return;
    ++lane.threads;
    try {
        std::thread(work, state, which).detach();
    } catch (const std::system_error&) {
        // No thread to be had now: the job waits for one of those running.
        --lane.threads;
    }
}

// The program's scheduler shuts down when the application object goes (the routine is added once
// there is one), and at the latest when the process ends, before the statics made before it go.
// Either way the decodes running are waited for until they have stopped: what they touch is about
// to be destroyed. The reads running are not: a read that is stuck never comes back.
void closeAtEnd() {
    Scheduler::program().shutdown(-1);
}

void shutdownWithApplication() {
    static std::once_flag added;
    if (QCoreApplication::instance())
        std::call_once(added, [] { qAddPostRoutine(closeAtEnd); });
}

} // namespace

Scheduler::Counts Scheduler::programCounts() {
    return Counts{ReadsInFlight, cores(), 1};
}

Scheduler::Scheduler(Counts counts)
    : state_(std::make_shared<State>()) {
    state_->lane(Lane::Read).most = std::max(1, counts.read);
    state_->lane(Lane::Decode).most = std::max(1, counts.decode);
    state_->lane(Lane::Decode).keep = true;
    state_->lane(Lane::Decode).reserve = std::max(0, counts.shownReserve);
}

Scheduler::~Scheduler() {
    shutdown();
}

Scheduler& Scheduler::program() {
    static auto* scheduler = [] {
        auto* made = new Scheduler(programCounts());
        std::atexit(closeAtEnd);
        return made;
    }();
    shutdownWithApplication();
    return *scheduler;
}

bool Scheduler::post(Lane lane, Priority priority, std::function<void()> job, const void* owner) {
    std::unique_lock lock(state_->mutex);
    if (state_->closing.load()) {
        lock.unlock();
        job = nullptr; // what it holds goes outside the lock
        return false;
    }
    LaneState& l = state_->lane(lane);
    l.queued[std::size_t(priority)].push_back(Job{std::move(job), owner});
    startThreadIfNeeded(state_, lane);
    l.wake.notify_one();
    return true;
}

void Scheduler::drop(const void* owner) {
    std::vector<Job> dropped; // destroyed after the lock is let go
    const std::lock_guard lock(state_->mutex);
    for (LaneState& lane : state_->lanes)
        for (auto& q : lane.queued)
            for (auto it = q.begin(); it != q.end();) {
                if (it->owner == owner) {
                    dropped.push_back(std::move(*it));
                    it = q.erase(it);
                } else {
                    ++it;
                }
            }
    state_->changed.notify_all();
}

int Scheduler::waiting(const void* owner) const {
    const std::lock_guard lock(state_->mutex);
    int n = 0;
    for (const LaneState& lane : state_->lanes)
        for (const auto& q : lane.queued)
            n += int(std::count_if(q.begin(), q.end(),
                                   [owner](const Job& j) { return j.owner == owner; }));
    return n;
}

int Scheduler::waiting(Lane lane) const {
    const std::lock_guard lock(state_->mutex);
    return int(state_->lane(lane).waiting());
}

void Scheduler::waitFor(const void* owner) {
    std::unique_lock lock(state_->mutex);
    const auto waits = [&] {
        for (const LaneState& lane : state_->lanes)
            for (const auto& q : lane.queued)
                if (std::any_of(q.begin(), q.end(),
                                [owner](const Job& j) { return j.owner == owner; }))
                    return true;
        return false;
    };
    state_->changed.wait(lock, [&] { return !state_->runningBy.contains(owner) && !waits(); });
}

void Scheduler::runAll(Lane lane, std::size_t count, const std::function<void(std::size_t)>& job) {
    // Each job is claimed before it runs: by a worker, or by this thread, which goes through
    // them all. A worker that begins after this thread has claimed the rest finds nothing left
    // and touches nothing but the claims, which it shares.
    struct Claims {
        explicit Claims(std::size_t n)
            : claimed(n) {}
        std::vector<std::atomic<bool>> claimed;
        std::mutex mutex;
        std::condition_variable done;
        std::size_t finished = 0;
        const std::function<void(std::size_t)>* job = nullptr;
    };
    auto claims = std::make_shared<Claims>(count);
    claims->job = &job;
    const auto run = [](Claims& c, std::size_t i) {
        if (c.claimed[i].exchange(true))
            return;
        try {
            (*c.job)(i);
        } catch (...) {
            // A job reports its own failures; the others still run.
        }
        const std::lock_guard lock(c.mutex);
        ++c.finished;
        c.done.notify_all();
    };
    const Priority priority = runningAt;
    for (std::size_t i = 1; i < count; ++i)
        post(lane, priority, [claims, i, run] { run(*claims, i); });
    for (std::size_t i = 0; i < count; ++i)
        run(*claims, i);
    std::unique_lock lock(claims->mutex);
    claims->done.wait(lock, [&] { return claims->finished == count; });
}

int Scheduler::threads(Lane lane) const {
    const std::lock_guard lock(state_->mutex);
    return state_->lane(lane).most;
}

int Scheduler::started(Lane lane) const {
    const std::lock_guard lock(state_->mutex);
    return state_->lane(lane).threads;
}

bool Scheduler::closing() const {
    return state_->closing.load();
}

bool Scheduler::shutdown(int decodeGraceMs) {
    std::vector<Job> dropped; // destroyed after the lock is let go
    std::unique_lock lock(state_->mutex);
    state_->closing.store(true);
    for (LaneState& lane : state_->lanes) {
        for (auto& q : lane.queued) {
            for (Job& j : q)
                dropped.push_back(std::move(j));
            q.clear();
        }
        lane.wake.notify_all();
    }
    state_->changed.notify_all();
    // The decodes see the closing flag between their steps; a read is never waited for.
    LaneState& decodes = state_->lane(Lane::Decode);
    const auto ended = [&] { return decodes.running == 0; };
    if (decodeGraceMs < 0)
        state_->changed.wait(lock, ended);
    else
        state_->changed.wait_for(lock, std::chrono::milliseconds(decodeGraceMs), ended);
    const bool all = decodes.running == 0 && state_->lane(Lane::Read).running == 0;
    lock.unlock();
    dropped.clear();
    return all;
}

int cores() {
    static const int count = std::max(1, QThread::idealThreadCount());
    return count;
}

int endBackgroundWork(int exitCode) {
    if (Scheduler::program().shutdown())
        return exitCode;
    // A job still runs, maybe stuck in the kernel: nothing it may reach is destroyed under it.
    std::cout.flush();
    std::cerr.flush();
    endProcessNow(exitCode);
}

} // namespace platform
