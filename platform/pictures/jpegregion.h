#pragma once

#include <QImage>
#include <QIODevice>
#include <QRect>
#include <QSize>

// A part of a JPEG decoded alone, at natural size, by libjpeg-turbo: the inverse DCT, upsampling
// and colour conversion run only on the part's columns and rows (and a block's margin round them,
// so that the upsampling at the part's edges sees the same neighbours as in a whole decode), the
// rows above it are never converted, and the decode stops after the part's last row.
namespace platform {

/// The rectangle rect of the stored image (as the file holds it, before any EXIF orientation)
/// of the JPEG read from device's current position, whose header must give the size stored.
/// From a device at its start that can seek, a part low in a big sequential JPEG is decoded in
/// bands side by side, each from a stream that begins at an MCU row above it: without restart
/// markers the rows above found by walking the data in pieces side by side (jpegseek.h) and the
/// stream resumed there (jpegresume.h), with them the stream begun where an interval does
/// (jpegrestart.h). Any other is decoded from where the device stands, the rows above the part
/// walked by libjpeg. Both give the same pixels.
/// Format_RGB32, or Format_Grayscale8 for a greyscale file; a CMYK file's inks are kept as the
/// file holds them (C, M, Y, K bytes in memory order) in a Format_RGB32 image, for its profile
/// to convert (colour.h). A file that ends
/// early decodes its missing rows grey, as Qt's reader does. The decode reserves its bytes in the
/// decode budget (decodebudget.h) before it allocates: the part, a row, coefficientBytes (a
/// multi-scan JPEG's coefficients) and a megabyte for the library's tables and rows. Null when the
/// header is not of that size, the data is broken, rect is not within the image, or the decode on
/// this thread was cancelled (decodecancel.h: it stops at the next read of the file). Throws
/// nothing.
QImage decodeJpegRegion(QIODevice& device, QSize stored, QRect rect, qint64 coefficientBytes);

/// The whole picture scaled by libjpeg's DCT scaling, by the largest of 1/2, 1/4 and 1/8 that
/// keeps it at least atLeast (or not at all), decoded from where the device stands: the
/// thumbnail of a CMYK file, whose inks Qt's reader would multiply out. Pixels, reservation and
/// failures as decodeJpegRegion's.
QImage decodeJpegScaled(QIODevice& device, QSize stored, QSize atLeast, qint64 coefficientBytes);

/// The part decoded only in bands from streams that begin at MCU rows above them, as
/// decodeJpegRegion decodes a part low in a big file, whatever the file's size and however near
/// its top the part lies (tests and the fuzz target compare it with the decode from the start).
/// Null when the file is not of the kind (progressive, ...), the part lies in its first MCU rows,
/// or the walk fails.
QImage decodeJpegRegionInBands(QIODevice& device, QSize stored, QRect rect);

} // namespace platform
