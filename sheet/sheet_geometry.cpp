/*
 * Computes where thumbnails, captions and rows go and how far the sheet scrolls, from the sizes
 * and positions passed in and with no state kept. Sums are made in float, and results that are
 * stored as whole numbers are converted at the end.
 */
#include "sheet/sheet_geometry.h"

#include "platform/core/numbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vistolo::sheet_geometry {

std::int32_t nextColumn(std::int32_t x, float width) {
    return platform::toInt32(static_cast<float>(x) + width + Gap);
}

bool rowIsFull(std::int32_t nextX, float width, float viewportWidth) {
    // With width 990 and a viewport of 3000, nextX 2000 gives exactly 3000 and the row stays open;
    // nextX 3000 gives 4000 and closes it.
    return static_cast<float>(nextX) + width + Gap > viewportWidth;
}

std::int32_t thumbnailsInSight(float width, std::int16_t rowStep, float viewportWidth,
                               float viewportHeight) {
    // A row holds c thumbnails when, after the c-th, one more would not fit: the least c >= 1
    // with (c + 1) * (width + Gap) > viewportWidth.
    const double step = double(width) + Gap;
    // That least c is the floor of the quotient, raised to 1 for a viewport narrower than one
    // thumbnail.
    const double columns = step > 0 ? std::max(1.0, std::floor(double(viewportWidth) / step)) : 1;
    // Rounded up, so a row only partly in view counts: height 2500 with step 1000 gives 3.
    const double rows =
        rowStep > 0 ? std::max(1.0, std::ceil(double(viewportHeight) / double(rowStep))) : 1;
    // Capped while still a double, because converting a value beyond 32 bits would be undefined.
    return std::int32_t(std::min(columns * rows, double(std::numeric_limits<std::int32_t>::max())));
}

float captionTop(float imageHeight, std::int32_t y) {
    return imageHeight + static_cast<float>(y) + Gap;
}

std::int32_t nextRow(std::int32_t y, float imageHeight, float captionHeight) {
    return platform::toInt32(imageHeight + static_cast<float>(y) + captionHeight + Gap);
}

std::int16_t rowStep(float imageHeight, float captionHeight) {
    return platform::toInt16(imageHeight + captionHeight + Gap);
}

float sheetHeight(std::int16_t rowStep, std::int32_t y) {
    return static_cast<float>(rowStep) + static_cast<float>(y);
}

std::int32_t scrollMaximum(float sheetHeight, float viewportInnerHeight) {
    return platform::toInt32((sheetHeight - viewportInnerHeight) / ScrollUnit);
}

std::int16_t scrollChange(float imageHeight, float captionHeight) {
    return platform::toInt16((captionHeight + imageHeight + Gap) / ScrollUnit);
}

float sheetTop(std::int32_t scrollValue) {
    // Widened to 64 bits so that negating and multiplying cannot overflow; value 3 gives -150.
    return static_cast<float>(-static_cast<std::int64_t>(ScrollUnit) * scrollValue);
}

} // namespace vistolo::sheet_geometry
