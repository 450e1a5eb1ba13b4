#pragma once

namespace platform {

class Form;

/// Lets every pending event run once. Handlers may be re-entered meanwhile.
void yield();

/// Ends the program at once with the exit code: no further event runs, no window is asked.
[[noreturn]] void endProgram(int exitCode = 0);

/// The place and size, in twips, of the screen that holds the form's window (the one under the
/// window's centre; the primary screen when the window is on none), as windows may use it: what
/// panels and the compositor keep for themselves left out (the window manager's work area on X;
/// on Wayland, the size the compositor gives a maximized window).
float screenLeft(const Form& form);
float screenTop(const Form& form);
float screenWidth(const Form& form);
float screenHeight(const Form& form);
/// Whether the place of that area is known. Wayland tells its size alone: the area then lies
/// somewhere on the screen, and only the compositor can put a window in it.
bool screenPlaceKnown(const Form& form);

/// The program-wide mouse pointer, kept until set again.
namespace pointer {
constexpr int Default = 0;
constexpr int Arrow = 1;
constexpr int SizeWE = 9;
} // namespace pointer
void setMousePointer(int pointer);
int mousePointer();

} // namespace platform
