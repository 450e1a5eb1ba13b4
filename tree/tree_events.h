#pragma once

#include "platform/controls/treeview.h"

// The folder tree's event handlers: a click on a node shows its folder, an expansion sorts the
// node's children and loads the folders below nodes beyond the drives.
namespace vistolo {

/// TreeView1's NodeClick, raised after the clicked node has become the selected one. The click
/// is a folder request (app/requestloop.h): it runs at once, or, while a fill or a load lets
/// events run, in its turn with the selection of its own moment; a newer click makes the fill
/// of an older one give way. Each step guarded.
void TreeView1_NodeClick(const platform::Node& node);

/// TreeView1's Expand. Sorts the node's children at once; the load of the folders below it is a
/// folder request that waits for a load under way and may run inside a fill's yield.
/// Unguarded.
void TreeView1_Expand(const platform::Node& node);

} // namespace vistolo
