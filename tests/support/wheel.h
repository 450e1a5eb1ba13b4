#pragma once

#include <QPoint>

class QWidget;

namespace testing_support {

/// A vertical wheel event at a point of a window (in its own pixels), delivered as the window
/// system delivers one: to the widget under the point, going on to its containers while they do
/// not take it. Angle in eighths of a degree, pixels as a touchpad gives them; positive is up.
void systemWheel(QWidget* window, QPoint at, int angle, int pixels);

} // namespace testing_support
