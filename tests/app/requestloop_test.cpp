#include "app/requestloop.h"

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace {

using vistolo::RequestLoop;
using Kind = RequestLoop::Kind;

// Work that records its name and how many works were on the stack when it ran, and may, like an
// event handled during its yield, request more.
class Recorder {
public:
    std::function<void()> work(std::string name, std::function<void()> inside = {}) {
        return [this, name, inside] {
            ++depth_;
            log += name + "(" + std::to_string(depth_) + ") ";
            if (inside)
                inside();
            --depth_;
        };
    }

    std::string log;

private:
    int depth_ = 0;
};

TEST(RequestLoop, WorkThatArrivesWhileWorkRunsRunsAfterItInOrderFromTheSameFrame) {
    RequestLoop loop;
    Recorder r;
    bool overtakenInside = false;
    loop.request(Kind::Overtaking, r.work("a", [&] {
        loop.request(Kind::Overtaking,
                     r.work("b", [&] { loop.request(Kind::InTurn, r.work("d")); }));
        loop.request(Kind::InTurn, r.work("c"));
        overtakenInside = loop.overtaken();
        EXPECT_TRUE(loop.busy());
        EXPECT_EQ(loop.waiting(), 2);
    }));
    EXPECT_TRUE(overtakenInside) << "b waits";
    EXPECT_EQ(r.log, "a(1) b(1) c(1) d(1) ");
    EXPECT_FALSE(loop.busy());
    EXPECT_FALSE(loop.overtaken());
    EXPECT_EQ(loop.waiting(), 0);
}

TEST(RequestLoop, OnlyOvertakingWorkMakesTheRunningWorkGiveWay) {
    RequestLoop loop;
    std::vector<bool> seen;
    loop.request(Kind::Overtaking, [&] {
        loop.request(Kind::InTurn, [] {});
        seen.push_back(loop.overtaken());
        loop.request(Kind::Overtaking, [&] { seen.push_back(loop.overtaken()); });
        seen.push_back(loop.overtaken());
    });
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false})) << "none waits once it runs";
}

// A thousand requests, each made from inside the one before (as a held key makes them), never
// put more than one work on the stack.
TEST(RequestLoop, RequestsMadeFromInsideEachOtherNeverNest) {
    RequestLoop loop;
    int depth = 0;
    int deepest = 0;
    int ran = 0;
    std::function<void()> next = [&] {
        ++depth;
        deepest = std::max(deepest, depth);
        if (++ran < 1000)
            loop.request(Kind::Overtaking, next);
        --depth;
    };
    loop.request(Kind::Overtaking, next);
    EXPECT_EQ(ran, 1000);
    EXPECT_EQ(deepest, 1);
}

// yield() lets events run, then runs the InTurn work at the head of the queue, up to the first
// Overtaking work; inside InTurn work it only lets events run.
TEST(RequestLoop, YieldRunsTheInTurnWorkAtTheHeadOnly) {
    RequestLoop loop;
    Recorder r;
    bool timerRan = false;
    loop.request(Kind::Overtaking, r.work("fill", [&] {
        QTimer::singleShot(0, [&] {
            timerRan = true;
            loop.request(Kind::InTurn, r.work("e1", [&] {
                loop.request(Kind::InTurn, r.work("e3"));
                loop.yield(); // inside InTurn work: e3 waits
                r.log += "| ";
            }));
            loop.request(Kind::InTurn, r.work("e2"));
            loop.request(Kind::Overtaking, r.work("click"));
            loop.request(Kind::InTurn, r.work("e4"));
        });
        loop.yield();
        r.log += "/ ";
    }));
    EXPECT_TRUE(timerRan);
    EXPECT_EQ(r.log, "fill(1) e1(2) | e2(2) / click(1) e4(1) e3(1) ");
}

TEST(RequestLoop, YieldOutsideAnyWorkOnlyLetsEventsRun) {
    RequestLoop loop;
    bool timerRan = false;
    QTimer::singleShot(0, [&] { timerRan = true; });
    loop.yield();
    EXPECT_TRUE(timerRan);
    EXPECT_FALSE(loop.busy());
}

} // namespace
