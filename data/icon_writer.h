#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPoint>

namespace imagefiles {

/// One image of an icon or cursor file.
struct IconImage {
    QImage image; ///< any format; written as 8-bit paletted when bitsPerPixel is 8, else 32-bit
    int bitsPerPixel = 32;
    QPoint hotspot; ///< cursors only
};

/// An icon (.ico) or, with cursor set, a cursor (.cur) file holding the images in order, each a
/// device-independent bitmap with its transparency mask.
QByteArray writeIconFile(const QList<IconImage>& images, bool cursor = false);

} // namespace imagefiles
