#pragma once

#include <cstdint>
#include <functional>

namespace program {

/// Shows the viewer on the picture FotoCorrente, as a left click on its thumbnail does once it
/// has set FotoCorrente. Set by the wiring of the viewer's window; while it is empty no viewer
/// opens.
inline std::function<void()> showViewer;

/// Opens the viewer on thumbnail `index` of the sheet (1 to the number of pictures shown): makes
/// it the current picture and asks for the viewer.
void openViewerAt(std::int32_t index);

} // namespace program
