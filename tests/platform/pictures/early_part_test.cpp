// A part decoded before any control shows it (the picture a viewer opens on, decoded while the
// windows are made): the first control whose part lies within it takes its pixels, at once when
// the decode has ended and without a decode of its own when it still runs; any other part, size
// or picture, and a file changed since, are decoded as ever.
#include "fixtures.h"

#include "platform/core/scheduler.h"
#include "platform/pictures/naturalview.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

using namespace platform;

namespace {

// A picture whose every pixel has its own colour, so that a part cut from the wrong place shows.
QImage numbered(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb(x * 4, y * 4, (x + y) % 256));
    return image;
}

const QSize Natural(64, 48);
// The part begun early: the middle of the picture as large as a screen would be.
const QRect Early(8, 6, 48, 36);
// The part a window smaller than that screen shows of it.
const QRect Shown(10, 9, 40, 30);

class EarlyPart : public ::testing::Test {
protected:
    void SetUp() override {
        path = QFile::encodeName(
            temp.write(QStringLiteral("p.bmp"), picture_fixtures::qtWritten(source, "bmp")));
        picture = loadPictureForViewer(path);
        ASSERT_NE(picture, nullptr);
        ASSERT_EQ(picture->naturalPixels(), Natural);
    }
    void TearDown() override {
        NaturalViews::dropEarly();
        settle();
    }
    // Every decode ended and its result handed to the GUI thread.
    static void settle() {
        waitForNaturalViews();
        QCoreApplication::processEvents();
    }
    // Shows the part until it is ready; its pixels.
    QImage shownOnceReady(NaturalViews& views, const NaturalPart& part) {
        for (int i = 0; i < 100; ++i) {
            const NaturalViews::State state = views.show(part);
            if (state.ready)
                return state.image;
            settle();
        }
        ADD_FAILURE() << "the part never became ready";
        return {};
    }

    testing_support::TempFolder temp;
    const QImage source = numbered(Natural);
    QByteArray path;
    PictureRef picture;
};

// A part within the early one, of a colour picture or a grey one (whose pixels are a byte each:
// a part not starting on a 32-bit boundary of its rows is copied, any other shares them).
struct WithinCase {
    const char* name;
    bool grey;
    QRect shown;
    friend void PrintTo(const WithinCase& c, std::ostream* os) { *os << c.name; }
};

class EarlyPartWithin : public EarlyPart, public ::testing::WithParamInterface<WithinCase> {};

TEST_P(EarlyPartWithin, IsReadyAtOnceWithItsPixels) {
    if (GetParam().grey) {
        // A grey JPEG decodes to a byte a pixel.
        const QByteArray grey = QFile::encodeName(
            temp.write(QStringLiteral("g.jpg"),
                       picture_fixtures::qtWritten(
                           source.convertToFormat(QImage::Format_Grayscale8), "jpeg", 90)));
        picture = loadPictureForViewer(grey);
        ASSERT_NE(picture, nullptr);
    }
    const QRect shown = GetParam().shown;
    // What a decode of the part alone gives.
    const QImage expected = picture->regionAt(Natural, shown);
    ASSERT_EQ(expected.depth(), GetParam().grey ? 8 : 32);
    NaturalViews::decodeEarly({picture, Natural, Early});
    ASSERT_TRUE(NaturalViews::begunEarly().has_value());
    // Ended on its worker; what it posts to this thread has not run yet (a paint may come first).
    waitForNaturalViews();
    NaturalViews views(nullptr);
    // Ready at the first asking: a decode of its own could not be.
    const NaturalViews::State state = views.show({picture, Natural, shown});
    ASSERT_TRUE(state.ready);
    EXPECT_EQ(state.image, expected);
    EXPECT_FALSE(NaturalViews::begunEarly().has_value()) << "taken by the control";
}

INSTANTIATE_TEST_SUITE_P(Table, EarlyPartWithin,
                         ::testing::Values(WithinCase{"Colour", false, Shown},
                                           WithinCase{"GreyCopied", true, Shown},
                                           WithinCase{"GreyShared", true, Shown.translated(2, 0)}),
                         [](const ::testing::TestParamInfo<WithinCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(EarlyPart, AControlAskingWhileTheEarlyDecodeWaitsWaitsForItInsteadOfDecodingAgain) {
    // Every decode thread held, the one kept for the part shown too, so that the early decode
    // waits for its turn.
    Scheduler& scheduler = Scheduler::program();
    const int threads = scheduler.threads(Lane::Decode) + Scheduler::programCounts().shownReserve;
    // Shared with the jobs, which may still be waking when the test ends.
    struct Hold {
        std::mutex mutex;
        std::condition_variable cv;
        bool release = false;
        std::atomic<int> holding{0};
    };
    const auto hold = std::make_shared<Hold>();
    for (int i = 0; i < threads; ++i)
        scheduler.post(Lane::Decode, Priority::Shown, [hold] {
            ++hold->holding;
            std::unique_lock lock(hold->mutex);
            hold->cv.wait(lock, [&] { return hold->release; });
        });
    while (hold->holding.load() < threads)
        std::this_thread::yield();

    NaturalViews::decodeEarly({picture, Natural, Early});
    EXPECT_EQ(scheduler.waiting(Lane::Decode), 1);
    int readyCalls = 0;
    NaturalViews views([&] { ++readyCalls; });
    EXPECT_FALSE(views.show({picture, Natural, Shown}).ready);
    EXPECT_EQ(scheduler.waiting(Lane::Decode), 1) << "no decode of the control's own";

    {
        const std::lock_guard lock(hold->mutex);
        hold->release = true;
    }
    hold->cv.notify_all();
    settle();
    EXPECT_EQ(readyCalls, 1);
    const NaturalViews::State state = views.show({picture, Natural, Shown});
    ASSERT_TRUE(state.ready);
    EXPECT_EQ(state.image.convertToFormat(QImage::Format_RGB32),
              source.copy(Shown).convertToFormat(QImage::Format_RGB32));
}

// What a control asks for that the early part does not give.
enum class Asked { Beyond, OtherSize, OtherPicture, FileChanged };

struct OtherCase {
    const char* name;
    Asked asked;
    bool earlyLetGo; // the early part is given up (its own picture asked for otherwise)
    friend void PrintTo(const OtherCase& c, std::ostream* os) { *os << c.name; }
};

class EarlyPartNotTaken : public EarlyPart, public ::testing::WithParamInterface<OtherCase> {};

TEST_P(EarlyPartNotTaken, IsDecodedAsEver) {
    NaturalViews::decodeEarly({picture, Natural, Early});
    settle();
    PictureRef shownPicture = picture;
    QImage expected = source;
    NaturalPart part{picture, Natural, Shown};
    switch (GetParam().asked) {
    case Asked::Beyond:
        part.region = Early.adjusted(-1, 0, 0, 0);
        break;
    case Asked::OtherSize:
        // Twice the size, as on a screen of two device pixels to one: its own pixels.
        part.size = Natural * 2;
        break;
    case Asked::OtherPicture: {
        expected = numbered(Natural).mirrored(true, false);
        const QByteArray other = QFile::encodeName(
            temp.write(QStringLiteral("q.bmp"), picture_fixtures::qtWritten(expected, "bmp")));
        shownPicture = loadPictureForViewer(other);
        part.picture = shownPicture;
        break;
    }
    case Asked::FileChanged:
        // Another picture in the file since the early decode: the part shows it.
        expected = source.mirrored(false, true);
        temp.write(QStringLiteral("p.bmp"), picture_fixtures::qtWritten(expected, "bmp") + "  ");
        break;
    }
    NaturalViews views(nullptr);
    EXPECT_FALSE(views.show(part).ready) << "a decode of its own";
    const QImage shown = shownOnceReady(views, part);
    ASSERT_EQ(shown.size(), part.region.size());
    if (GetParam().asked != Asked::OtherSize) {
        EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
                  expected.copy(part.region).convertToFormat(QImage::Format_RGB32));
    }
    EXPECT_EQ(NaturalViews::begunEarly().has_value(), !GetParam().earlyLetGo);
}

INSTANTIATE_TEST_SUITE_P(Table, EarlyPartNotTaken,
                         ::testing::Values(OtherCase{"Beyond", Asked::Beyond, true},
                                           OtherCase{"OtherSize", Asked::OtherSize, true},
                                           OtherCase{"OtherPicture", Asked::OtherPicture, false},
                                           OtherCase{"FileChanged", Asked::FileChanged, true}),
                         [](const ::testing::TestParamInfo<OtherCase>& row) {
                             return std::string(row.param.name);
                         });

TEST_F(EarlyPart, APartLetGoIsNeitherKeptNorTaken) {
    NaturalViews::decodeEarly({picture, Natural, Early});
    NaturalViews::dropEarly();
    EXPECT_FALSE(NaturalViews::begunEarly().has_value());
    settle();
    NaturalViews views(nullptr);
    EXPECT_FALSE(views.show({picture, Natural, Shown}).ready) << "a decode of its own";
    const QImage shown = shownOnceReady(views, {picture, Natural, Shown});
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32),
              source.copy(Shown).convertToFormat(QImage::Format_RGB32));
}

} // namespace
