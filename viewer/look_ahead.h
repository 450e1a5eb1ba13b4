#pragma once

#include <QtGlobal>

namespace vistolo {

/// What the look-ahead is sized by: how long a part takes to decode and the time between the
/// last two steps.
struct LookAheadPace {
    double decodeMs = 0;
    double intervalMs = 0;
};

/// How many pictures the viewer decodes ahead in the direction of travel: enough that a part
/// started at a step is ready when the clicks reach it, its decode time over the time between
/// two clicks and one more (for the spread of the launches and the load of the machine). A fast
/// pace (clicks the same way less than 300 ms apart) is measured by its own last interval; a calm
/// one is made ready for a burst at ten clicks a second. Never fewer than 3 at a calm pace and 4
/// at a fast one (what short decodes need), never more than 8, and no more than fit in 72 MB of
/// parts beside those (partBytes each, the window's area), so a big window keeps the minimum.
/// Decodes shorter than 100 ms keep the minimum (a picture not decoded ahead is sharp within that
/// anyway), as do decodeMs 0 (nothing decoded yet) and an interval of 0 or less.
int picturesAhead(double decodeMs, double intervalMs, bool fast, qint64 partBytes);

} // namespace vistolo
