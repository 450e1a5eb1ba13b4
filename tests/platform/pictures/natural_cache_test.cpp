// The cache of pictures decoded whole holds what the viewer's pace needs: the parts it decodes
// ahead, the one it shows and one behind, at the size of the largest, never less than its
// default budget.
#include "platform/pictures/decodecache.h"
#include "platform/pictures/naturalview.h"

#include <QImage>

#include <gtest/gtest.h>

using namespace platform;

namespace {

struct Restore {
    ~Restore() { DecodeCache::instance().setBudget(DecodeCache::DefaultBudget); }
};

std::vector<NaturalPart> partsOf(const std::vector<PictureRef>& pictures, QSize window) {
    std::vector<NaturalPart> parts;
    for (const PictureRef& p : pictures)
        parts.push_back({p, window, QRect(QPoint(0, 0), window)});
    return parts;
}

TEST(NaturalCache, TheCacheHoldsThePartsAheadTheShownOneAndOneBehind) {
    const Restore restore;
    std::vector<PictureRef> pictures;
    for (int i = 0; i < 4; ++i)
        pictures.push_back(pictureFromImage(QImage(8, 8, QImage::Format_RGB32)));
    NaturalViews views(nullptr);
    // A 4K window's parts: four ahead, the shown one, one behind.
    const QSize big(3840, 2160);
    views.ahead(partsOf(pictures, big));
    EXPECT_EQ(DecodeCache::instance().budget(), qint64(6) * big.width() * big.height() * 4);
    // Fewer parts ahead, and smaller: the default budget stands.
    views.ahead(partsOf({pictures[0]}, QSize(800, 600)));
    EXPECT_EQ(DecodeCache::instance().budget(), DecodeCache::DefaultBudget);
    waitForNaturalViews();
}

} // namespace
