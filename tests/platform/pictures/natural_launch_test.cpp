// The parts asked for before any decode of the viewer's has ended (its opening): the part about to
// be drawn and the next one start at once, those further ahead wait for the first decodes.
#include "platform/core/scheduler.h"
#include "platform/pictures/naturalview.h"

#include <QCoreApplication>
#include <QImage>
#include <QSemaphore>
#include <QTest>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Holds every thread of the program's decode lane, the one kept for the part shown included, so
// that whatever is posted meanwhile waits and can be counted.
class AllThreadsHeld {
public:
    AllThreadsHeld() {
        Scheduler& s = Scheduler::program();
        for (int i = 0; i < count_; ++i)
            s.post(Lane::Decode, i < count_ - 1 ? Priority::InSight : Priority::Shown, [this] {
                started_.release();
                release_.acquire();
                finished_.release();
            });
        started_.acquire(count_);
    }
    // Until every job has let go of the semaphores.
    ~AllThreadsHeld() {
        release_.release(count_);
        finished_.acquire(count_);
    }
    AllThreadsHeld(const AllThreadsHeld&) = delete;
    AllThreadsHeld& operator=(const AllThreadsHeld&) = delete;

private:
    const int count_ =
        Scheduler::program().threads(Lane::Decode) + Scheduler::programCounts().shownReserve;
    QSemaphore started_;
    QSemaphore release_;
    QSemaphore finished_;
};

TEST(NaturalLaunch, ThePartDrawnStartsAtOnceTheNextBesideItOnceItIsLongTheOthersAfterIt) {
    std::vector<PictureRef> pictures;
    std::vector<NaturalPart> parts;
    for (int i = 0; i < 4; ++i) {
        pictures.push_back(pictureFromImage(QImage(64, 48, QImage::Format_RGB32)));
        parts.push_back({pictures.back(), QSize(64, 48), QRect(0, 0, 64, 48)});
    }
    NaturalViews views(nullptr);
    {
        const AllThreadsHeld held;
        const int before = Scheduler::program().waiting(Lane::Decode);
        const auto posted = [&] { return Scheduler::program().waiting(Lane::Decode) - before; };
        views.ahead(parts);
        EXPECT_EQ(posted(), 1) << "the part drawn alone";
        // The first decode cannot end while every thread is held: it has become a long one, and
        // the next part is started beside it, one part and no more.
        EXPECT_TRUE(QTest::qWaitFor([&] { return posted() >= 2; }, 60000));
        EXPECT_EQ(posted(), 2) << "the part drawn and the next one";
    }
    waitForNaturalViews();
    QCoreApplication::processEvents();
    EXPECT_EQ(views.held(), 4);
}

} // namespace
