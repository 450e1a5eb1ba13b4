// The scheduler's lanes and priorities: jobs start in the order of what the user waits for, one
// lane's jobs never wait for another's threads, a job's owner can drop what it asked, and the
// shutdown drops what waits, stops the decodes that run and waits for no read.
#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using platform::Lane;
using platform::Priority;
using platform::Scheduler;

namespace {

// A door jobs wait at until it is opened, and a count of those that reached it.
class Gate {
public:
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        const std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    void waitForArrivals(int n) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return arrived_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
    int arrived_ = 0;
};

// The order jobs ran in, by name.
class Log {
public:
    void add(std::string name) {
        const std::lock_guard lock(mutex_);
        names_.push_back(std::move(name));
    }
    std::vector<std::string> names() {
        const std::lock_guard lock(mutex_);
        return names_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> names_;
};

// Waits for what must happen at once for a minute at most, so that a fault fails the test
// instead of hanging it.
constexpr auto Bound = std::chrono::seconds(60);

class LaneCase : public ::testing::TestWithParam<Lane> {};

TEST_P(LaneCase, WithinALaneTheMostWantedStartFirstEachPriorityInTurn) {
    Scheduler scheduler({.read = 1, .decode = 1});
    const Lane lane = GetParam();
    Gate gate;
    Log log;
    const int owner = 0;
    // The lane's one thread is held while the others are posted, the least wanted first.
    scheduler.post(
        lane, Priority::Prefetch, [&] { gate.pass(); }, &owner);
    gate.waitForArrivals(1);
    const std::vector<std::pair<Priority, std::string>> posted = {
        {Priority::Prefetch, "prefetch 1"}, {Priority::Ahead, "ahead 1"},
        {Priority::Shown, "shown"},         {Priority::Prefetch, "prefetch 2"},
        {Priority::InSight, "in sight"},    {Priority::Ahead, "ahead 2"},
    };
    for (const auto& [priority, name] : posted)
        scheduler.post(
            lane, priority, [&log, name] { log.add(name); }, &owner);
    EXPECT_EQ(scheduler.waiting(lane), 6);
    EXPECT_EQ(scheduler.waiting(&owner), 6);
    gate.open();
    scheduler.waitFor(&owner);
    // The viewer's parts first: while it is open it covers the sheet.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"shown", "ahead 1", "ahead 2", "in sight",
                                                     "prefetch 1", "prefetch 2"}));
}

class HeldBy : public ::testing::TestWithParam<Priority> {};

// Every thread of the decode lane runs a job of another priority (the sheet's decodes, a part
// ahead): the part shown starts at once on the thread kept for it, which takes no other job.
TEST_P(HeldBy, ThePartShownStartsAtOnceOnTheThreadKeptForIt) {
    Scheduler scheduler({.read = 1, .decode = 1, .shownReserve = 1});
    Gate gate;
    const int owner = 0;
    scheduler.post(
        Lane::Decode, GetParam(), [&] { gate.pass(); }, &owner);
    gate.waitForArrivals(1);
    std::atomic<bool> otherRan{false};
    scheduler.post(
        Lane::Decode, GetParam(), [&] { otherRan = true; }, &owner);
    std::promise<void> shownRan;
    const int shownOwner = 0;
    scheduler.post(
        Lane::Decode, Priority::Shown, [&] { shownRan.set_value(); }, &shownOwner);
    EXPECT_EQ(shownRan.get_future().wait_for(Bound), std::future_status::ready);
    scheduler.waitFor(&shownOwner);
    EXPECT_EQ(scheduler.started(Lane::Decode), 2);
    EXPECT_EQ(scheduler.threads(Lane::Decode), 1) << "the kept thread is not counted";
    // The kept thread is idle now, yet the other job waits for the lane's own thread.
    EXPECT_EQ(scheduler.waiting(Lane::Decode), 1);
    EXPECT_FALSE(otherRan.load());
    gate.open();
    scheduler.waitFor(&owner);
    EXPECT_TRUE(otherRan.load());
}

INSTANTIATE_TEST_SUITE_P(Priorities, HeldBy,
                         ::testing::Values(Priority::Ahead, Priority::InSight, Priority::Prefetch),
                         [](const auto& p) {
                             switch (p.param) {
                             case Priority::Ahead:
                                 return std::string("Ahead");
                             case Priority::InSight:
                                 return std::string("InSight");
                             default:
                                 return std::string("Prefetch");
                             }
                         });

TEST_P(LaneCase, ALaneWhoseThreadsAreAllHeldDoesNotHoldTheOther) {
    Scheduler scheduler({.read = 2, .decode = 2});
    const Lane held = GetParam();
    const Lane other = held == Lane::Read ? Lane::Decode : Lane::Read;
    Gate gate;
    const int owner = 0;
    for (int i = 0; i < 3; ++i)
        scheduler.post(
            held, Priority::InSight, [&] { gate.pass(); }, &owner);
    gate.waitForArrivals(2);
    EXPECT_EQ(scheduler.started(held), 2) << "no more threads than the lane's count";
    EXPECT_EQ(scheduler.waiting(held), 1);
    std::promise<void> ran;
    scheduler.post(other, Priority::Prefetch, [&] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(Bound), std::future_status::ready);
    gate.open();
    // The gate is the test's: every job that passes it ends before it goes. The scheduler's end
    // would not wait for the read lane's jobs, which may still be inside the gate.
    scheduler.waitFor(&owner);
}

INSTANTIATE_TEST_SUITE_P(Lanes, LaneCase, ::testing::Values(Lane::Read, Lane::Decode),
                         [](const auto& lane) {
                             return std::string(lane.param == Lane::Read ? "Read" : "Decode");
                         });

TEST(Scheduler, AnOwnerDropsItsWaitingJobsAndNoOneElses) {
    Scheduler scheduler({.read = 1, .decode = 1});
    Gate gate;
    std::atomic<int> mine{0};
    std::atomic<int> theirs{0};
    const int me = 0;
    const int them = 0;
    scheduler.post(
        Lane::Decode, Priority::InSight, [&] { gate.pass(); }, &them);
    gate.waitForArrivals(1);
    for (int i = 0; i < 4; ++i) {
        scheduler.post(
            Lane::Decode, Priority::Ahead, [&] { ++mine; }, &me);
        scheduler.post(
            Lane::Decode, Priority::Ahead, [&] { ++theirs; }, &them);
    }
    scheduler.drop(&me);
    EXPECT_EQ(scheduler.waiting(&me), 0);
    EXPECT_EQ(scheduler.waiting(&them), 4);
    gate.open();
    scheduler.waitFor(&them);
    EXPECT_EQ(mine.load(), 0);
    EXPECT_EQ(theirs.load(), 4);
}

TEST(Scheduler, AJobThatThrowsEndsItselfAndNotItsThread) {
    Scheduler scheduler({.read = 1, .decode = 1});
    std::atomic<int> ran{0};
    const int owner = 0;
    for (int i = 0; i < 5; ++i) {
        scheduler.post(
            Lane::Decode, Priority::InSight, [] { throw 42; }, &owner);
        scheduler.post(
            Lane::Decode, Priority::InSight, [&] { ++ran; }, &owner);
    }
    scheduler.waitFor(&owner);
    EXPECT_EQ(ran.load(), 5);
    EXPECT_EQ(scheduler.started(Lane::Decode), 1);
}

TEST(SchedulerShutdown, DropsTheJobsWaitingAndRefusesNewOnes) {
    Scheduler scheduler({.read = 1, .decode = 1});
    Gate gate;
    std::atomic<int> ran{0};
    const int owner = 0;
    // Both lanes' threads are held (a job that never looks at the closing flag), so that what is
    // posted next waits.
    for (const Lane lane : {Lane::Read, Lane::Decode})
        scheduler.post(
            lane, Priority::InSight, [&] { gate.pass(); }, &owner);
    gate.waitForArrivals(2);
    for (const Lane lane : {Lane::Read, Lane::Decode})
        for (int i = 0; i < 3; ++i)
            scheduler.post(
                lane, Priority::Prefetch, [&] { ++ran; }, &owner);
    ASSERT_EQ(scheduler.waiting(&owner), 6);
    EXPECT_FALSE(scheduler.shutdown(0)) << "the held jobs still run";
    EXPECT_TRUE(scheduler.closing());
    EXPECT_EQ(scheduler.waiting(&owner), 0);
    EXPECT_FALSE(scheduler.post(
        Lane::Decode, Priority::InSight, [&] { ++ran; }, &owner));
    gate.open();
    scheduler.waitFor(&owner);
    EXPECT_EQ(ran.load(), 0) << "no job that waited ran, nor any job posted after";
    EXPECT_TRUE(scheduler.shutdown()) << "nothing runs any more";
}

TEST(SchedulerShutdown, TellsTheDecodesThatRunToStopAndWaitsForThem) {
    Scheduler scheduler({.read = 1, .decode = 3});
    std::atomic<int> started{0};
    std::atomic<int> stopped{0};
    std::atomic<bool> ownFlag{false};
    for (int i = 0; i < 3; ++i)
        scheduler.post(Lane::Decode, Priority::Shown, [&] {
            // The job's own flag, never set, does not hide the closing.
            const platform::decodecancel::Scope scope(ownFlag);
            ++started;
            while (!platform::decodecancel::requested())
                std::this_thread::yield();
            ++stopped;
        });
    while (started.load() < 3)
        std::this_thread::yield();
    EXPECT_FALSE(platform::decodecancel::requested()) << "only the scheduler's own threads stop";
    EXPECT_TRUE(scheduler.shutdown(-1));
    EXPECT_EQ(stopped.load(), 3);
}

} // namespace
