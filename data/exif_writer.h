#pragma once

#include <QByteArray>

namespace imagefiles {

/// A JPEG file with an EXIF segment put in after its start marker: an orientation (1 to 8; 0
/// writes none) in the first IFD and, when given, an embedded thumbnail (a JPEG of its own) in
/// the second, as cameras store them.
QByteArray withExif(const QByteArray& jpeg, int orientation, const QByteArray& thumbnailJpeg = {});

} // namespace imagefiles
