#pragma once

#include <cstdint>

// The keys of the thumbnail sheet. With a thumbnail focused, the arrows move the focus by one
// thumbnail and by one row, following the rows as they are laid out; Home and End go to the
// first and the last thumbnail, Page Up and Page Down by the rows in sight; the sheet scrolls so
// that the focused thumbnail is in sight. Return, Enter and Space are a left click on it, the
// Menu key and Shift+F10 a right click. With none focused, the keys scroll the sheet.
namespace vistolo {

/// The thumbnail that a key moves the focus to from thumbnail from (from itself when it can go
/// no further that way); 0 for a key that moves no focus.
std::int32_t thumbnailAfterKey(int keyCode, std::int32_t from);

/// The viewport's KeyDown (the keys of the sheet inside it come to it too).
void Frame1_KeyDown(int keyCode, int shift);

} // namespace vistolo
