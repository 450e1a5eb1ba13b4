#include "platform/pictures/jpegseek.h"

#include "platform/core/threadpool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace platform::jpeg {

namespace {

WorkerPool& seekPool() {
    static WorkerPool pool(WorkerPool::cores());
    return pool;
}

struct Piece {
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<Mark> marks; ///< each MCU's start, in turn, since the walker last guessed
    bool reachedEnd = false; ///< the last mark is the first at or past to
    std::atomic<bool> claimed{false};
};

// What the walks share. A worker takes a piece only once it has claimed it, so one that starts
// after the search has ended finds every piece claimed and touches nothing else.
struct Search {
    Layout layout;
    const std::uint8_t* file = nullptr;
    std::size_t size = 0;
    std::int32_t target = 0;
    std::vector<Piece> pieces;
    std::mutex mutex;
    std::condition_variable done;
    int finished = 0;
};

// Walks piece i: from the data's start for the first, from a guess for the others.
void walk(Search& s, std::size_t i) {
    Piece& piece = s.pieces[i];
    Walker w(s.layout, s.file, s.size);
    if (w.valid()) {
        Mark start;
        start.bit = std::uint64_t(piece.from) * 8;
        w.startAt(start);
        const std::uint64_t end = std::uint64_t(piece.to) * 8;
        piece.marks.reserve((piece.to - piece.from) / 16);
        piece.marks.push_back(w.mark());
        for (;;) {
            if (i == 0 && piece.marks.back().mcu == s.target)
                break;
            if (!w.step()) {
                if (i == 0 || w.ended())
                    break;
                // A guess gone wrong: what it marked was never the file's.
                piece.marks.clear();
                w.guessAfter();
                piece.marks.push_back(w.mark());
                continue;
            }
            piece.marks.push_back(w.mark());
            if (piece.marks.back().bit >= end) {
                piece.reachedEnd = true;
                break;
            }
        }
    }
    const std::lock_guard lock(s.mutex);
    ++s.finished;
    s.done.notify_all();
}

bool claim(Piece& p) {
    return !p.claimed.exchange(true);
}

// A mark of a piece counted as the true walk counts, the two having met at sync.
Mark setOff(const Mark& m, const Mark& truth, const Mark& sync) {
    Mark out = m;
    out.mcu = m.mcu - sync.mcu + truth.mcu;
    for (std::size_t c = 0; c < 4; ++c)
        out.dc[c] = m.dc[c] - sync.dc[c] + truth.dc[c];
    return out;
}

// Joins the pieces' walks into the true one, up to the target.
std::optional<Mark> join(const Search& s) {
    const std::vector<Mark>& first = s.pieces[0].marks;
    if (first.empty())
        return std::nullopt;
    if (first.back().mcu == s.target)
        return first.back();
    if (!s.pieces[0].reachedEnd)
        return std::nullopt;
    Mark t = first.back();
    Walker w(s.layout, s.file, s.size);
    bool walking = false;
    std::size_t i = 1;
    for (;;) {
        if (t.mcu == s.target)
            return t;
        // Pieces whose marks all lie behind the true walk are passed.
        while (i < s.pieces.size() &&
               (s.pieces[i].marks.empty() || s.pieces[i].marks.back().bit < t.bit))
            ++i;
        if (i < s.pieces.size()) {
            const std::vector<Mark>& marks = s.pieces[i].marks;
            const auto at =
                std::lower_bound(marks.begin(), marks.end(), t.bit,
                                 [](const Mark& m, std::uint64_t b) { return m.bit < b; });
            if (at != marks.end() && at->bit == t.bit) {
                const auto k = std::size_t(at - marks.begin());
                const auto ahead = std::size_t(s.target - t.mcu);
                if (k + ahead < marks.size())
                    return setOff(marks[k + ahead], t, *at);
                if (!s.pieces[i].reachedEnd)
                    return std::nullopt; // that walker met the data's end or a broken code
                t = setOff(marks.back(), t, *at);
                walking = false;
                ++i;
                continue;
            }
        }
        // Not in step with any piece yet: the true walk takes one more MCU itself.
        if (!walking) {
            w.startAt(t);
            walking = true;
        }
        if (!w.step())
            return std::nullopt;
        t = w.mark();
    }
}

} // namespace

std::optional<Mark> findMcu(const Layout& layout, const std::uint8_t* file, std::size_t size,
                            std::int32_t target, int pieces) {
    const auto from = std::size_t(layout.dataStart);
    if (target < 0 || from >= size)
        return std::nullopt;
    auto search = std::make_shared<Search>();
    search->layout = layout;
    search->file = file;
    search->size = size;
    search->target = target;
    const std::size_t n = std::size_t(std::max(1, pieces));
    search->pieces = std::vector<Piece>(n);
    for (std::size_t i = 0; i < n; ++i) {
        search->pieces[i].from = from + (size - from) * i / n;
        search->pieces[i].to = from + (size - from) * (i + 1) / n;
    }
    for (std::size_t i = 1; i < n; ++i)
        seekPool().start([search, i] {
            if (claim(search->pieces[i]))
                walk(*search, i);
        });
    // This thread walks what no worker has taken yet, the first piece first; then waits for the
    // pieces the workers took, which are running.
    for (std::size_t i = 0; i < n; ++i)
        if (claim(search->pieces[i]))
            walk(*search, i);
    {
        std::unique_lock lock(search->mutex);
        search->done.wait(lock, [&] { return search->finished == int(n); });
    }
    return join(*search);
}

} // namespace platform::jpeg
