// Running a batch of jobs side by side on a lane's threads and the calling thread: each runs
// once, the batch ends even when every worker is busy, also from inside one of the lane's own jobs,
// or a job throws, and a decode that shares its work out so hands its cancelling on.
#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

using platform::Lane;
using platform::Priority;
using platform::Scheduler;

namespace {

TEST(SchedulerRunAll, EachJobRunsOnceWhateverThrows) {
    Scheduler pool({.read = 1, .decode = 4});
    std::vector<std::atomic<int>> runs(200);
    pool.runAll(Lane::Decode, runs.size(), [&](std::size_t i) {
        ++runs[i];
        if (i % 7 == 0)
            throw std::runtime_error("a job's own failure");
    });
    for (std::size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(runs[i].load(), 1) << i;
    pool.runAll(Lane::Decode, 0, [](std::size_t) { FAIL() << "no job to run"; });
}

TEST(SchedulerRunAll, WithEveryWorkerBusyTheCallerRunsThemAll) {
    Scheduler pool({.read = 1, .decode = 1});
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    // The pool's one worker waits until the batch has ended.
    pool.post(
        Lane::Decode, Priority::InSight,
        [&] {
            std::unique_lock lock(mutex);
            released.wait(lock, [&] { return release; });
        },
        &mutex);
    std::atomic<int> runs{0};
    pool.runAll(Lane::Decode, 50, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 50);
    {
        const std::lock_guard lock(mutex);
        release = true;
    }
    released.notify_all();
    pool.waitFor(&mutex);
}

TEST(SchedulerRunAll, FromInsideTheLanesOnlyWorkerTheCallerRunsThemAll) {
    Scheduler pool({.read = 1, .decode = 1});
    std::atomic<int> runs{0};
    pool.post(
        Lane::Decode, Priority::Shown,
        [&] { pool.runAll(Lane::Decode, 50, [&](std::size_t) { ++runs; }); }, &runs);
    pool.waitFor(&runs);
    EXPECT_EQ(runs.load(), 50);
}

TEST(SchedulerRunAll, AfterTheShutdownTheCallerRunsThemAll) {
    Scheduler pool({.read = 1, .decode = 4});
    ASSERT_TRUE(pool.shutdown());
    std::atomic<int> runs{0};
    pool.runAll(Lane::Decode, 20, [&](std::size_t) { ++runs; });
    EXPECT_EQ(runs.load(), 20);
}

TEST(SchedulerRunAll, ADecodeHandsItsCancellingOnToTheJobsItSharesOut) {
    namespace cancel = platform::decodecancel;
    Scheduler pool({.read = 1, .decode = 4});
    std::atomic<bool> cancelled{false};
    const cancel::Scope scope(cancelled);
    const std::atomic<bool>* flag = cancel::flag();
    ASSERT_EQ(flag, &cancelled);
    for (const bool set : {false, true}) {
        cancelled = set;
        std::atomic<int> seen{0};
        pool.runAll(Lane::Decode, 32, [&](std::size_t) {
            const cancel::Scope handed(flag);
            if (cancel::requested())
                ++seen;
        });
        EXPECT_EQ(seen.load(), set ? 32 : 0);
    }
    // No flag handed on: nothing there is cancelled.
    const cancel::Scope none(nullptr);
    EXPECT_FALSE(cancel::requested());
}

} // namespace
