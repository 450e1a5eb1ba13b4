/*
 * Records the chosen thumbnail as current before the viewer hook runs.
 */
#include "program/open_viewer.h"

#include "app/globals.h"

namespace program {

void openViewerAt(std::int32_t index) {
    vistolo::FotoCorrente = index;
    if (showViewer)
        showViewer();
}

} // namespace program
