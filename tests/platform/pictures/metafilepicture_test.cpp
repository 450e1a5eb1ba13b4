// The metafile as a picture: what the picture object and the loader make of a metafile file.
// The player itself is tested on its own, below the pictures.
#include "metafile/record_builder.h"
#include "platform/core/error.h"
#include "platform/pictures/metafilepicture.h"
#include "platform/pictures/pictureloader.h"
#include "support/tempfolder.h"

#include <gtest/gtest.h>

#include <future>
#include <vector>

using metafile_test::EmfBuilder;
using metafile_test::fillOnly;
using metafile_test::wmf;
using metafile_test::WmfBuilder;

namespace {

// QRgb holds alpha in its top byte, so the exact comparisons below also require opaque pixels.
constexpr QRgb Red = 0xffff0000;
constexpr QRgb Blue = 0xff0000ff;

TEST(MetafileRecognition, PictureFailsWith481ForOtherFiles) {
    try {
        (void)platform::makeMetafilePicture(QByteArray("not a metafile at all"));
        // FAIL records the failure and returns without throwing, so the handler below sees only
        // what the call threw.
        FAIL() << "no error";
    } catch (const platform::Error& e) {
        EXPECT_EQ(e.number(), platform::err::InvalidPicture);
    }
}

TEST(MetafilePicture, NaturalSizeAndImagesAtTheSizeAsked) {
    WmfBuilder w = wmf();
    const auto picture = platform::makeMetafilePicture(
        fillOnly(w, Red).rectangle(0, 0, 100, 100).build(true, QRect(0, 0, 100, 50)));
    // At 96 pixels an inch, 100 pixels are 100 * 2540 / 96 = 2645.83 HiMetric, and 50 are 1322.92.
    EXPECT_NEAR(picture->widthHiMetric(), 2645.8, 0.1);
    EXPECT_NEAR(picture->heightHiMetric(), 1322.9, 0.1);
    EXPECT_EQ(picture->naturalPixels(), QSize(100, 50));
    // Several workers at once, at two sizes.
    std::vector<std::future<QImage>> images;
    // The async policy forces real threads; a deferred call would run one by one inside get(). The
    // index is captured by value because the loop changes it, while picture is shared by reference
    // and outlives the futures, which are declared after it.
    for (int i = 0; i < 8; ++i)
        images.push_back(std::async(std::launch::async, [&picture, i] {
            return picture->imageAt(i % 2 ? QSize(40, 20) : QSize(300, 150));
        }));
    for (int i = 0; i < 8; ++i) {
        // get() waits for the worker and rethrows anything it threw, so an error while drawing
        // fails the test.
        const QImage image = images[std::size_t(i)].get();
        ASSERT_EQ(image.size(), i % 2 ? QSize(40, 20) : QSize(300, 150));
        EXPECT_EQ(image.pixel(image.width() / 2, image.height() / 2), Red);
    }
}

TEST(MetafilePicture, TheLoaderPlaysMetafileFiles) {
    testing_support::TempFolder folder;
    WmfBuilder w = wmf();
    fillOnly(w, Red).rectangle(0, 0, 100, 100);
    EmfBuilder e;
    // The brush is created under handle 1 and must be selected by that number before the rectangle
    // is filled with it.
    e.createBrush(1, 0, Blue).selectObject(1).rectangle(0, 0, 100, 100);
    const QString wmfPath =
        folder.write(QStringLiteral("a.wmf"), w.build(true, QRect(0, 0, 200, 100)));
    const QString emfPath = folder.write(QStringLiteral("b.emf"), e.build(QRect(0, 0, 100, 100)));
    const platform::PictureRef a = platform::loadPictureFromHost(wmfPath.toUtf8());
    ASSERT_TRUE(a);
    EXPECT_EQ(a->naturalPixels(), QSize(200, 100));
    // The frame is twice as wide as the rectangle, so the sample is taken on the left: (10, 10) of
    // 50 x 25 stands for (40, 40) of 200 x 100.
    EXPECT_EQ(a->imageAt(QSize(50, 25)).pixel(10, 10), Red);
    const platform::PictureRef b = platform::loadPictureFromHost(emfPath.toUtf8());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->imageAt(QSize(30, 30)).pixel(15, 15), Blue);
}

} // namespace
