/*
 * Collects reset functions as ModuleState objects are constructed, and runs them in that order
 * once the shared variables are cleared.
 */
#include "app/globals.h"

#include <vector>

namespace vistolo {

namespace {

std::vector<void (*)()>& moduleResets() {
    // Built on first use, so a ModuleState constructed during another file's static initialization
    // can already register.
    static std::vector<void (*)()> resets;
    return resets;
}

} // namespace

ModuleState::ModuleState(void (*reset)()) {
    moduleResets().push_back(reset);
}

void resetSharedState() {
    PercorsoCorrente.clear();
    FotoCorrente = 0;
    Interrompi = platform::False;
    InRipetizione = platform::False;
    PercorsoExplorer.clear();
    CartellaWindows.clear();
    for (void (*reset)() : moduleResets())
        reset();
}

} // namespace vistolo
