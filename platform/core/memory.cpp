#include "platform/core/memory.h"

#include <malloc.h>

namespace platform {

namespace {
// Blocks from this size up are mapped on their own; a thumbnail's pixels stay below it.
constexpr int MappedBlockBytes = 128 * 1024;
} // namespace

void giveBigBlocksBack() {
    ::mallopt(M_MMAP_THRESHOLD, MappedBlockBytes);
}
} // namespace platform
