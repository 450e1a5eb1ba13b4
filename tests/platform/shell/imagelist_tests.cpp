// The image list: 1-based indices in order of addition, optional keys, 16 x 16 images.
#include "platform/core/error.h"
#include "platform/shell/imagelist.h"

#include "support/error_of.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace platform;

namespace {

// A picture of one colour, so that any pixel read back tells which picture an index holds.
PictureRef solid(QSize size, QColor colour) {
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return pictureFromImage(image);
}

} // namespace

TEST(ImageList, IndicesAndKeysFollowOrderOfAddition) {
    ImageList list;
    EXPECT_EQ(list.add(QStringLiteral("folder"), solid({16, 16}, Qt::yellow)), 1);
    EXPECT_EQ(list.add(solid({16, 16}, Qt::green)), 2);
    // Index 3 in a list of two is one past the last, which appends.
    EXPECT_EQ(list.add(3, QStringLiteral("open"), solid({16, 16}, Qt::blue)), 3);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.key(1), QStringLiteral("folder"));
    EXPECT_EQ(list.key(2), QString());
    EXPECT_EQ(list.key(3), QStringLiteral("open"));
    EXPECT_EQ(list.image(2).pixelColor(5, 5), QColor(Qt::green));
    EXPECT_EQ(list.image(3).pixelColor(5, 5), QColor(Qt::blue));
    // With three images the valid indices are 1 to 3. key and image raise an error outside them,
    // while pixmap answers with a null pixmap.
    for (int bad : {0, -1, 4})
        EXPECT_EQ(errorOf([&] { (void)list.key(bad); }), err::IndexOutOfBounds) << bad;
    EXPECT_EQ(errorOf([&] { (void)list.image(4); }), err::IndexOutOfBounds);
    EXPECT_TRUE(list.pixmap(4).isNull());
    EXPECT_FALSE(list.pixmap(1).isNull());
}

// Adding at an index that is taken replaces nothing: "a" moves from 1 to 2 and "b" from 2 to 3,
// each with its key and image.
TEST(ImageList, InsertingInsideMovesLaterImagesUp) {
    ImageList list;
    list.add(QStringLiteral("a"), solid({16, 16}, Qt::red));
    list.add(QStringLiteral("b"), solid({16, 16}, Qt::green));
    EXPECT_EQ(list.add(1, QStringLiteral("first"), solid({16, 16}, Qt::blue)), 1);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.key(1), QStringLiteral("first"));
    EXPECT_EQ(list.key(2), QStringLiteral("a"));
    EXPECT_EQ(list.image(3).pixelColor(0, 0), QColor(Qt::green));
}

// One image is in the list throughout, so 1 and 2 are the indices an add can take and 3 is the
// first too high. Rows about keys and pictures use 2, so that the index cannot be what fails.
TEST(ImageList, FailedAddsAddNothing) {
    ImageList list;
    list.add(QStringLiteral("folder"), solid({16, 16}, Qt::yellow));
    const struct {
        const char* what;
        int index;
        QString key;
        PictureRef picture;
        int error;
    } rows[] = {
        {"duplicate key", 2, QStringLiteral("folder"), solid({16, 16}, Qt::red), err::KeyNotUnique},
        {"index zero", 0, QString(), solid({16, 16}, Qt::red), err::IndexOutOfBounds},
        {"index past the end", 3, QString(), solid({16, 16}, Qt::red), err::IndexOutOfBounds},
        {"empty picture", 2, QStringLiteral("x"), nullptr, err::InvalidPicture},
        {"picture drawing nothing", 2, QStringLiteral("x"), pictureFromImage(QImage()),
         err::InvalidPicture},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one list: the count must still be 1 after each, or a later row would
        // start from another state.
        EXPECT_EQ(errorOf([&] { list.add(row.index, row.key, row.picture); }), row.error);
        EXPECT_EQ(list.count(), 1);
    }
    // Empty keys are no keys: any number of images may have none.
    list.add(solid({16, 16}, Qt::red));
    list.add(solid({16, 16}, Qt::red));
    EXPECT_EQ(list.count(), 3);
}

TEST(ImageList, PicturesOfOtherSizesAreScaledSmoothlyTo16) {
    // Left half red, right half blue, at sizes whose seam falls inside a pixel of 16 (and at 16).
    const auto halves = [](QSize size) {
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        // The painter is a temporary and ends with this statement, before the image is handed on.
        QPainter(&image).fillRect(0, 0, size.width() / 2, size.height(), Qt::red);
        return pictureFromImage(image);
    };
    // At width 25 the red is 12 wide, so the seam lands at 12 x 16 / 25 = 7.68, inside pixel 7.
    for (const QSize size : {QSize(25, 40), QSize(6, 6), QSize(16, 16)}) {
        SCOPED_TRACE(size.width());
        ImageList list;
        list.add(halves(size));
        const QImage image = list.image(1);
        EXPECT_EQ(image.size(), QSize(16, 16));
        // Pixels 1 and 14 lie far from the seam and must keep the pure colours even after scaling.
        EXPECT_EQ(image.pixelColor(1, 8), QColor(Qt::red));
        EXPECT_EQ(image.pixelColor(14, 8), QColor(Qt::blue));
        // Smooth scaling blends the colours where they meet; nothing blends when nothing scales.
        int blended = 0;
        for (int x = 0; x < 16; ++x) {
            const QColor c = image.pixelColor(x, 8);
            blended += c.red() > 0 && c.blue() > 0;
        }
        // Compares two truths: some pixel of the row is blended exactly when the source was not 16
        // x 16 already.
        EXPECT_EQ(blended > 0, size != QSize(16, 16)) << blended;
    }
}
