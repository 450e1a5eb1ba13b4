// The layout of the main window around the splitter, and the splitter's drag.
#include "app/foto.h"
#include "platform/guard.h"
#include "platform/numbers.h"
#include "platform/runtime.h"
#include "sheet/sheet.h"

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace {

constexpr float MinimumSize = 1500;
constexpr float HalfGap = 40;
constexpr float RightMargin = 280;
constexpr float ScrollBarOffset = 380;
constexpr float BottomMargin = 700;
constexpr float DragBound = 500;
constexpr float GhostShortening = 20;

} // namespace

float Foto::viewportWidth(bool withScrollBar) const {
    return width() - TreeView1.width() - RightMargin - (withScrollBar ? VScroll1.width() : 0.0f);
}

void Foto::Form_Resize() {
    if (test([&] { return width() < MinimumSize; }))
        step([&] { setWidth(MinimumSize); });
    if (test([&] { return height() < MinimumSize; }))
        step([&] { setHeight(MinimumSize); });
    // Every resize puts the division back at a third of the width.
    step([&] { Disponi(width() * 1 / 3); });
}

void Foto::Disponi(float p) {
    // 1 - 11: tree, splitter, viewport, sheet and scroll bar around p.
    step([&] { TreeView1.setWidth(p - HalfGap); });
    step([&] { Barra_Mobile_Vert.setLeft(p - HalfGap); });
    step([&] { Frame1.setLeft(p + HalfGap); });
    const auto placeViewport = [&] {
        if (test([&] { return VScroll1.visible() == platform::True; }))
            step([&] { Frame1.setWidth(viewportWidth(true)); });
        else
            step([&] { Frame1.setWidth(viewportWidth(false)); });
    };
    placeViewport();
    step([&] { Frame1.setTop(TreeView1.top()); });
    step([&] { TreeView1.setHeight(height() - BottomMargin); });
    step([&] { Frame1.setHeight(TreeView1.height()); });
    step([&] { Picture1.setTop(0); });
    step([&] { Picture1.setLeft(0); });
    const auto sheetSize = [&] {
        step([&] { Picture1.setHeight(Frame1.height()); });
        step([&] { Picture1.setWidth(Frame1.width()); });
    };
    sheetSize();
    step([&] { VScroll1.setLeft(width() - ScrollBarOffset); });
    step([&] { VScroll1.setTop(Frame1.top()); });
    step([&] { VScroll1.setHeight(Frame1.height()); });
    step([&] { Barra_Mobile_Vert.setTop(TreeView1.top()); });
    step([&] { Barra_Mobile_Vert.setHeight(TreeView1.height()); });

    // 12. The re-flow, with the viewport hidden while the thumbnails move.
    std::int32_t n = 0;
    const auto reflow = [&] {
        step([&] { Frame1.setVisible(platform::False); });
        n = platform::guarded::valueOr([&] { return File1.listCount(); }, 0);
        RiflussoMiniature(n);
    };
    reflow();
    // The scroll bar follows the re-flowed sheet: shown when the sheet runs below the viewport,
    // hidden when it fits, the viewport's width following; otherwise rows could be out of reach
    // or columns cut off after the window shrinks or grows. A second re-flow fits the new width
    // (narrower only adds rows and wider only removes them, so the decision stands).
    // Without thumbnails the sheet keeps the viewport's outer size and needs no bar.
    const bool tooTall =
        n > 0 &&
        platform::guarded::valueOr([&] { return Picture1.height() > Frame1.scaleHeight(); }, false);
    const bool barShown =
        platform::guarded::valueOr([&] { return VScroll1.visible() == platform::True; }, false);
    if (tooTall != barShown) {
        step([&] { VScroll1.setVisible(platform::flag(tooTall)); });
        placeViewport();
        step([&] { Picture1.setWidth(Frame1.width()); });
        reflow();
    }
    step([&] { Frame1.setVisible(platform::True); });
    step([] { AggiornaScorrimento(); });
}

void Foto::Barra_Mobile_Vert_MouseDown(const platform::MouseArgs&) {
    Barra_Fissa_Vert.move(Barra_Mobile_Vert.left(), Barra_Mobile_Vert.top(),
                          static_cast<float>(platform::toInt16(Barra_Mobile_Vert.width()) / 2),
                          Barra_Mobile_Vert.height() - GhostShortening);
    Barra_Fissa_Vert.setVisible(platform::True);
    Trascinamento = platform::True;
}

void Foto::Barra_Mobile_Vert_MouseMove(const platform::MouseArgs& args) {
    platform::setMousePointer(platform::pointer::SizeWE);
    if (Trascinamento == platform::False)
        return;
    const float x = Barra_Mobile_Vert.left() + args.x;
    if (x < DragBound)
        Barra_Fissa_Vert.setLeft(DragBound);
    else if (x > width() - DragBound)
        Barra_Fissa_Vert.setLeft(width() - DragBound);
    else
        Barra_Fissa_Vert.setLeft(x);
}

void Foto::Barra_Mobile_Vert_MouseUp(const platform::MouseArgs&) {
    Disponi(Barra_Fissa_Vert.left());
    Barra_Fissa_Vert.setVisible(platform::False);
    Trascinamento = platform::False;
}

} // namespace vistolo
