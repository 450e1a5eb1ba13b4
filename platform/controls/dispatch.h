#pragma once

#include <functional>

namespace platform {

/// Every entry from Qt into the program's logic goes through here. A platform failure that reaches
/// it (an unguarded handler let it pass) shows the toolkit's error box with its number and
/// description and ends the program with exit code 1: no exception ever crosses the event loop.
void dispatch(const std::function<void()>& handler) noexcept;

} // namespace platform
