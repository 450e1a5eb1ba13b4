#pragma once

#include <functional>

namespace platform {

/// Runs work on a thread of its own while the calling (GUI) thread lets events run, and returns
/// when it is done: a long read (a folder of 40,000 files) then never keeps the window from
/// answering. Handlers may be re-entered meanwhile, as in a yield. What the work throws is thrown
/// again here. The work must not touch widgets.
void runWhileEventsRun(const std::function<void()>& work);

} // namespace platform
