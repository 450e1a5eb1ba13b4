#pragma once

// What the viewer benchmark's photos carry, shared by their maker and by the probe that reads
// them back from the screen: in the middle of photo i, a square of its own colour, and at its
// very centre a patch of single-pixel black and white squares that only the photo's own pixels
// show (its thumbnail, enlarged, is a smooth grey there).
#include <QColor>
#include <QSize>

namespace viewer_bench {

/// Photos per folder: twelve steps forward, twelve back.
constexpr int PhotosPerSize = 13;

struct SizeOfPhotos {
    const char* folder; ///< the folder's name under the benchmark's root
    const char* name;   ///< as the table prints it
    QSize size;
    bool progressive = false; ///< written as a progressive JPEG (libjpeg's own scans)
    bool profiled = false;    ///< carrying the colour profile given to the maker (--icc)
};

constexpr SizeOfPhotos Sizes[] = {
    {"s12", "12 MP", QSize(4000, 3000)},
    {"s48", "48 MP", QSize(8000, 6000)},
    {"s100", "100 MP", QSize(11560, 8670)},
    {"p48", "48 MP progressive", QSize(8000, 6000), true},
    {"a48", "48 MP with a profile", QSize(8000, 6000), false, true},
};

/// The colour of the middle square of photo i: the thirteen hues of a folder 360 / 13 degrees
/// apart, five of them between one photo and the next (138 degrees), so that a neighbour never
/// looks alike.
inline QColor markOf(int i) {
    return QColor::fromHsv(i * 5 % PhotosPerSize * 360 / PhotosPerSize, 255, 230);
}

/// The side of the checked patch at the centre, in pixels.
constexpr int DetailSide = 64;

} // namespace viewer_bench
