#pragma once

#include <QImage>
#include <QImageIOHandler>
#include <QSize>

namespace platform {

class HostFile;

/// The thumbnail a camera embedded in a JPEG's EXIF data, turned by the picture's orientation,
/// when it can stand for the picture at a display size: at least that large, and of the
/// picture's own proportions (a letter-boxed or cropped thumbnail is not the picture). Null
/// otherwise. Decoding it costs a fraction of a millisecond, against tens for a scaled decode of
/// a modern photo.
QImage exifThumbnail(const HostFile& file, QSize natural, QSize display,
                     QImageIOHandler::Transformations orientation);

} // namespace platform
