#pragma once

#include "platform/controls/control.h"

#include <cstdint>

namespace vistolo {

/// The MouseUp of thumbnail index of the main window: the left button makes it the current
/// picture and shows the viewer (loading it when closed, only bringing it to the front when
/// open); the right button makes it current and opens the popup menu at the mouse. Unguarded.
void Foto1_MouseUp(std::int32_t index, const platform::MouseArgs& args);

} // namespace vistolo
