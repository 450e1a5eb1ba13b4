#include "platform/core/memory.h"

#include <cstdlib>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace platform {

void returnBigBlocksWhenFreed() {
#ifdef __GLIBC__
    // Blocks of 128 KB and more are mapped on their own and unmapped when freed. glibc's own rule
    // raises this bound as big blocks come and go, up to 32 MB, and then keeps blocks of a decode's
    // size in its heaps: 20 progressive photos of 50 megapixels left 360 MB of freed memory held.
    // An environment that sets the bound itself keeps its own.
    if (!std::getenv("MALLOC_MMAP_THRESHOLD_"))
        mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
}

} // namespace platform
