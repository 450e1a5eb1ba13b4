#pragma once

#include "metafile/byte_reader.h"
#include "metafile/gdi_device.h"

#include <QRectF>
#include <QSizeF>

#include <cstdint>
#include <optional>

namespace platform::metafile {

/// What the header record of an enhanced metafile says.
struct EmfHeader {
    QRectF bounds; ///< device units, the smallest rectangle around what is drawn (may be empty)
    QRectF frame;  ///< 0.01 mm, the picture's rectangle (may be empty)
    QSizeF pixelsPerMm;        ///< of the reference device
    std::uint16_t handles = 0; ///< the size of the object table
};

/// Whether the bytes start like an enhanced metafile.
bool looksLikeEmf(ByteReader head);

/// Reads the header record; nothing when it is not that of an enhanced metafile.
std::optional<EmfHeader> readEmfHeader(ByteReader bytes);

/// Plays the records on the device, whose units are the reference device's pixels.
void playEmf(ByteReader bytes, const EmfHeader& header, GdiDevice& device);

} // namespace platform::metafile
