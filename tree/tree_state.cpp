#include "tree/tree_state.h"

#include "app/globals.h"

namespace vistolo {

void resetTreeState() {
    IconaCorrente = 0;
    IndiceGenitore = 0;
    IndiceIcona = 0;
    LimiteEspansione = 0;
    InfoFile = SHFILEINFO();
    NodoPrecedente = platform::Node();
}

namespace {
// The tree's own variables go back with the shared state too.
const ModuleState treeState(resetTreeState);
} // namespace

} // namespace vistolo
