#pragma once

#include "platform/pictures/jpegheader.h"

#include <optional>
#include <vector>

// The rows of a JPEG with restart markers: each restart interval's data begins, byte-aligned and
// with every DC value back at 0, after the marker that ends the one before, so a decode can start
// at the MCU row where an interval begins without walking anything. The markers are found by
// reading the data's bytes in pieces side by side; a stream from an interval's start is the
// file's header, its height cut to the rows from there down (withHeight), and the file's bytes
// from there on.
namespace platform::jpeg {

/// Where each restart interval listed in intervals (ascending, the first being 0) begins in the
/// file held in memory, bytes [0, size): the byte after the marker that ends the interval before,
/// the first interval's at the data's start. The data is read in as many pieces as the argument
/// pieces says, side by side. Nothing when the bytes held end before the last interval, or a
/// marker is missing or out of turn.
std::optional<std::vector<qsizetype>> findIntervals(const Layout& layout, const std::uint8_t* file,
                                                    std::size_t size,
                                                    const std::vector<std::int32_t>& intervals,
                                                    int pieces);

/// The last MCU row at or above row where a restart interval begins (0, where the data does,
/// when none else); that interval's number in interval.
int restartRowAtOrAbove(const Layout& layout, int row, std::int32_t& interval);

} // namespace platform::jpeg
