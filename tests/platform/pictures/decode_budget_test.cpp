// The decode budget: what concurrent reservations hold together stays within it, a reservation
// bigger than all of it runs alone, and none waits for ever.
#include "platform/pictures/decodebudget.h"

#include <QThread>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Threads reserving in turn: small ones (a third of the budget), and big ones (twice it).
// Each notes what is held while it holds its reservation. Which of them overlap is the
// scheduler's affair; what is checked holds however they do. That small ones do run side by side
// is held by a latch: three thirds, each kept until all three are held.
TEST(DecodeBudget, ConcurrentReservationsStayWithinItAndBigOnesRunAlone) {
    constexpr qint64 budget = decodebudget::BudgetBytes;
    std::atomic<qint64> held{0};
    std::atomic<qint64> mostHeld{0};
    std::atomic<int> inside{0};
    std::atomic<int> bigBesideOthers{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                const bool big = t == 0 && i % 4 == 0;
                const qint64 bytes = big ? 2 * budget : budget / 3;
                const decodebudget::Reservation r(bytes);
                const int others = inside.fetch_add(1);
                if (big && others > 0)
                    ++bigBesideOthers;
                const qint64 now = held.fetch_add(bytes) + bytes;
                qint64 seen = mostHeld.load();
                while (!big && now > seen && !mostHeld.compare_exchange_weak(seen, now)) {
                }
                QThread::yieldCurrentThread();
                held.fetch_sub(bytes);
                if (big && inside.load() > 1)
                    ++bigBesideOthers;
                inside.fetch_sub(1);
            }
            ++done;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(done.load(), 8);
    EXPECT_EQ(bigBesideOthers.load(), 0);
    EXPECT_LE(mostHeld.load(), budget);
    EXPECT_EQ(decodebudget::bytesHeld(), 0);

    // A budget that let only one reservation run at a time would never let the latch open.
    std::latch allHolding(3);
    std::latch checked(1);
    std::vector<std::thread> side;
    for (int t = 0; t < 3; ++t)
        side.emplace_back([&] {
            const decodebudget::Reservation r(budget / 3);
            allHolding.count_down();
            checked.wait();
        });
    allHolding.wait();
    EXPECT_EQ(decodebudget::bytesHeld(), 3 * (budget / 3));
    checked.count_down();
    for (std::thread& t : side)
        t.join();
    EXPECT_EQ(decodebudget::bytesHeld(), 0);
}

} // namespace
