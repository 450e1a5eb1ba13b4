#include "sheet/scrolling.h"

#include "app/foto.h"
#include "platform/guard.h"
#include "platform/numbers.h"

#include <algorithm>
#include <cmath>

namespace vistolo {

using platform::guarded::step;
using platform::guarded::test;

namespace {

// One unit of the bar's value is this much sheet.
constexpr std::int32_t TwipsPerUnit = 50;

// Twips of small moves not yet made, less than one unit, signed as the moves that left them.
std::int32_t pendingTwips = 0;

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

// Moves by units towards the bar's maximum.
void moveBarBy(std::int64_t units) {
    const Foto& f = FOTO();
    const std::int64_t towardsEnd = f.VScroll1.max() < f.VScroll1.min() ? -1 : 1;
    moveBarTo(static_cast<std::int64_t>(f.VScroll1.value()) + towardsEnd * units);
}

} // namespace

void scrollSheetByTwips(std::int32_t twips) {
    // What is left of moves the other way is not added to this one.
    if ((pendingTwips < 0 && twips > 0) || (pendingTwips > 0 && twips < 0))
        pendingTwips = 0;
    const std::int64_t total = static_cast<std::int64_t>(pendingTwips) + twips;
    const std::int64_t units = total / TwipsPerUnit;
    pendingTwips = static_cast<std::int32_t>(total - units * TwipsPerUnit);
    if (units != 0)
        moveBarBy(units);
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

void Frame1_KeyDown(int keyCode, int shift) {
    (void)shift;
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
