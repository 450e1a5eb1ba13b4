// The raster picture after loading: which sizes come from where, what happens when its file goes
// away or changes, the bounded cache behind it, prefetching and use from many threads.
#include "fixtures.h"

#include "platform/pictures/decodecache.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <QFile>
#include <QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace platform;
using namespace picture_fixtures;

namespace {

// A 200 x 100 picture: left half red, right half blue.
QImage halves() {
    QImage image(200, 100, QImage::Format_RGB32);
    image.fill(qRgb(0, 0, 255));
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x)
            image.setPixel(x, y, qRgb(255, 0, 0));
    return image;
}

class RasterPictureTest : public ::testing::Test {
protected:
    void SetUp() override { DecodeCache::instance().clear(); }
    void TearDown() override {
        DecodeCache::instance().setBudget(DecodeCache::DefaultBudget);
        DecodeCache::instance().clear();
    }
    QByteArray write(const QString& name, const QByteArray& bytes) {
        return QFile::encodeName(temp.write(name, bytes));
    }
    testing_support::TempFolder temp;
};

void expectHalves(const QImage& image, QSize size) {
    ASSERT_EQ(image.size(), size);
    const int y = size.height() / 2;
    EXPECT_EQ(image.pixel(1, y), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(size.width() - 2, y), qRgb(0, 0, 255));
}

TEST_F(RasterPictureTest, EverySizeComesOut) {
    const PictureRef picture =
        loadPictureFromHost(write(QStringLiteral("h.bmp"), qtWritten(halves(), "bmp")));
    ASSERT_TRUE(picture);
    // The default box is 94 x 94; the display image keeps the proportions.
    const QSize display = fitWithin(QSize(200, 100), DefaultDisplayBox);
    EXPECT_EQ(display, QSize(94, 47));
    for (const QSize size :
         {display, QSize(50, 25), QSize(120, 100), QSize(200, 100), QSize(400, 300), QSize(6, 4)}) {
        SCOPED_TRACE(size.width());
        expectHalves(picture->imageAt(size), size);
    }
    EXPECT_TRUE(picture->imageAt(QSize()).isNull());
    EXPECT_TRUE(picture->imageAt(QSize(0, 10)).isNull());
    // A size beyond the pixel limit is refused, not attempted.
    EXPECT_TRUE(picture->imageAt(QSize(50000, 50000)).isNull());
}

// The display image stays with the picture; other sizes need the file, which must still be the
// file that was loaded.
TEST_F(RasterPictureTest, FileRemovedOrChanged) {
    const QList<std::pair<const char*, QByteArray>> changes = {
        {"removed", QByteArray()},
        {"garbage", QByteArray(5000, '\x17')},
        {"another picture", qtWritten(halves().mirrored(true, false), "bmp")},
    };
    for (const auto& [name, bytes] : changes) {
        SCOPED_TRACE(name);
        const QString file = temp.write(QStringLiteral("c.bmp"), qtWritten(halves(), "bmp"));
        const PictureRef picture = loadPictureFromHost(QFile::encodeName(file));
        ASSERT_TRUE(picture);
        const QImage full = picture->imageAt(QSize(200, 100)); // decoded and cached
        ASSERT_FALSE(full.isNull());
        // Another size than the file's; and a newer time, so a same-sized change shows too.
        ASSERT_TRUE(QFile::remove(file));
        if (!bytes.isEmpty()) {
            temp.write(QStringLiteral("c.bmp"), bytes);
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.setFileTime(QDateTime::currentDateTime().addSecs(10),
                          QFileDevice::FileModificationTime);
        }
        expectHalves(picture->imageAt(QSize(94, 47)), QSize(94, 47));
        EXPECT_TRUE(picture->imageAt(QSize(60, 30)).isNull());
        // What was decoded before the change is still there while the cache holds it.
        EXPECT_EQ(picture->imageAt(QSize(200, 100)).cacheKey(), full.cacheKey());
        DecodeCache::instance().clear();
        EXPECT_TRUE(picture->imageAt(QSize(200, 100)).isNull());
        QFile::remove(file);
    }
}

// prepare() makes a small size the display image, which then needs the file no more.
TEST_F(RasterPictureTest, PrepareMakesANewDisplayImage) {
    const QString file = temp.write(QStringLiteral("p.bmp"), qtWritten(halves(), "bmp"));
    const PictureRef picture = loadPictureFromHost(QFile::encodeName(file));
    ASSERT_TRUE(picture);
    picture->prepare(QSize(64, 32));
    EXPECT_EQ(DecodeCache::instance().bytesHeld(), 0);
    ASSERT_TRUE(QFile::remove(file));
    expectHalves(picture->imageAt(QSize(64, 32)), QSize(64, 32));
}

// The full decodes of a folder of photos do not all stay: the cache keeps within its budget,
// and a picture whose decode left it is decoded again when asked.
TEST_F(RasterPictureTest, FullDecodesStayWithinTheBudget) {
    const QImage big = halves().scaled(400, 200); // 320 000 bytes decoded
    DecodeCache::instance().setBudget(1'000'000);
    QList<PictureRef> pictures;
    for (int i = 0; i < 6; ++i)
        pictures << loadPictureFromHost(
            write(QStringLiteral("f%1.bmp").arg(i), qtWritten(big, "bmp")));
    for (const PictureRef& p : pictures) {
        expectHalves(p->imageAt(QSize(400, 200)), QSize(400, 200));
        EXPECT_LE(DecodeCache::instance().bytesHeld(), 1'000'000);
    }
    EXPECT_GT(DecodeCache::instance().bytesHeld(), 600'000);
    expectHalves(pictures.first()->imageAt(QSize(400, 200)), QSize(400, 200));
}

// A prefetched full decode is ready: it is served even once the file is gone.
TEST_F(RasterPictureTest, PrefetchDecodesAhead) {
    const QString file = temp.write(QStringLiteral("n.bmp"), qtWritten(halves(), "bmp"));
    const PictureRef picture = loadPictureFromHost(QFile::encodeName(file));
    ASSERT_TRUE(picture);
    prefetchFull(picture);
    prefetchFull(nullptr);
    waitForPrefetches();
    EXPECT_GE(DecodeCache::instance().bytesHeld(), 200 * 100 * 3);
    ASSERT_TRUE(QFile::remove(file));
    expectHalves(picture->imageAt(QSize(200, 100)), QSize(200, 100));
}

// Loading and decoding from many threads at once gives every thread the right pictures.
TEST_F(RasterPictureTest, ManyThreadsAtOnce) {
    const QByteArray path = write(QStringLiteral("t.bmp"), qtWritten(halves(), "bmp"));
    const PictureRef shared = loadPictureFromHost(path);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                const QSize size(20 + 10 * ((t + i) % 5), 10 + 5 * ((t + i) % 5));
                const QImage a = shared->imageAt(size);
                const PictureRef own = loadPictureFromHost(path, 0, 0, size);
                const QImage b = own->imageAt(QSize(200, 100));
                if (a.size() == size && a.pixel(1, 1) == qRgb(255, 0, 0) &&
                    b.size() == QSize(200, 100) && b.pixel(199, 99) == qRgb(0, 0, 255))
                    ++good;
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(good.load(), 80);
}

QImage sized(int width) {
    QImage image(width, 1, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

// The cache itself: least recently used out first, too big never kept, failures not kept, and
// one decode for many threads asking at once.
TEST(DecodeCache, LeastRecentlyUsedLeavesFirst) {
    DecodeCache cache(3 * 400);
    for (const char* key : {"a", "b", "c"})
        cache.get(key, [] { return sized(100); }); // 400 bytes each
    cache.get("a", [] { return QImage(); });       // a hit: a becomes the most recent
    cache.get("d", [] { return sized(100); });
    EXPECT_TRUE(cache.contains("a"));
    EXPECT_FALSE(cache.contains("b"));
    EXPECT_TRUE(cache.contains("c"));
    EXPECT_TRUE(cache.contains("d"));
    EXPECT_EQ(cache.bytesHeld(), 1200);
    cache.setBudget(800);
    EXPECT_FALSE(cache.contains("c"));
    EXPECT_EQ(cache.bytesHeld(), 800);
}

TEST(DecodeCache, TooBigOrFailedIsNotKept) {
    DecodeCache cache(1000);
    EXPECT_EQ(cache.get("big", [] { return sized(1000); }).width(), 1000);
    EXPECT_FALSE(cache.contains("big"));
    int calls = 0;
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(cache
                        .get("bad",
                             [&] {
                                 ++calls;
                                 return QImage();
                             })
                        .isNull());
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(cache.get("throws", []() -> QImage { throw std::runtime_error("x"); }).isNull());
    EXPECT_EQ(cache.bytesHeld(), 0);
}

TEST(DecodeCache, OneDecodeForThreadsAskingAtOnce) {
    DecodeCache cache;
    std::atomic<int> decodes{0};
    std::atomic<int> answers{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            const QImage image = cache.get("k", [&] {
                ++decodes;
                QThread::msleep(100);
                return sized(10);
            });
            if (image.width() == 10)
                ++answers;
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(decodes.load(), 1);
    EXPECT_EQ(answers.load(), 8);
}

} // namespace
