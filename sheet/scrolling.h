#pragma once

#include <cstdint>

// Scrolling the thumbnail sheet from the keyboard and the wheel. Every way goes through the
// scroll bar's value, so that exactly what a click on the bar does happens: its Change handler
// moves the sheet, the value stays within the bar's range, and nothing moves while the bar is
// hidden. Positive amounts move towards the sheet's end (the bar's maximum).
namespace vistolo {

/// Moves by a distance of sheet in twips. What is less than one step of the bar (50 twips) is
/// kept for the next move the same way, so that many small moves (a touchpad's) add up.
void scrollSheetByTwips(std::int32_t twips);
/// Moves by a turn of the wheel, vertical, positive towards the top: an angle in eighths of a
/// degree, a notch (120) moving by as many rows as the desktop's wheel setting says; or, from a
/// device that gives one (a touchpad), a distance in pixels, which moves the sheet as far. A row
/// is the sheet's row step.
void scrollSheetByWheel(int angle, int pixels);
/// Moves by whole viewports: a page is the viewport's inner height.
void scrollSheetByPages(std::int32_t pages);
/// Moves to the sheet's top (the bar's minimum) or end (its maximum).
void scrollSheetToTop();
void scrollSheetToEnd();

/// Moves as little as brings the part of the sheet from top to bottom (twips) into the viewport;
/// a part taller than the viewport shows its top.
void scrollSheetToShow(float top, float bottom);

/// The viewport's scrolling keys: Page Up and Page Down move by a page, Home and End to the top
/// and the end; other keys do nothing here.
void scrollSheetByKey(int keyCode);

} // namespace vistolo
