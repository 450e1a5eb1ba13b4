#pragma once

#include "platform/pictures/rasterpicture.h"

#include <QImageIOHandler>
#include <QRect>
#include <QSize>

// Decoding a part of a picture at its natural size: what a window shows of a photo bigger than
// itself. The cost follows the part, not the photo.
namespace platform {

/// The rectangle of the stored image (as the file holds it, before the EXIF orientation) that a
/// rectangle of the oriented image comes from. stored is the stored image's size.
QRect storedRect(QRect oriented, QSize stored, QImageIOHandler::Transformations transformation);

/// An image as the file stores it turned by the EXIF orientation, as Qt's reader turns it.
QImage oriented(const QImage& stored, QImageIOHandler::Transformations transformation);

/// Whether the source's format decodes a region without decoding the whole picture.
bool decodesRegions(const RasterSource& source);

/// A region of a raster picture at its natural size, given in the picture's coordinates after
/// the orientation. A JPEG's part is decoded alone (jpegregion.h): the inverse DCT runs only on
/// the part, the decode stops after its last row and its image is never bigger than the region.
/// A bitmap's and a GIF's go through our decoders into an image of the part alone (an
/// uncompressed bitmap's rows read where they lie, an RLE one's codes and a GIF's rows followed
/// up to the part's last row).
/// Null when the region is not within the picture, or the file is gone, changed since it was
/// loaded, or no longer decodes. Thread-safe; throws nothing.
QImage decodeRasterRegion(const RasterSource& source, QRect region);

} // namespace platform
