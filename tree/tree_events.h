#pragma once

#include "platform/treeview.h"

// The folder tree's event handlers: a click on a node shows its folder, an expansion sorts the
// node's children and loads the folders below nodes beyond the drives.
namespace vistolo {

/// TreeView1's NodeClick, raised after the clicked node has become the selected one. Each step
/// guarded.
void TreeView1_NodeClick(const platform::Node& node);

/// TreeView1's Expand. Unguarded.
void TreeView1_Expand(const platform::Node& node);

} // namespace vistolo
