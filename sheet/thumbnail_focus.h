#pragma once

#include "platform/controls/control.h"

#include <QString>

#include <cstdint>

// The focus of the thumbnail sheet: one thumbnail of the folder shown is where the keys act. Its
// frame shows while the sheet has the keyboard, and a screen reader is told of it then.
namespace vistolo {

/// The focused thumbnail, 0 for none: none has been given the focus in this sheet yet, or the
/// sheet is empty.
std::int32_t focusedThumbnail();
/// Gives thumbnail k the focus (0: none). A k that names no thumbnail shown changes nothing.
void focusThumbnail(std::int32_t k);
/// Whether the keyboard is in the sheet: on its viewport or on what the viewport holds.
bool sheetHasKeyboard();

/// The viewport took the keyboard: by Tab or Shift+Tab into a sheet where no thumbnail has the
/// focus yet, thumbnail 1 takes it. Another way in (a click on the bar) leaves the focus as it is.
void Frame1_GotFocus(platform::FocusReason reason);
/// A press on a thumbnail, of any button, moves the focus there.
void Foto1_MouseDown(std::int32_t index, const platform::MouseArgs& args);
/// A fill of the folder begins. When it is the folder the sheet shows, the file whose thumbnail
/// has the focus keeps it through the fill.
void fillBegins(const QString& folder);
/// A fill has placed and shown thumbnail k of the file name: in a refill of the folder shown, the
/// thumbnail of the file that had the focus takes it back; otherwise the first one takes it when
/// the sheet has the keyboard.
void thumbnailShown(std::int32_t k, const QString& name);
/// A fill has ended: a refill that did not find the file that had the focus puts it on the first
/// thumbnail when the sheet has the keyboard.
void fillEnded();

} // namespace vistolo
