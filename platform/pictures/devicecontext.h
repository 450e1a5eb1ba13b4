#pragma once

#include <QImage>

namespace platform {

/// A device context: the surface that drawing calls paint into. For a picture box with automatic
/// redraw on, that is its persistent image.
using DeviceContext = QImage*;

} // namespace platform
