#pragma once

#include <QByteArray>
#include <QList>
#include <QRect>
#include <QSize>

#include <vector>

// JPEG fixtures written by libjpeg itself, of every kind a camera or an editor writes.
namespace picture_fixtures {

/// One scan of a progressive file: the components it holds (indices into the frame's), its
/// coefficients ss to se and its successive approximation (ah, the bit the last scan of those
/// coefficients ended at; al, the bit this one ends at).
struct JpegScan {
    std::vector<int> components;
    int ss;
    int se;
    int ah;
    int al;
};

/// How a fixture is written: its components (1 grey, 3 colour, 4 CMYK), the first component's
/// sampling factors (2 x 2 is 4:2:0, 1 x 1 is 4:4:4), whether it is progressive, whether its
/// Huffman tables are made for it (holding only the codes it uses) and its restart interval in
/// MCU rows or in MCUs (0: none), and the scans of a progressive file (none: libjpeg's own).
struct JpegKind {
    const char* name;
    int components;
    int h;
    int v;
    bool progressive;
    bool optimized = false;
    int restartRows = 0;
    int restartMcus = 0;
    std::vector<JpegScan> scans = {};
    bool adobeMarker = true; ///< a CMYK file carries Adobe's segment, as libjpeg writes by default
};

/// The seven kinds: 4:2:0, 4:4:4, 4:2:2, 4:4:0, grey, CMYK and progressive 4:2:0.
extern const JpegKind JpegKinds[7];

/// A gradient with noise (so that a pixel from the wrong place or wrongly upsampled differs from
/// the right one), by default 203 x 157: no whole number of blocks either way.
QByteArray writtenJpeg(const JpegKind& kind, QSize size = QSize(203, 157));

/// The given pixels (size.width() x kind.components bytes a row, rows top down) written as a
/// JPEG of that kind at the quality given.
QByteArray encodedJpeg(const JpegKind& kind, QSize size, const QByteArray& pixels,
                       int quality = 90);

/// Parts of a picture of the size natural (at least 128 x 96): its four corners, its edges, at
/// odd offsets and sizes off the blocks, one pixel, and one as wide as the picture.
QList<QRect> partsOf(QSize natural);

} // namespace picture_fixtures
