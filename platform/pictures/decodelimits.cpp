/*
 * A once-flag lets one caller set Qt's limit while others arriving together wait.
 */
#include "platform/pictures/decodelimits.h"

#include <QImageReader>

#include <mutex>

namespace platform::decodelimits {

void install() {
    static std::once_flag once;
    std::call_once(once, [] { QImageReader::setAllocationLimit(AllocationLimitMB); });
}

} // namespace platform::decodelimits
