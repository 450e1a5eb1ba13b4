/*
 * Checks that pictures are decoded in the background no further than a fixed window ahead of what
 * the caller takes, and that cancelling drops those still waiting. Small BMPs are written to a
 * temporary folder standing in for drive C:, and counts are compared before and after pictures are
 * taken or cancelled. The last test posts jobs straight to the program's scheduler instead.
 */
#include "busy_workers.h"
#include "platform/core/error.h"
#include "sheet/thumbnaildecodes.h"
#include "support/error_of.h"
#include "support/pictures.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using vistolo::ThumbnailDecodes;

// A drive C: of n small BMPs, and their Windows paths.
class Decodes : public ::testing::Test {
protected:
    QStringList pictures(int n) {
        QStringList paths;
        for (int i = 0; i < n; ++i) {
            // Padding to four digits, 7 giving p0007.bmp, keeps name order equal to index order.
            const QString name = QStringLiteral("p%1.bmp").arg(i, 4, 10, QLatin1Char('0'));
            drive.write(name, testing_support::bmpBytes(QColor::fromHsv(i % 360, 200, 200)));
            paths << QStringLiteral("C:\\") + name;
        }
        return paths;
    }

    // Lets events and decodes run until done() or some time has passed.
    template <typename Done> static void waitFor(Done done, int ms = 5000) {
        // Running out of time is not reported, so callers check their condition again afterwards.
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    // Declared before the table, which is built from its path and is destroyed first.
    testing_support::TempFolder drive;
    testing_support::DriveTableOverride table{QStringLiteral("C=") + drive.path()};
};

TEST_F(Decodes, RunAtMostAWindowAheadOfWhatIsTaken) {
    const int window = ThumbnailDecodes::window();
    // Three windows' worth, so that decoding stops at the window and not at the end of the list.
    const QStringList paths = pictures(window * 3);
    ThumbnailDecodes decodes(paths, QSize(40, 40), 0);
    waitFor([&] { return decodes.decoded() == window; });
    EXPECT_EQ(decodes.decoded(), window);
    // Time for more does not decode more: nothing is held beyond the window.
    waitFor([] { return false; }, 300);
    EXPECT_EQ(decodes.decoded(), window);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(decodes.take(i), nullptr);
    waitFor([&] { return decodes.decoded() == window; });
    EXPECT_EQ(decodes.decoded(), window) << "each one taken lets one more begin";
    // Taken to the end, in order, every picture is there.
    for (int i = 5; i < paths.size(); ++i)
        ASSERT_NE(decodes.take(i), nullptr) << i;
}

TEST_F(Decodes, CancellingDropsWhatWaitsFromTheQueue) {
    const QStringList paths = pictures(ThumbnailDecodes::window() + 10);
    // The workers must be occupied before the decodes are made, or some would have left the queue
    // when it is counted.
    sheet_tests::BusyWorkers busy;
    ThumbnailDecodes decodes(paths, QSize(40, 40), 0);
    EXPECT_EQ(decodes.waiting(), ThumbnailDecodes::window());
    decodes.cancel();
    EXPECT_EQ(decodes.waiting(), 0);
    EXPECT_EQ(errorOf([&] { (void)decodes.take(0); }), platform::err::InvalidPicture)
        << "a wait for a dropped decode ends";
}

TEST_F(Decodes, AWorkerOutlivesAJobThatThrowsAnything) {
    platform::Scheduler& scheduler = platform::Scheduler::program();
    const int threads = scheduler.threads(platform::Lane::Decode);
    std::atomic<int> ran{0};
    // With 4 threads, 12 jobs throw: if each throw cost a thread, none would be left for the later
    // counting jobs.
    for (int i = 0; i < 3 * threads; ++i) {
        scheduler.post(platform::Lane::Decode, platform::Priority::Prefetch, [] { throw 42; });
        scheduler.post(platform::Lane::Decode, platform::Priority::Prefetch, [&ran] { ++ran; });
    }
    waitFor([&] { return ran.load() == 3 * threads; });
    EXPECT_EQ(ran.load(), 3 * threads);
}

} // namespace
