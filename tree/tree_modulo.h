#pragma once

// The module that fills the folder tree of the main window.
namespace vistolo::TREE_MODULO {

/// Builds the top of the folder tree, the last step of the main window's Load.
void CreaAlbero();

} // namespace vistolo::TREE_MODULO
