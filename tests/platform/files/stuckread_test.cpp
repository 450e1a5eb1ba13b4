// A read stuck in the kernel (a share gone away) never holds up the end: the scheduler's shutdown
// does not wait for it, and the program ends without it, after what it wrote is out.
#include "platform/core/fscalls.h"
#include "platform/core/readbatch.h"
#include "platform/core/scheduler.h"
#include "platform/files/folderlisting.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <iostream>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

// Where a stuck call stays: a door never opened, never destroyed (its callers never leave).
struct Stuck {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
};
Stuck& stuck() {
    static auto* s = new Stuck;
    return *s;
}
std::atomic<bool> sticking{false};

// The watcher: while sticking, the next call to the file system stays in it for ever.
void stickForEver() {
    if (!sticking.exchange(false))
        return;
    Stuck& s = stuck();
    std::unique_lock lock(s.mutex);
    ++s.arrived;
    s.changed.notify_all();
    s.changed.wait(lock, [] { return false; });
}

// Starts a listing of folder on read, which sticks, and returns once it is stuck.
template <typename Start> void startStuckListing(const QByteArray& folder, Start start) {
    platform::fscalls::setWatcher(stickForEver);
    sticking = true;
    start([folder] { (void)platform::listFolder(folder); });
    Stuck& s = stuck();
    std::unique_lock lock(s.mutex);
    s.changed.wait(lock, [&] { return s.arrived > 0; });
}

// A minute stands for never: the shutdown takes no time of its own. Past it the test fails rather
// than hang.
constexpr int NeverSeconds = 60;

TEST(StuckRead, TheShutdownDoesNotWaitForAReadThatNeverComesBack) {
    testing_support::TempFolder folder;
    // Shared with the thread that shuts it down, which a fault would leave waiting.
    auto scheduler =
        std::make_shared<platform::Scheduler>(platform::Scheduler::Counts{.read = 4, .decode = 1});
    startStuckListing(folder.hostPath(), [&](auto read) {
        scheduler->post(platform::Lane::Read, platform::Priority::InSight, std::move(read));
    });
    auto ended = std::make_shared<std::promise<bool>>();
    std::future<bool> answer = ended->get_future();
    std::thread([scheduler, ended] { ended->set_value(scheduler->shutdown()); }).detach();
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(NeverSeconds)), std::future_status::ready);
    EXPECT_FALSE(answer.get()) << "the stuck read is abandoned, and said to be";
}

TEST(StuckReadDeathTest, TheProgramEndsAtOnceWithItsCodeAndItsOutputWritten) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing_support::TempFolder folder;
    EXPECT_EXIT(
        {
            // Ended by the alarm instead, the process fails the test rather than hang.
            ::alarm(NeverSeconds);
            startStuckListing(folder.hostPath(), [](auto read) {
                platform::startRead(platform::Priority::Prefetch, std::move(read));
            });
            std::clog << "written before the end";
            // Were the end to return, the code would be another.
            std::exit(platform::endBackgroundWork(3) + 100);
        },
        ::testing::ExitedWithCode(3), "written before the end");
}

} // namespace
