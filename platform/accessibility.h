#pragma once

class QWidget;

namespace platform {

class WindowlessControl;

/// What assistive technology (a screen reader, or any tool that reads the screen through AT-SPI)
/// learns of the controls beyond what Qt tells it by itself: the windowless controls as children
/// of their layer, and forms as windows with their captions and outer places. Everything here
/// costs next to nothing while no assistive technology is listening.
namespace accessibility {

/// Makes Qt describe windowless layers and forms through the interfaces of this layer. Done by
/// the first form or layer; later calls do nothing.
void install();

/// A windowless control was made (it is in its layer already), is about to go (it still is),
/// was moved or resized, was shown or hidden, or was given another name.
void controlCreated(const WindowlessControl& c);
void controlDestroying(const WindowlessControl& c);
void controlMoved(const WindowlessControl& c);
void controlShownOrHidden(const WindowlessControl& c);
void controlRenamed(const WindowlessControl& c);
/// A windowless control took the focus of its layer while the keyboard is there, or the keyboard
/// came to its layer.
void controlFocused(const WindowlessControl& c);

/// A form's caption, its window's title, changed.
void captionChanged(QWidget* window);

} // namespace accessibility

} // namespace platform
