#include "app/globals.h"

namespace vistolo {

void resetSharedState() {
    PercorsoCorrente.clear();
    IconaCorrente = 0;
    FotoCorrente = 0;
    Interrompi = platform::False;
    InRipetizione = platform::False;
    IndiceGenitore = 0;
    IndiceIcona = 0;
    LimiteEspansione = 0;
    PercorsoExplorer.clear();
    CartellaWindows.clear();
    InfoFile = SHFILEINFO();
    NodoPrecedente = platform::Node();
}

} // namespace vistolo
