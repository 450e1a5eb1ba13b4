#pragma once

#include <QImage>
#include <QString>

// The shell's icons drawn by the project, for names the desktop's icon theme does not have, so
// that the tree looks right without any theme.
namespace platform {

/// The side of a small shell icon, in logical pixels.
constexpr int ShellIconSide = 16;

/// An empty (transparent) small icon at a device pixel ratio: ratio times as many pixels a side.
QImage blankShellIcon(qreal ratio = 1.0);

/// The project's own 16 x 16 picture of an icon name, used when the theme has none: a distinct
/// picture for every fixed name, and for any other name a folder with a mark of its own colour.
/// At a device pixel ratio above 1 it is drawn with that many more pixels (and says so).
QImage drawnShellIcon(const QString& iconName, qreal ratio = 1.0);

} // namespace platform
