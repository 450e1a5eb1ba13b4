#pragma once

#include <QSize>
#include <QtGlobal>

namespace platform::decodelimits {

/// The most pixels a picture may have. A header that claims more is refused before anything is
/// allocated for it. 200 megapixels shows every camera's photos (48 MP phones, 150 MP medium
/// format backs) and panoramas up to about 20000 x 10000, while a hostile header claiming
/// 100000 x 100000 is turned away.
constexpr qint64 MaxPixels = 200'000'000;

/// Qt's allocation limit for one image, in megabytes: a full decode at the pixel limit, 4 bytes
/// a pixel, with headroom. Qt's default of 128 MB would refuse an 8000 x 6000 photo.
constexpr int AllocationLimitMB = static_cast<int>((MaxPixels * 4) >> 20) + 64;

/// Whether a size in pixels is positive and within the pixel limit.
inline bool withinPixelLimit(QSize size) {
    return size.width() > 0 && size.height() > 0 &&
           qint64(size.width()) * qint64(size.height()) <= MaxPixels;
}

/// Sets Qt's image allocation limit to AllocationLimitMB. Qt keeps one limit for the whole
/// process (QImageReader::setAllocationLimit is static), so this is done once, before the first
/// decode; calling it again does nothing.
void install();

} // namespace platform::decodelimits
