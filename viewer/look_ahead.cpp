#include "viewer/look_ahead.h"

#include <algorithm>
#include <cmath>

namespace vistolo {

namespace {

constexpr int CalmAhead = 3;
constexpr int FastAhead = 4;
constexpr int MostAhead = 8;
// The parts beyond the minimum may hold this much together.
constexpr qint64 AheadBytes = qint64(72) << 20;
// The pace a calm viewer is made ready for: a burst of clicks at ten a second.
constexpr double BurstMs = 100;
// Decodes shorter than this keep the least: a picture not decoded ahead is sharp within this
// time anyway, so looking further would only hold more memory (a baseline photo's part, whose
// decode can take more than 60 ms on a loaded machine, among them).
constexpr double ShortDecodeMs = 100;

} // namespace

int picturesAhead(double decodeMs, double intervalMs, bool fast, qint64 partBytes) {
    const int least = fast ? FastAhead : CalmAhead;
    const double interval = fast ? intervalMs : BurstMs;
    if (!(decodeMs >= ShortDecodeMs) || !(interval > 0))
        return least;
    const int fits =
        partBytes > 0 ? int(std::min<qint64>(MostAhead, AheadBytes / partBytes)) : MostAhead;
    const double wanted = std::ceil(decodeMs / interval) + 1;
    const int most = std::max(least, fits);
    return std::clamp(wanted > most ? most : int(wanted), least, most);
}

} // namespace vistolo
