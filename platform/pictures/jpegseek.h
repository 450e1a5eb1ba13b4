#pragma once

#include "platform/pictures/jpegentropy.h"

#include <optional>

// Finding where an MCU's bits begin in a JPEG without restart markers, whose data can only be
// read from its start: the data is cut into pieces walked side by side. The first piece's walker
// starts where the data does; each other one starts at its piece's first byte and takes that for
// an MCU's start. Huffman codes fall back into step within a few codes, so after a while it walks
// the file's own MCUs, only with counts and DC values off by what it did not see. The true walk,
// arriving at the end of a piece, goes on until it stands where the next piece's walker stood at
// an MCU's start; from there on both walk alike, and the next piece's marks count once they are
// set off by the difference. A piece whose walker never fell into step is walked again by the
// true walk, so the answer is always the one a walk from the start gives.
namespace platform::jpeg {

/// Where each MCU listed in targets (ascending, counted from 0, row by row) begins in the file
/// held in memory, bytes [0, size), with the DC values reached before it. The data is cut into as
/// many pieces as the argument pieces says, walked side by side (1: walked alone). Nothing when
/// the bytes held end before the last target, or a code is in no table.
std::optional<std::vector<Mark>> findMcus(const Layout& layout, const std::uint8_t* file,
                                          std::size_t size,
                                          const std::vector<std::int32_t>& targets, int pieces);

} // namespace platform::jpeg
