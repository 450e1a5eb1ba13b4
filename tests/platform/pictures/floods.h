#pragma once

// Files whose segments, extensions, directory entries or records repeat far beyond what any real
// file holds, each around a real picture: the walks over them must cost no more than their
// bytes. The loader's tests load each one and bench/loader/floods times it.

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QSize>

#include <ostream>

namespace picture_fixtures {

struct Flood {
    const char* name;
    const char* fileName;
    QByteArray bytes;
    /// The picture's natural size when the loader shows it; empty when it refuses it (481).
    QSize shows;
    /// The colour at the centre of its thumbnail (invalid: not looked at).
    QColor centre;
    /// Whether its load may read it all: its walk costs what its bytes do. A JPEG is never
    /// handed whole to a decoder that keeps its segments: its read stops at the limit.
    bool readThrough;
};

/// A flood reads as its name in test names and messages.
inline void PrintTo(const Flood& flood, std::ostream* os) {
    *os << flood.name;
}

/// The size of the picture inside every flood that is shown.
constexpr QSize FloodPicture(64, 48);
/// The colour of the JPEGs' picture.
constexpr QRgb FloodRed = 0xFFC82828;

/// The floods, each repeating its segment, extension, entry or record count times (a million
/// gives files of some 4 to 12 MB; the tests take fewer).
QList<Flood> floods(int count = 1000000);

} // namespace picture_fixtures
