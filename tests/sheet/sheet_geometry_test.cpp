#include "platform/core/error.h"
#include "sheet/sheet_geometry.h"
#include "support/error_of.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

namespace g = vistolo::sheet_geometry;

// The wrap rule with the design's 1400-twip thumbnails: a row holds the whole number of
// 1410-twip columns that fit, at least one; an equal sum still fits.
struct Wrap {
    std::int32_t nextX;
    float viewport;
    bool full;
};

TEST(SheetGeometry, WrapRule) {
    for (const Wrap& w : {Wrap{1410, 5235, false}, Wrap{2820, 5235, false}, Wrap{4230, 5235, true},
                          Wrap{4230, 5640, false}, Wrap{4230, 5639, true}, Wrap{1410, 2820, false},
                          Wrap{1410, 2819, true}, Wrap{1410, 100, true}, Wrap{0, 1410, false}})
        EXPECT_EQ(g::rowIsFull(w.nextX, 1400, w.viewport), w.full)
            << "next column " << w.nextX << " in " << w.viewport;
}

// The thumbnails a viewport shows at the sheet's top: the columns by the wrap rule above, times
// the rows begun in its height; at least one of each.
struct Sight {
    float width;
    float height;
    std::int16_t rowStep;
    std::int32_t thumbnails;
};

TEST(SheetGeometry, ThumbnailsInSight) {
    for (const Sight& s :
         {Sight{5235, 3330, 1665, 6}, Sight{5235, 3331, 1665, 9}, Sight{5640, 3330, 1665, 8},
          Sight{5639, 1000, 1665, 3}, Sight{100, 3330, 1665, 2}, Sight{5235, 0, 1665, 3},
          Sight{5235, 3330, 0, 3}})
        EXPECT_EQ(g::thumbnailsInSight(1400, s.rowStep, s.width, s.height), s.thumbnails)
            << s.width << " x " << s.height << ", rows of " << s.rowStep;
}

TEST(SheetGeometry, ColumnsRowsAndCaptions) {
    EXPECT_EQ(g::nextColumn(0, 1400), 1410);
    EXPECT_EQ(g::nextColumn(2820, 1400), 4230);
    EXPECT_EQ(g::nextColumn(0, 1400.5f), 1410) << "ties to even";
    EXPECT_EQ(g::nextColumn(0, 1401.5f), 1412) << "ties to even";
    // Past 32,767: a viewport wider than any 4K screen's still advances.
    EXPECT_EQ(g::nextColumn(32430, 1400), 33840);
    EXPECT_EQ(errorOf([] { g::nextColumn(std::numeric_limits<std::int32_t>::max() - 100, 1400); }),
              platform::err::Overflow);

    EXPECT_EQ(g::captionTop(1400, 0), 1410);
    EXPECT_EQ(g::captionTop(1400, 1665), 3075);
    EXPECT_EQ(g::nextRow(0, 1400, 255), 1665);
    EXPECT_EQ(g::nextRow(1665, 1400, 255), 3330);
    EXPECT_EQ(g::rowStep(1400, 255), 1665);
    EXPECT_EQ(g::rowStep(1400, 254.5f), 1664) << "ties to even";
    EXPECT_EQ(g::sheetHeight(1665, 0), 1665);
    EXPECT_EQ(g::sheetHeight(1665, 4995), 6660);
}

// The scroll range: units of 50 twips, halves to even, negative for a sheet shorter than the
// viewport; the 16-bit change just under a row.
TEST(SheetGeometry, ScrollRangeAndSteps) {
    struct Range {
        float sheet, inner;
        std::int32_t max;
    };
    for (const Range& r : {Range{6660, 5655, 20}, Range{6680, 5655, 20}, Range{6705, 5655, 21},
                           Range{5655, 5655, 0}, Range{1665, 5655, -80}, Range{5680, 5655, 0},
                           Range{5730, 5655, 2}, Range{3000000, 5655, 59887}})
        EXPECT_EQ(g::scrollMaximum(r.sheet, r.inner), r.max) << r.sheet << " in " << r.inner;
    EXPECT_EQ(g::scrollChange(1400, 255), 33);
    EXPECT_EQ(g::sheetTop(0), 0);
    EXPECT_EQ(g::sheetTop(33), -1650);
    EXPECT_EQ(g::sheetTop(-4), 200) << "a negative value pushes the sheet down";
    EXPECT_EQ(g::sheetTop(60000), -3000000) << "the product is taken wider than 16 bits";
}

} // namespace
