#pragma once

#include "metafile/byte_reader.h"
#include "metafile/gdi_device.h"

#include <QByteArray>
#include <QRectF>

#include <cstdint>
#include <optional>

namespace platform::metafile {

/// What the header of a 16-bit metafile says.
struct WmfHeader {
    bool placeable = false;
    QRectF bounds;           ///< placeable: the picture's rectangle in logical units
    double unitsPerInch = 0; ///< placeable: logical units to the inch
    std::size_t recordsStart = 0;
    std::uint16_t objects = 0; ///< the size of the object table
};

/// Whether the bytes start like a 16-bit metafile, placeable or not.
bool looksLikeWmf(ByteReader head);

/// Reads the headers; nothing when they are not those of a 16-bit metafile.
std::optional<WmfHeader> readWmfHeader(ByteReader bytes);

/// The window (origin and extent, logical units) that the records set before they first draw,
/// for metafiles without a placeable header; nothing when they set none.
std::optional<QRectF> wmfWindow(ByteReader bytes, const WmfHeader& header);

/// The enhanced metafile that the records carry in their comment escapes, when they carry a whole
/// one: every part present and in order, with sizes that agree with each other and with the total.
/// Empty otherwise.
QByteArray embeddedEmf(ByteReader bytes, const WmfHeader& header);

/// Plays the records on the device, with the device units being the logical units of frame:
/// until the records say otherwise the window and the viewport are both the frame.
void playWmf(ByteReader bytes, const WmfHeader& header, const QRectF& frame, GdiDevice& device);

} // namespace platform::metafile
