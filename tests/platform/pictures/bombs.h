#pragma once

// Small files that claim huge pictures, one of every format the loader reads: the hostile-folder
// suite loads each as a thumbnail, and bench/loader/bombs fills a folder with them.

#include <QByteArray>
#include <QList>
#include <QSize>

#include <ostream>

namespace picture_fixtures {

struct Bomb {
    const char* name;
    const char* fileName;
    QByteArray bytes;
    /// Whether the loader takes it (its compression can honestly make the size it claims) and
    /// shows a thumbnail, or refuses it with 481 before allocating for the claim.
    bool loads;
};

/// A bomb reads as its name in test names and messages, which stay the same from build to build.
inline void PrintTo(const Bomb& bomb, std::ostream* os) {
    *os << bomb.name;
}

/// The side the bombs claim: 14,000 x 14,000 pixels, 784 MB at 4 bytes a pixel.
constexpr int BombSide = 14000;

/// RLE8 and RLE4 bitmaps holding only the end-of-bitmap code, a GIF whose LZW data ends after
/// a few codes, an uncompressed bitmap without its pixels, an icon whose image claims the size,
/// baseline and progressive JPEGs with a few bytes of scan data, all claiming the size given
/// (the GIF's and the JPEGs' sides hold 16 bits), and a metafile whose frame is 30,000 inches a
/// side. Each is about a kilobyte or less.
QList<Bomb> bombs(QSize claim = QSize(BombSide, BombSide));

} // namespace picture_fixtures
