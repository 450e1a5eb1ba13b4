#include "app/globals.h"

namespace vistolo {

void resetSharedState() {
    PercorsoCorrente.clear();
    FotoCorrente = 0;
    Interrompi = platform::False;
    InRipetizione = platform::False;
    PercorsoExplorer.clear();
    CartellaWindows.clear();
}

} // namespace vistolo
