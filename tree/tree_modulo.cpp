#include "tree/tree_modulo.h"

namespace vistolo::TREE_MODULO {

void CreaAlbero() {
    // The tree of drives and folders is built by the folder tree's own work; until then the
    // window starts with an empty tree.
}

} // namespace vistolo::TREE_MODULO
