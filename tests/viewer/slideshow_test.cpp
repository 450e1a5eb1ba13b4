#include "app/requestloop.h"
#include "viewer/interval_dialog.h"
#include "viewer/slideshow.h"
#include "viewer_fixture.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>
#include <vector>

namespace {

using vistolo::FotoCorrente;
using vistolo::InRipetizione;
using vistolo::Interrompi;
using vistolo::ZOOM;

// Keeps the picture index of every title the viewer shows during a show, with the time since
// the show began, and runs an action after each (with the number of titles seen so far), in the
// events that follow the display, as the user would act.
class Titles final : public QObject {
public:
    struct Seen {
        std::int32_t index;
        qint64 ms;
    };
    std::vector<Seen> seen;
    std::function<void(std::size_t)> onTitle;
    QElapsedTimer clock;

    /// Closes the viewer with Esc once n titles have been seen.
    void escapeAfter(std::size_t n) {
        onTitle = [n](std::size_t count) {
            if (count == n)
                QTest::keyClick(ZOOM().widget(), Qt::Key_Escape);
        };
    }

    Titles() {
        clock.start();
        ZOOM().widget()->installEventFilter(this);
    }
    std::vector<std::int32_t> indices() const {
        std::vector<std::int32_t> v;
        for (const Seen& s : seen)
            v.push_back(s.index);
        return v;
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        // The design's caption, which a viewer opened again shows until its first picture,
        // names no picture.
        if (e->type() == QEvent::WindowTitleChange && ZOOM().caption() != QStringLiteral(" Zoom")) {
            seen.push_back({FotoCorrente, clock.elapsed()});
            if (onTitle)
                QTimer::singleShot(0, [this, n = seen.size()] { onTitle(n); });
        }
        return false;
    }
};

class Slideshow : public viewer_tests::ViewerFixture {
protected:
    /// Closes the viewer with Esc, as the user does.
    static void escape() { QTest::keyClick(ZOOM().widget(), Qt::Key_Escape); }
    /// Starts the show from thumbnail k, as the popup menu's item does; returns when it ends.
    void startOn(std::int32_t k) {
        FotoCorrente = k;
        foto->Ripetizione.click();
    }
    void expectIdle() const {
        EXPECT_EQ(InRipetizione, platform::False);
        EXPECT_EQ(Interrompi, platform::False);
        EXPECT_FALSE(vistolo::slideshowRunning());
    }
};

TEST_F(Slideshow, FromTheLastPictureItGoesBackToTheFirst) {
    showFolder(QStringLiteral("cinque"), 5);
    foto->Intervallo = 20;
    open(2);
    Titles titles;
    titles.escapeAfter(3);
    startOn(5);
    EXPECT_EQ(titles.indices(), (std::vector<std::int32_t>{5, 1, 2}));
    EXPECT_FALSE(ZOOM().isLoaded());
    expectIdle();
}

TEST_F(Slideshow, TheViewerOpenedByTheShowShowsTheStartTwiceBeforeTheSecond) {
    showFolder(QStringLiteral("tre"), 3);
    foto->Intervallo = 150;
    Titles titles;
    titles.escapeAfter(2);
    startOn(2);
    ASSERT_EQ(titles.indices(), (std::vector<std::int32_t>{2, 3}));
    // The second picture comes two intervals after the start: the first pass shows the start
    // again after its wait.
    EXPECT_GE(titles.seen[1].ms - titles.seen[0].ms, 2 * 150 - 5);
    expectIdle();
}

TEST_F(Slideshow, ASinglePictureRepeatsUntilTheViewerCloses) {
    showFolder(QStringLiteral("una"), 1);
    foto->Intervallo = 10;
    QElapsedTimer clock;
    clock.start();
    // Five intervals on, the show still runs on picture 1; then the close button ends it.
    QTimer::singleShot(80, [] {
        EXPECT_TRUE(vistolo::slideshowRunning());
        EXPECT_EQ(FotoCorrente, 1);
        ZOOM().widget()->close();
    });
    startOn(1);
    EXPECT_GE(clock.elapsed(), 80);
    EXPECT_EQ(FotoCorrente, 1);
    expectIdle();
}

// Every way of closing the viewer stops the show at once, leaves both flags at 0, and a new
// show can start straight away.
TEST_F(Slideshow, EscTheCloseButtonAndShiftLeftStopIt) {
    showFolder(QStringLiteral("quattro"), 4);
    foto->Intervallo = 2000;
    const std::vector<std::pair<const char*, std::function<void()>>> closes = {
        {"Esc", [] { escape(); }},
        {"close button", [] { ZOOM().widget()->close(); }},
        {"Shift and left click", [this] { clickViewer(Qt::LeftButton, Qt::ShiftModifier); }},
    };
    for (const auto& [name, close] : closes) {
        SCOPED_TRACE(name);
        QElapsedTimer clock;
        clock.start();
        QTimer::singleShot(50, close);
        startOn(1);
        EXPECT_LT(clock.elapsed(), 1500) << "the wait ended with the stop request";
        EXPECT_FALSE(ZOOM().isLoaded());
        expectIdle();
    }
}

// Clicks in the viewer during a show, in a folder of five: the picture on the screen when they
// come, the buttons, and the pictures the screen then shows one after another (0 is the index
// before the first: no picture, titled with the folder). A click steps from the picture on the
// screen and shows its picture at once; the show's next pass displays its own counter's picture
// (the same one again after a left click, which the title does not mark), then goes on from it.
struct ClickRow {
    const char* name;
    std::int32_t onScreen;
    std::vector<Qt::MouseButton> clicks;
    std::vector<std::int32_t> shown;
};

const ClickRow clickRows[] = {
    {"left", 2, {Qt::LeftButton}, {2, 3, 4}},
    {"right", 3, {Qt::RightButton}, {3, 2, 4, 5}},
    {"two lefts", 2, {Qt::LeftButton, Qt::LeftButton}, {2, 3, 4, 3, 4}},
    {"left on the first", 1, {Qt::LeftButton}, {1, 2, 3}},
    {"right on the first", 1, {Qt::RightButton}, {1, 0, 2, 3}},
    {"left on the last", 5, {Qt::LeftButton}, {5, 1, 2}},
    {"right on the last", 5, {Qt::RightButton}, {5, 4, 1, 2}},
};

TEST_F(Slideshow, AClickInTheViewerStepsFromThePictureOnTheScreenAndTheShowFollowsItsCounter) {
    showFolder(QStringLiteral("cinque"), 5);
    foto->Intervallo = 80;
    for (const ClickRow& row : clickRows) {
        SCOPED_TRACE(row.name);
        // The show opens the viewer on the picture before the one the clicks come on, and shows
        // that one next.
        const std::int32_t start = row.onScreen == 1 ? 5 : row.onScreen - 1;
        Titles titles;
        const std::size_t titlesBefore = 2; // the start, then the picture clicked on
        titles.onTitle = [&](std::size_t n) {
            if (n == titlesBefore)
                // The clicks come in the events after the yield that painted the picture: in
                // the wait for the show's next one.
                QTimer::singleShot(0, [&] {
                    EXPECT_EQ(FotoCorrente, row.onScreen);
                    for (const Qt::MouseButton button : row.clicks)
                        clickViewer(button);
                });
            if (n == titlesBefore + row.shown.size() - 1)
                escape();
        };
        startOn(start);
        std::vector<std::int32_t> expected{start};
        expected.insert(expected.end(), row.shown.begin(), row.shown.end());
        EXPECT_EQ(titles.indices(), expected);
        expectIdle();
    }
}

TEST_F(Slideshow, WithoutAWaitTheShowStillAnswers) {
    showFolder(QStringLiteral("tre"), 3);
    foto->Intervallo = 0;
    Titles titles;
    bool answered = false;
    // A timer's event is handled while the show runs flat out; it then closes the viewer.
    QTimer::singleShot(30, [&] {
        answered = vistolo::slideshowRunning();
        escape();
    });
    startOn(1);
    EXPECT_TRUE(answered);
    EXPECT_GT(titles.seen.size(), 3u) << "the show went round the folder";
    for (const Titles::Seen& t : titles.seen)
        EXPECT_TRUE(t.index >= 1 && t.index <= 3) << t.index;
    expectIdle();
}

// During a long wait both windows paint and answer: the main window repaints, a click on a
// thumbnail is handled, and the viewer's closing ends the wait at once.
TEST_F(Slideshow, TheWindowsPaintAndAnswerDuringTheWait) {
    showFolder(QStringLiteral("due"), 2);
    foto->Intervallo = 5000;
    open(1);
    struct Paints final : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    foto->widget()->installEventFilter(&paints);
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(100, [&] {
        paints.count = 0;
        foto->widget()->update();
    });
    std::int32_t afterClick = 0;
    QTimer::singleShot(300, [&] {
        clickThumbnail(2); // the viewer comes forward and FotoCorrente follows the click
        afterClick = FotoCorrente;
        escape();
    });
    startOn(1);
    EXPECT_GT(paints.count, 0) << "FOTO painted during the wait";
    EXPECT_EQ(afterClick, 2) << "the thumbnail's click was handled during the wait";
    EXPECT_LT(clock.elapsed(), 4000) << "the stop ended the wait";
    expectIdle();
}

TEST_F(Slideshow, ASecondStartLetsTheRunningShowGoOnFromTheNewPicture) {
    showFolder(QStringLiteral("cinque"), 5);
    foto->Intervallo = 40;
    open(1);
    Titles titles;
    bool returnedAtOnce = false;
    titles.onTitle = [&](std::size_t n) {
        if (n == 1) {
            // Picture 4's menu, its "Ripetizione": no second loop, the running one goes on.
            FotoCorrente = 4;
            foto->Ripetizione.click();
            returnedAtOnce = vistolo::slideshowRunning();
        }
        if (n == 3)
            escape();
    };
    startOn(2);
    EXPECT_TRUE(returnedAtOnce);
    EXPECT_EQ(titles.indices(), (std::vector<std::int32_t>{2, 4, 5}));
    expectIdle();
}

TEST_F(Slideshow, ANewFolderOnTheSheetStopsTheShow) {
    showFolder(QStringLiteral("tre"), 3);
    drive.write(QStringLiteral("altra/x.bmp"), testing_support::bmpBytes(Qt::red));
    foto->Intervallo = 30;
    Titles titles;
    titles.onTitle = [this](std::size_t n) {
        if (n == 2)
            fill(QStringLiteral("altra"));
    };
    startOn(1);
    EXPECT_EQ(titles.indices(), (std::vector<std::int32_t>{1, 2})) << "nothing after the fill";
    EXPECT_TRUE(ZOOM().isLoaded()) << "the viewer stays";
    expectIdle();
    // A new show starts at once in the new folder.
    titles.seen.clear();
    titles.escapeAfter(1);
    startOn(1);
    EXPECT_EQ(titles.indices(), (std::vector<std::int32_t>{1}));
    expectIdle();
}

// A folder click waits its turn while a show runs: the show gives way to it at once, and the
// click then fills the sheet.
TEST_F(Slideshow, AFolderClickDuringAShowEndsItAndThenRuns) {
    showFolder(QStringLiteral("tre"), 3);
    drive.write(QStringLiteral("altra/x.bmp"), testing_support::bmpBytes(Qt::red));
    foto->Intervallo = 2000;
    bool ranAfterTheShow = false;
    QTimer::singleShot(50, [&] {
        vistolo::folderRequests().request(vistolo::RequestLoop::Kind::Overtaking, [&] {
            ranAfterTheShow = !vistolo::slideshowRunning();
            fill(QStringLiteral("altra"));
        });
    });
    QElapsedTimer clock;
    clock.start();
    startOn(1);
    EXPECT_LT(clock.elapsed(), 1500) << "the show gave way inside its wait";
    EXPECT_TRUE(ranAfterTheShow);
    EXPECT_EQ(foto->File1.listCount(), 1) << "the click's folder is shown";
    expectIdle();
}

// A show chosen while a folder fills starts when the fill has ended, over the whole folder; the
// fill is not held up beneath it.
TEST_F(Slideshow, AShowChosenDuringAFillStartsWhenTheFillEnds) {
    for (int k = 1; k <= 12; ++k)
        drive.write(QStringLiteral("dodici/p%1.bmp").arg(k, 2, 10, QLatin1Char('0')),
                    testing_support::bmpBytes(colour(k)));
    foto->Intervallo = 10;
    std::int32_t thumbnailsAtTheStart = -1;
    bool chosen = false;
    std::unique_ptr<Titles> titles;
    // The first thumbnail shown: its right click's "Ripetizione", inside the fill's yield.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (chosen || !foto->Foto1.exists(1))
            return;
        chosen = true;
        titles = std::make_unique<Titles>();
        titles->onTitle = [&](std::size_t n) {
            if (n == 1) {
                thumbnailsAtTheStart = 0;
                while (foto->Foto1.exists(thumbnailsAtTheStart + 1))
                    ++thumbnailsAtTheStart;
            }
            if (n == 2)
                escape();
        };
        // A show held up under the fill would never come to picture 2: it is ended anyway.
        QTimer::singleShot(3000, [] {
            if (vistolo::slideshowRunning())
                escape();
        });
        startOn(1);
    });
    poll.start(0);
    // The fill as a folder click makes it.
    vistolo::folderRequests().request(vistolo::RequestLoop::Kind::Overtaking,
                                      [&] { fill(QStringLiteral("dodici")); });
    poll.stop();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(thumbnailsAtTheStart, 12) << "the show started before the fill had ended";
    expectIdle();
}

TEST_F(Slideshow, ClosingTheMainWindowDuringAShowEndsTheProgramWithCode0) {
    showFolder(QStringLiteral("due"), 2);
    foto->Intervallo = 30;
    EXPECT_EXIT(
        {
            // The program ends without cleaning up: the fixture's files go first (the
            // thumbnails are made; the viewer then shows nothing, which is all the same here).
            QDir(drive.path()).removeRecursively();
            QTimer::singleShot(50, [this] { foto->widget()->close(); });
            startOn(1);
            std::_Exit(42); // the show returned: the program did not end
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
