#pragma once

#include "platform/core/numbers.h"

#include <QString>

#include <cstdint>

// The state that the subsystems share: global variables owned by the program for its whole run.
// Each is written and read by the modules and forms named beside it; the tree's own variables
// are in tree/tree_state.h.
namespace vistolo {

/// Folder path of the last drive or folder node whose path was worked out; a drive root ends
/// with "\", no other path does. Written by the tree, read by the viewer's title.
inline QString PercorsoCorrente;
/// Index of the current picture: its thumbnail's index, 1 to the number of entries; 0 is the
/// hidden template. 32-bit: folders hold more than 32,767 pictures.
inline std::int32_t FotoCorrente = 0;
/// Stop request for the slideshow.
inline platform::Flag Interrompi = platform::False;
/// A slideshow has been started and not yet asked to stop.
inline platform::Flag InRipetizione = platform::False;
/// The Windows directory followed by "\explorer.exe"; the tree takes two icons from it.
inline QString PercorsoExplorer;
/// The Windows directory as GetWindowsDirectoryA writes it: a string of 200 characters, the
/// directory's Windows-form path first, then character 0s (the start sets it; PercorsoExplorer
/// takes the path alone).
inline QString CartellaWindows;

/// The number of fills of the sheet started so far (MostraCartella counts them): a fill tells
/// from it that a newer one started inside it, and a slideshow that a new folder's sheet
/// replaced the pictures it shows.
inline std::uint64_t SheetFills = 0;

/// Puts every shared variable back to its value at program start (a test starts from there),
/// and with them the state that the modules above keep of their own (ModuleState).
void resetSharedState();

/// The state a module above app keeps for itself (a file's variables), put back with the shared
/// state: a module defines one ModuleState at namespace scope with the function that puts its
/// variables back to their values at program start.
class ModuleState {
public:
    explicit ModuleState(void (*reset)());
};

} // namespace vistolo
