#include "sheet/scrolling.h"

#include "app/foto.h"
#include "app/globals.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"
#include "platform/core/twips.h"
#include "sheet/sheet_geometry.h"

#include <QApplication>

#include <algorithm>
#include <cmath>

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace {

// One unit of the bar's value is this much sheet.
constexpr std::int32_t TwipsPerUnit = 50;

// Twips of small moves not yet made, less than one unit, signed as the moves that left them, and
// the bar's value they were left at: once anything else has moved the bar (a click on it, a new
// fill), they are dropped.
std::int32_t pendingTwips = 0;
std::int32_t pendingAt = 0;
const ModuleState scrollingState([] {
    pendingTwips = 0;
    pendingAt = 0;
});

// Sets the bar's value to a target brought within its range (which runs from the minimum down to
// a maximum below it, too); the bar raises Change when the value changes.
void moveBarTo(std::int64_t target) {
    Foto& f = FOTO();
    if (test([&] { return f.VScroll1.visible() == platform::False; }))
        return;
    const std::int64_t lo = std::min(f.VScroll1.min(), f.VScroll1.max());
    const std::int64_t hi = std::max(f.VScroll1.min(), f.VScroll1.max());
    const auto value = static_cast<std::int32_t>(std::clamp(target, lo, hi));
    step([&] { f.VScroll1.setValue(value); });
}

// The row step: the window's, or the templates' before the window has set it.
std::int64_t rowStep() {
    const Foto& f = FOTO();
    if (f.AltezzaRiga > 0)
        return f.AltezzaRiga;
    return platform::guarded::valueOr(
        [&] { return sheet_geometry::rowStep(f.Foto1(0).height(), f.Label1(0).height()); },
        std::int16_t{0});
}

// Moves by units towards the bar's maximum.
void moveBarBy(std::int64_t units) {
    const Foto& f = FOTO();
    const std::int64_t towardsEnd = f.VScroll1.max() < f.VScroll1.min() ? -1 : 1;
    moveBarTo(static_cast<std::int64_t>(f.VScroll1.value()) + towardsEnd * units);
}

} // namespace

void scrollSheetByTwips(std::int32_t twips) {
    // What is left of moves the other way is not added to this one.
    if ((pendingTwips < 0 && twips > 0) || (pendingTwips > 0 && twips < 0) ||
        FOTO().VScroll1.value() != pendingAt)
        pendingTwips = 0;
    const std::int64_t total = static_cast<std::int64_t>(pendingTwips) + twips;
    const std::int64_t units = total / TwipsPerUnit;
    pendingTwips = static_cast<std::int32_t>(total - units * TwipsPerUnit);
    if (units != 0)
        moveBarBy(units);
    pendingAt = FOTO().VScroll1.value();
}

void scrollSheetByWheel(int angle, int pixels) {
    // The wheel turns away from the user to move up, towards the sheet's top.
    std::int64_t twips = 0;
    if (pixels != 0) {
        twips = -static_cast<std::int64_t>(std::lround(platform::pixelsToTwips(pixels)));
    } else {
        // A notch of 120; finer wheels send parts of one, which add up.
        constexpr std::int64_t Notch = 120;
        twips = -static_cast<std::int64_t>(angle) * QApplication::wheelScrollLines() * rowStep() /
                Notch;
    }
    // Beyond what any bar's range needs, so that the sum never overflows.
    constexpr std::int64_t Limit = 1LL << 30;
    scrollSheetByTwips(static_cast<std::int32_t>(std::clamp(twips, -Limit, Limit)));
}

void scrollSheetByPages(std::int32_t pages) {
    pendingTwips = 0;
    const float page = platform::guarded::valueOr([] { return FOTO().Frame1.scaleHeight(); }, 0.0f);
    const auto units = static_cast<std::int64_t>(std::lround(page / TwipsPerUnit));
    moveBarBy(std::max<std::int64_t>(units, 1) * pages);
}

void scrollSheetToTop() {
    pendingTwips = 0;
    moveBarTo(FOTO().VScroll1.min());
}

void scrollSheetToEnd() {
    pendingTwips = 0;
    moveBarTo(FOTO().VScroll1.max());
}

void scrollSheetToShow(float top, float bottom) {
    pendingTwips = 0;
    const Foto& f = FOTO();
    const float inner = platform::guarded::valueOr([&] { return f.Frame1.scaleHeight(); }, 0.0f);
    // What the viewport shows of the sheet, from the bar's value.
    const float shownTop = static_cast<float>(f.VScroll1.value()) * TwipsPerUnit;
    std::int64_t target = 0;
    if (top < shownTop || bottom - top > inner)
        target = static_cast<std::int64_t>(std::floor(top / TwipsPerUnit));
    else if (bottom > shownTop + inner)
        target = static_cast<std::int64_t>(std::ceil((bottom - inner) / TwipsPerUnit));
    else
        return;
    moveBarTo(target);
}

void scrollSheetByKey(int keyCode) {
    switch (keyCode) {
    case platform::key::PageUp:
        scrollSheetByPages(-1);
        break;
    case platform::key::PageDown:
        scrollSheetByPages(1);
        break;
    case platform::key::Home:
        scrollSheetToTop();
        break;
    case platform::key::End:
        scrollSheetToEnd();
        break;
    default:
        break;
    }
}

} // namespace vistolo
