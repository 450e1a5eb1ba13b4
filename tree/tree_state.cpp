#include "tree/tree_state.h"

namespace vistolo {

void resetTreeState() {
    IconaCorrente = 0;
    IndiceGenitore = 0;
    IndiceIcona = 0;
    LimiteEspansione = 0;
    InfoFile = SHFILEINFO();
    NodoPrecedente = platform::Node();
}

} // namespace vistolo
