#include "sheet/sheet_keys.h"

#include "app/foto.h"
#include "platform/core/guard.h"
#include "sheet/scrolling.h"
#include "sheet/thumbnail_focus.h"

#include <algorithm>
#include <cmath>

namespace vistolo {

namespace key = platform::key;

namespace {

// The thumbnails as the sheet shows them: those placed and shown, in the list's order, which
// is the order of their rows and of the places within a row.
struct Shown {
    const Foto& f = FOTO();
    std::int32_t last = 0;

    Shown() {
        last = f.Foto1.ubound();
        // The fill loads a thumbnail before it places and shows it.
        while (last >= 1 && !has(last))
            --last;
    }
    bool has(std::int32_t k) const {
        return k >= 1 && f.Foto1.exists(k) && f.Foto1(k).visible() == platform::True;
    }
    float top(std::int32_t k) const { return f.Foto1(k).top(); }
    float left(std::int32_t k) const { return f.Foto1(k).left(); }

    // The next or previous thumbnail shown in the list from k, or 0.
    std::int32_t next(std::int32_t k) const {
        for (std::int32_t j = k + 1; j <= last; ++j)
            if (has(j))
                return j;
        return 0;
    }
    std::int32_t previous(std::int32_t k) const {
        for (std::int32_t j = std::min(k - 1, last); j >= 1; --j)
            if (has(j))
                return j;
        return 0;
    }
    std::int32_t first() const { return next(0); }

    // In the row that begins at start, the last thumbnail that stands at column x or left of
    // it (the row's first when none does): the place below or above x.
    std::int32_t inRowAt(std::int32_t start, float x) const {
        std::int32_t found = start;
        for (std::int32_t j = next(start); j != 0 && top(j) == top(start) && left(j) <= x;
             j = next(j))
            found = j;
        return found;
    }
    // One row down or up from k, at k's column; k itself on the last or the first row.
    std::int32_t rowBelow(std::int32_t k) const {
        std::int32_t j = next(k);
        while (j != 0 && top(j) == top(k))
            j = next(j);
        return j == 0 ? k : inRowAt(j, left(k));
    }
    std::int32_t rowAbove(std::int32_t k) const {
        std::int32_t j = previous(k);
        while (j != 0 && top(j) == top(k))
            j = previous(j);
        if (j == 0)
            return k;
        // The start of the row above.
        std::int32_t start = j;
        for (std::int32_t p = previous(j); p != 0 && top(p) == top(j); p = previous(p))
            start = p;
        return inRowAt(start, left(k));
    }
    // How many whole rows the viewport shows, at least one.
    std::int32_t rowsInSight() const {
        const float row = f.AltezzaRiga;
        if (row <= 0)
            return 1;
        const float inner = f.Frame1.scaleHeight();
        return std::max<std::int32_t>(1, static_cast<std::int32_t>(std::floor(inner / row)));
    }
};

std::int32_t byRows(const Shown& s, std::int32_t from, std::int32_t rows, bool down) {
    std::int32_t k = from;
    for (std::int32_t i = 0; i < rows; ++i) {
        const std::int32_t to = down ? s.rowBelow(k) : s.rowAbove(k);
        if (to == k)
            break;
        k = to;
    }
    return k;
}

// Scrolls the sheet, through its bar, so that thumbnail k and its caption are in sight.
void bringIntoSight(std::int32_t k) {
    const Foto& f = FOTO();
    const float top = f.Foto1(k).top();
    float bottom = top + f.Foto1(k).height();
    if (f.Label1.exists(k))
        bottom = std::max(bottom, f.Label1(k).top() + f.Label1(k).height());
    scrollSheetToShow(top, bottom);
}

// A click of the button on thumbnail k, as its own MouseUp receives it from the mouse.
void clickThumbnail(std::int32_t k, int button) {
    platform::Image& t = FOTO().Foto1(k);
    platform::MouseArgs a;
    a.button = button;
    a.x = t.width() / 2;
    a.y = t.height() / 2;
    t.raiseMouseUp(a);
}

} // namespace

std::int32_t thumbnailAfterKey(int keyCode, std::int32_t from) {
    const Shown s;
    if (!s.has(from))
        return 0;
    switch (keyCode) {
    case key::Left: {
        const std::int32_t p = s.previous(from);
        return p != 0 ? p : from;
    }
    case key::Right: {
        const std::int32_t n = s.next(from);
        return n != 0 ? n : from;
    }
    case key::Up:
        return s.rowAbove(from);
    case key::Down:
        return s.rowBelow(from);
    case key::PageUp:
        return byRows(s, from, s.rowsInSight(), false);
    case key::PageDown:
        return byRows(s, from, s.rowsInSight(), true);
    case key::Home:
        return s.first();
    case key::End:
        return s.last;
    default:
        return 0;
    }
}

void Frame1_KeyDown(int keyCode, int shift) {
    const std::int32_t k = focusedThumbnail();
    if (k == 0) {
        scrollSheetByKey(keyCode);
        return;
    }
    if (keyCode == key::Return || keyCode == key::Space) {
        clickThumbnail(k, platform::mouse::Left);
        return;
    }
    if (keyCode == key::Menu || (keyCode == key::F10 && shift == platform::mouse::Shift)) {
        clickThumbnail(k, platform::mouse::Right);
        return;
    }
    const std::int32_t to = thumbnailAfterKey(keyCode, k);
    if (to == 0)
        return;
    focusThumbnail(to);
    platform::guarded::step([&] { bringIntoSight(to); });
}

} // namespace vistolo
