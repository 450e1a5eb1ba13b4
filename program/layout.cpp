#include "program/layout.h"

#include "app/foto.h"
#include "app/window_geometry.h"
#include "platform/controls/runtime.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"
#include "sheet/sheet.h"

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace geometry = window_geometry;
using geometry::MinimumSize;

void FOTO_Resize() {
    Foto& f = FOTO();
    if (test([&] { return f.width() < MinimumSize; }))
        step([&] { f.setWidth(MinimumSize); });
    if (test([&] { return f.height() < MinimumSize; }))
        step([&] { f.setHeight(MinimumSize); });
    // Every resize puts the division back at a third of the width.
    step([&] { Disponi(geometry::divisionAtResize(f.width())); });
}

void Disponi(float p) {
    Foto& f = FOTO();
    // Tree, splitter, viewport, sheet and scroll bar around p.
    step([&] { f.TreeView1.setWidth(geometry::treeWidth(p)); });
    step([&] { f.Barra_Mobile_Vert.setLeft(geometry::treeWidth(p)); });
    step([&] { f.Frame1.setLeft(geometry::viewportLeft(p)); });
    const auto placeViewport = [&] {
        if (test([&] { return f.VScroll1.visible() == platform::True; }))
            step([&] { f.Frame1.setWidth(f.viewportWidth(true)); });
        else
            step([&] { f.Frame1.setWidth(f.viewportWidth(false)); });
    };
    placeViewport();
    step([&] { f.Frame1.setTop(f.TreeView1.top()); });
    step([&] { f.TreeView1.setHeight(geometry::treeHeight(f.height())); });
    step([&] { f.Frame1.setHeight(f.TreeView1.height()); });
    step([&] { f.Picture1.setTop(0); });
    step([&] { f.Picture1.setLeft(0); });
    const auto sheetSize = [&] {
        step([&] { f.Picture1.setHeight(f.Frame1.height()); });
        step([&] { f.Picture1.setWidth(f.Frame1.width()); });
    };
    sheetSize();
    step([&] { f.VScroll1.setLeft(geometry::scrollBarLeft(f.width())); });
    step([&] { f.VScroll1.setTop(f.Frame1.top()); });
    step([&] { f.VScroll1.setHeight(f.Frame1.height()); });
    step([&] { f.Barra_Mobile_Vert.setTop(f.TreeView1.top()); });
    step([&] { f.Barra_Mobile_Vert.setHeight(f.TreeView1.height()); });

    // The re-flow, with the viewport's drawing held while the thumbnails move: it is drawn once,
    // when they all stand in their places. It is not hidden for the time, which would take the
    // keyboard from the sheet (the toolkit moves the focus out of a hidden control).
    std::int32_t n = 0;
    const auto reflow = [&] {
        step([&] { f.Frame1.holdDrawing(true); });
        n = thumbnailsOnSheet();
        RiflussoMiniature(n);
    };
    reflow();
    // The scroll bar follows the re-flowed sheet: shown when the sheet runs below the viewport,
    // hidden when it fits, the viewport's width following; otherwise rows could be out of reach
    // or columns cut off after the window shrinks or grows. A second re-flow fits the new width
    // (narrower only adds rows and wider only removes them, so the decision stands).
    // Without thumbnails the sheet keeps the viewport's outer size and needs no bar.
    const bool tooTall =
        n > 0 && platform::guarded::valueOr(
                     [&] { return f.Picture1.height() > f.Frame1.scaleHeight(); }, false);
    const bool barShown =
        platform::guarded::valueOr([&] { return f.VScroll1.visible() == platform::True; }, false);
    if (tooTall != barShown) {
        step([&] { f.VScroll1.setVisible(platform::flag(tooTall)); });
        placeViewport();
        step([&] { f.Picture1.setWidth(f.Frame1.width()); });
        reflow();
    }
    step([&] { f.Frame1.holdDrawing(false); });
    step([] { AggiornaScorrimento(); });
}

void Barra_Mobile_Vert_MouseDown() {
    Foto& f = FOTO();
    f.Barra_Fissa_Vert.move(f.Barra_Mobile_Vert.left(), f.Barra_Mobile_Vert.top(),
                            geometry::ghostWidth(f.Barra_Mobile_Vert.width()),
                            geometry::ghostHeight(f.Barra_Mobile_Vert.height()));
    f.Barra_Fissa_Vert.setVisible(platform::True);
    f.Trascinamento = platform::True;
}

void Barra_Mobile_Vert_MouseMove(float mouseX) {
    Foto& f = FOTO();
    platform::setMousePointer(platform::pointer::SizeWE);
    if (f.Trascinamento == platform::False)
        return;
    f.Barra_Fissa_Vert.setLeft(geometry::ghostLeft(f.Barra_Mobile_Vert.left() + mouseX, f.width()));
}

void Barra_Mobile_Vert_MouseUp() {
    Foto& f = FOTO();
    Disponi(f.Barra_Fissa_Vert.left());
    f.Barra_Fissa_Vert.setVisible(platform::False);
    f.Trascinamento = platform::False;
}

} // namespace vistolo
