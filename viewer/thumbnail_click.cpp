#include "viewer/thumbnail_click.h"

#include "app/foto.h"
#include "app/globals.h"
#include "viewer/zoom.h"

namespace vistolo {

void Foto1_MouseUp(std::int32_t index, const platform::MouseArgs& args) {
    if (args.button == platform::mouse::Left) {
        FotoCorrente = index;
        ZOOM().show();
    }
    if (args.button == platform::mouse::Right) {
        FotoCorrente = index;
        Foto& f = FOTO();
        // At the mouse; for the keyboard's right click, at the point of the thumbnail it gives.
        f.popupMenu(f.Generale, f.Foto1(index).screenPoint(args.x, args.y));
    }
}

} // namespace vistolo
