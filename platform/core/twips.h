#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cmath>

namespace platform {

/// Places and sizes are twips: 1/1440 inch, 15 to a device-independent pixel.
constexpr float TwipsPerPixel = 15.0f;
/// Picture sizes are HiMetric: 0.01 mm, 2540 to an inch of 96 pixels.
constexpr double HiMetricPerPixel = 2540.0 / 96.0;

inline int twipsToPixels(float twips) {
    return static_cast<int>(std::lround(twips / TwipsPerPixel));
}
inline float pixelsToTwips(double pixels) {
    return static_cast<float>(pixels * TwipsPerPixel);
}
inline QRect twipsToPixels(float left, float top, float width, float height) {
    // Edges are rounded, not sizes, so that neighbours placed edge to edge in twips stay so.
    const int l = twipsToPixels(left);
    const int t = twipsToPixels(top);
    return QRect(l, t, std::max(0, twipsToPixels(left + width) - l),
                 std::max(0, twipsToPixels(top + height) - t));
}
inline double hiMetricToPixels(double hm) {
    return hm / HiMetricPerPixel;
}
inline double pixelsToHiMetric(double px) {
    return px * HiMetricPerPixel;
}

} // namespace platform
