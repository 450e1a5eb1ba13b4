#pragma once

#include <QByteArray>

class QWidget;

namespace platform {

/// The ICC profile the desktop announces for the screen a window is on: on X, the root window's
/// _ICC_PROFILE for the first screen and _ICC_PROFILE_n for the nth, as colour daemons set them.
/// Empty when none is announced, the display is not X, or the property holds more than any
/// profile does. A null window stands for the primary screen.
QByteArray announcedScreenProfile(const QWidget* window);

/// Makes the pictures decoded from now on come in the colours of the screen the window is on
/// (its announced profile, else sRGB).
void useScreenProfileOf(const QWidget* window);

} // namespace platform
