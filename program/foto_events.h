#pragma once

namespace vistolo {
class Foto;
}

namespace program {

/// Wires the main window's events to the subsystems that handle them: its Load and Resize, the
/// splitter, the tree's clicks and expansions, the sheet's scroll bar. Done once, before the
/// window is first shown.
void connectFoto(vistolo::Foto& foto);

} // namespace program
