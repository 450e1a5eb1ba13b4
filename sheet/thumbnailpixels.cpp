#include "sheet/thumbnailpixels.h"

#include "app/foto.h"
#include "platform/core/scheduler.h"

#include <QObject>

#include <algorithm>
#include <atomic>
#include <limits>
#include <map>
#include <set>
#include <vector>

namespace vistolo::thumbnailpixels {

namespace {

struct State {
    qint64 budget = DisplayImageBudget;
    qint64 held = 0;
    std::map<std::int32_t, qint64> holding; ///< thumbnails whose pixels count, by index
    std::set<std::int32_t> pending;         ///< asked to decode again, not answered yet
    std::set<std::int32_t> failed;          ///< no longer decode: not asked again
    std::set<std::int32_t> standIns;        ///< placed with a stand-in, their own decode asked for
    std::int32_t last = 0;                  ///< the highest thumbnail placed
    // What a decode asked for checks when its turn comes: a fill since, or a viewport moved
    // far away, makes it of no use.
    std::atomic<std::uint64_t> generation{0};
    std::atomic<std::int32_t> wantedFirst{0};
    std::atomic<std::int32_t> wantedLast{-1};
    QObject* inbox = nullptr; ///< on the GUI thread: where the decodes report
};

State& state() {
    static State s;
    return s;
}

// The sheet's span in the viewport, in twips of the sheet: [top, bottom).
struct Span {
    float top = 0;
    float bottom = 0;
};

Span viewportSpan(Foto& f) {
    const float top = -f.Picture1.top();
    return {top, top + f.Frame1.scaleHeight()};
}

// Where thumbnail k's row begins; thumbnails lie in rows in their order, so this grows with k.
float topOf(Foto& f, std::int32_t k) {
    return f.Foto1.exists(k) ? f.Foto1(k).top() : std::numeric_limits<float>::lowest();
}

// How far thumbnail k's row lies from the viewport, in twips; 0 when it can be seen.
float distance(Foto& f, const Span& seen, std::int32_t k) {
    if (!f.Foto1.exists(k))
        return std::numeric_limits<float>::max();
    const float top = f.Foto1(k).top();
    const float bottom = top + static_cast<float>(f.AltezzaRiga);
    return std::max({0.0f, top - seen.bottom, seen.top - bottom});
}

// The first thumbnail among 1 .. last whose row ends below y, or last + 1.
std::int32_t firstEndingBelow(Foto& f, std::int32_t last, float y) {
    std::int32_t lo = 1;
    std::int32_t hi = last + 1;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo) / 2;
        if (topOf(f, mid) + static_cast<float>(f.AltezzaRiga) > y)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The last thumbnail among 1 .. last whose row begins above y, or 0.
std::int32_t lastBeginningAbove(Foto& f, std::int32_t last, float y) {
    std::int32_t lo = 0;
    std::int32_t hi = last;
    while (lo < hi) {
        const std::int32_t mid = lo + (hi - lo + 1) / 2;
        if (topOf(f, mid) < y)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

void count(State& s, std::int32_t k, qint64 bytes) {
    const auto it = s.holding.find(k);
    if (it != s.holding.end()) {
        s.held -= it->second;
        s.holding.erase(it);
    }
    if (bytes > 0) {
        s.holding.emplace(k, bytes);
        s.held += bytes;
    }
}

// Past the budget, the thumbnail farthest from the viewport gives its pixels back, again and
// again. Rows follow the order of the thumbnails, so the farthest is the first or the last of
// those holding pixels.
void enforce(State& s, Foto& f) {
    if (s.held <= s.budget)
        return;
    const Span seen = viewportSpan(f);
    while (s.held > s.budget && !s.holding.empty()) {
        const auto first = s.holding.begin();
        const auto last = std::prev(s.holding.end());
        const float toFirst = distance(f, seen, first->first);
        const float toLast = distance(f, seen, last->first);
        const auto farthest = toLast >= toFirst ? last : first;
        if (std::max(toFirst, toLast) == 0)
            return; // everything that holds pixels can be seen
        if (f.Foto1.exists(farthest->first))
            if (const platform::PictureRef p = f.Foto1(farthest->first).picture())
                p->releaseDisplay();
        s.held -= farthest->second;
        s.holding.erase(farthest);
    }
}

void restored(std::uint64_t generation, std::int32_t k, const platform::PictureRef& picture,
              bool failed) {
    State& s = state();
    if (generation != s.generation.load())
        return;
    s.pending.erase(k);
    if (failed)
        s.failed.insert(k);
    Foto& f = FOTO();
    if (!f.Foto1.exists(k) || f.Foto1(k).picture() != picture || picture->displayReleased())
        return;
    count(s, k, picture->displayBytes());
    // Drawn again with its pixels.
    f.Foto1(k).setPicture(picture);
    enforce(s, f);
}

void restore(State& s, Foto& f, std::int32_t k, platform::Priority priority) {
    if (s.holding.count(k) || s.pending.count(k) || s.failed.count(k) || !f.Foto1.exists(k))
        return;
    const platform::PictureRef picture = f.Foto1(k).picture();
    if (!picture || !picture->displayReleased())
        return;
    if (!s.inbox)
        s.inbox = new QObject;
    s.pending.insert(k);
    const std::uint64_t generation = s.generation.load();
    platform::Scheduler::program().post(
        platform::Lane::Decode, priority,
        [&s, generation, k, picture] {
            const bool wanted = generation == s.generation.load() && k >= s.wantedFirst.load() &&
                                k <= s.wantedLast.load();
            const bool failed = wanted && !picture->restoreDisplay();
            QMetaObject::invokeMethod(
                s.inbox,
                [generation, k, picture, failed] { restored(generation, k, picture, failed); },
                Qt::QueuedConnection);
        },
        &s);
}

// A thumbnail placed with a stand-in (a camera's thumbnail) gets the decode of its own picture
// after what is in sight, wherever it lies: once they are done, every thumbnail shows its file.
// These are asked for once and not dropped when the viewport moves.
void replaceStandIn(State& s, std::int32_t k, const platform::PictureRef& picture) {
    if (!s.inbox)
        s.inbox = new QObject;
    s.standIns.insert(k);
    const std::uint64_t generation = s.generation.load();
    platform::Scheduler::program().post(
        platform::Lane::Decode, platform::Priority::Prefetch,
        [&s, generation, k, picture] {
            const bool failed = generation == s.generation.load() && !picture->restoreDisplay();
            QMetaObject::invokeMethod(
                s.inbox,
                [generation, k, picture, failed] {
                    State& st = state();
                    if (generation == st.generation.load())
                        st.standIns.erase(k);
                    restored(generation, k, picture, failed);
                },
                Qt::QueuedConnection);
        },
        &s.standIns);
}

} // namespace

void reset() {
    State& s = state();
    ++s.generation;
    platform::Scheduler::program().drop(&s);
    platform::Scheduler::program().drop(&s.standIns);
    s.standIns.clear();
    s.held = 0;
    s.holding.clear();
    s.pending.clear();
    s.failed.clear();
    s.last = 0;
    s.wantedFirst = 0;
    s.wantedLast = -1;
}

void placed(std::int32_t k) {
    State& s = state();
    Foto& f = FOTO();
    if (!f.Foto1.exists(k))
        return;
    s.last = std::max(s.last, k);
    const platform::PictureRef picture = f.Foto1(k).picture();
    count(s, k, picture ? picture->displayBytes() : 0);
    if (picture && picture->displayStandsIn() && !s.standIns.count(k))
        replaceStandIn(s, k, picture);
    enforce(s, f);
}

int replacing() {
    return int(state().standIns.size());
}

void viewportMoved() {
    State& s = state();
    if (s.last == 0)
        return;
    Foto& f = FOTO();
    const Span seen = viewportSpan(f);
    const float ahead = seen.bottom - seen.top;
    const std::int32_t firstSeen = firstEndingBelow(f, s.last, seen.top);
    const std::int32_t lastSeen = lastBeginningAbove(f, s.last, seen.bottom);
    const std::int32_t first = firstEndingBelow(f, s.last, seen.top - ahead);
    const std::int32_t last = lastBeginningAbove(f, s.last, seen.bottom + ahead);
    s.wantedFirst = first;
    s.wantedLast = last;
    // What waits was asked for an older place of the viewport: it is asked again in the order of
    // this one. (A decode that runs meanwhile and one asked again find the pixels back; the
    // second costs nothing.)
    platform::Scheduler::program().drop(&s);
    s.pending.clear();
    // What can be seen first, then the viewport below (where a scroll mostly goes), then above.
    // Those in sight are what the user waits for; those near it, work for later.
    for (std::int32_t k = firstSeen; k <= lastSeen; ++k)
        restore(s, f, k, platform::Priority::InSight);
    for (std::int32_t k = std::max(lastSeen + 1, first); k <= last; ++k)
        restore(s, f, k, platform::Priority::Prefetch);
    for (std::int32_t k = std::min(firstSeen - 1, last); k >= first; --k)
        restore(s, f, k, platform::Priority::Prefetch);
    enforce(s, f);
}

qint64 held() {
    return state().held;
}

int restoring() {
    return static_cast<int>(state().pending.size());
}

void setBudget(qint64 bytes) {
    state().budget = bytes;
}

} // namespace vistolo::thumbnailpixels
