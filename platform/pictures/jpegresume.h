#pragma once

#include "platform/pictures/jpegentropy.h"

#include <QByteArray>

#include <optional>

// A JPEG stream that begins at an MCU row of a file without restart markers, for libjpeg to
// decode from there instead of from the file's start: the file's own header, its height cut to
// the rows from there down plus one MCU row above them; that one row made up, its blocks flat,
// their DC differences bringing each component to the DC value the file has reached there; then
// the file's own data from that row on, unchanged. The made-up row ends on the very bit within
// its byte where the file's row begins (the blocks' lengths chosen so), so that the file's bytes
// follow it as they are. Rows decoded from the stream are the file's rows, but for those of the
// made-up row and the first of the file's, whose upsampling sees the made-up row above it.
namespace platform::jpeg {

struct Resumption {
    QByteArray head;            ///< the stream up to and with the byte where the file's row begins
    qsizetype continueFrom = 0; ///< the file's bytes from there on follow the head
};

/// The stream for MCU row row (at least 1) of the file with this layout, whose bytes before its
/// data are header, given mark (where that row's first MCU begins, and the DC values reached)
/// and the file's byte that holds the mark's bit. Nothing when the file's tables lack a code the
/// made-up row needs.
std::optional<Resumption> resumeAtRow(const Layout& layout, const QByteArray& header,
                                      const Mark& mark, std::uint8_t markByte, int row);

} // namespace platform::jpeg
