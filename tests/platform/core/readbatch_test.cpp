#include "platform/core/error.h"
#include "platform/core/readbatch.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using platform::ReadBatch;

// Reads that wait for one another can only end when many run at the same time: the batch has
// several in flight, and a wait ends once the reads that reads added are done too.
TEST(ReadBatchTest, ManyReadsInFlightAndTheReadsTheyAddAreWaitedFor) {
    for (const bool letEventsRun : {false, true}) {
        ReadBatch batch(platform::Priority::InSight);
        constexpr int Together = 8;
        std::atomic<int> arrived{0};
        std::atomic<int> added{0};
        std::atomic<int> sawAll{0};
        for (int i = 0; i < Together; ++i) {
            batch.add([&] {
                ++arrived;
                // Each waits until all have started: one at a time would never get here.
                const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
                while (arrived.load() < Together && std::chrono::steady_clock::now() < until)
                    std::this_thread::yield();
                sawAll += arrived.load() == Together ? 1 : 0;
                batch.add([&] {
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    ++added;
                });
            });
        }
        batch.wait(letEventsRun);
        EXPECT_EQ(sawAll.load(), Together)
            << "not all in flight together; events ran: " << letEventsRun;
        EXPECT_EQ(added.load(), Together) << "the wait ended before the added reads";
    }
}

TEST(ReadBatchTest, AFailureIsThrownByTheWaitAndTheOtherReadsStillRun) {
    ReadBatch batch(platform::Priority::InSight);
    std::atomic<int> done{0};
    batch.add([] { throw platform::Error(platform::err::PathNotFound); });
    for (int i = 0; i < 4; ++i)
        batch.add([&] { ++done; });
    try {
        batch.wait(false);
        ADD_FAILURE() << "no failure thrown";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), platform::err::PathNotFound);
    }
    EXPECT_EQ(done.load(), 4);
}

// Waiting with events running lets a timer of the waiting thread run meanwhile.
TEST(ReadBatchTest, AWaitThatLetsEventsRunRunsThem) {
    ReadBatch batch(platform::Priority::InSight);
    std::atomic<bool> release{false};
    bool ticked = false;
    QTimer::singleShot(0, [&] {
        ticked = true;
        release = true;
    });
    batch.add([&] {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!release.load() && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    batch.wait(true);
    EXPECT_TRUE(ticked);
}

} // namespace
