#include "platform/pictures/jpegrestart.h"

#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"
#include "platform/pictures/jpegseek.h"

#include <algorithm>

namespace platform::jpeg {

std::optional<std::vector<qsizetype>> findIntervals(const Layout& layout, const std::uint8_t* file,
                                                    std::size_t size,
                                                    const std::vector<std::int32_t>& intervals,
                                                    int pieces) {
    const auto from = std::size_t(layout.dataStart);
    if (intervals.empty() || intervals.front() < 0 || from > size ||
        !std::is_sorted(intervals.begin(), intervals.end()))
        return std::nullopt;
    // Each piece lists the markers whose 0xFF lies in it: a restart marker's second byte is
    // never 0 (a stuffed byte) nor 0xFF (a fill byte), so a marker is told where it stands.
    const std::size_t n = std::size_t(std::max(1, pieces));
    std::vector<std::vector<qsizetype>> found(n);
    const std::atomic<bool>* cancelled = decodecancel::flag();
    Scheduler::program().runAll(Lane::Decode, n, [&](std::size_t i) {
        const decodecancel::Scope scope(cancelled);
        const std::size_t begin = from + (size - from) * i / n;
        const std::size_t end = from + (size - from) * (i + 1) / n;
        for (std::size_t k = begin; k < end && k + 1 < size; ++k) {
            if (file[k] == 0xFF && file[k + 1] >= 0xD0 && file[k + 1] <= 0xD7)
                found[i].push_back(qsizetype(k + 2));
            if (k % 65536 == 0 && decodecancel::requested())
                return;
        }
    });
    if (decodecancel::requested())
        return std::nullopt;
    std::vector<qsizetype> starts{qsizetype(from)};
    for (const auto& piece : found)
        starts.insert(starts.end(), piece.begin(), piece.end());
    // The markers are numbered 0 to 7 in turn: one missing or out of turn (a broken file) would
    // put every interval after it in another's place.
    for (std::size_t k = 1; k < starts.size(); ++k)
        if (file[starts[k] - 1] != 0xD0 + ((k - 1) & 7))
            return std::nullopt;
    std::vector<qsizetype> out;
    for (const std::int32_t interval : intervals) {
        if (std::size_t(interval) >= starts.size())
            return std::nullopt;
        out.push_back(starts[std::size_t(interval)]);
    }
    return out;
}

int restartRowAtOrAbove(const Layout& layout, int row, std::int32_t& interval) {
    const std::int64_t ri = layout.restartInterval;
    for (int r = row; r > 0; --r)
        if (ri > 0 && (std::int64_t(r) * layout.mcusPerRow) % ri == 0) {
            interval = std::int32_t(std::int64_t(r) * layout.mcusPerRow / ri);
            return r;
        }
    interval = 0;
    return 0;
}

} // namespace platform::jpeg
