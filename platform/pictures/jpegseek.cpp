#include "platform/pictures/jpegseek.h"

#include "platform/core/decodecancel.h"
#include "platform/core/scheduler.h"

#include <algorithm>

namespace platform::jpeg {

namespace {

// A piece's walker marks every MCU's start at first, where it falls into step, then every
// Sparse-th: enough to meet the true walk and to reach any MCU from a mark in a few steps, in a
// memory that does not grow with the picture.
constexpr std::int32_t Dense = 4096;
constexpr std::int32_t Sparse = 64;

struct Piece {
    std::size_t from = 0;
    std::size_t to = 0;
    std::vector<Mark> marks; ///< MCUs' starts since the walker last guessed, and where it stopped
    bool reachedEnd = false; ///< the last mark is the first MCU's start at or past to
};

// The file, the MCUs sought, and the pieces each walked by a thread of its own.
struct PieceWalks {
    const Layout& layout;
    const std::uint8_t* file;
    std::size_t size;
    const std::vector<std::int32_t>& targets;
    std::vector<Piece> pieces;
};

// Walks piece i: from the data's start for the first, from a guess for the others.
void walkPiece(PieceWalks& s, std::size_t i) {
    Piece& piece = s.pieces[i];
    Walker w(s.layout, s.file, s.size);
    if (!w.valid())
        return;
    Mark start;
    start.bit = std::uint64_t(piece.from) * 8;
    w.startAt(start);
    const std::uint64_t end = std::uint64_t(piece.to) * 8;
    piece.marks.push_back(w.mark());
    Mark good = piece.marks.back(); // the last MCU's start walked to
    for (;;) {
        if (!w.step()) {
            if (i == 0 || w.ended())
                break;
            // A guess gone wrong: what it marked was never the file's.
            piece.marks.clear();
            w.guessAfter();
            piece.marks.push_back(w.mark());
            good = piece.marks.back();
            continue;
        }
        const Mark m = w.mark();
        good = m;
        // A decode no longer wanted stops its walks too.
        if (m.mcu % 256 == 0 && decodecancel::requested())
            break;
        piece.reachedEnd = m.bit >= end;
        // The first piece's walk is the true one: it ends at the last target at the latest.
        const bool last = piece.reachedEnd || (i == 0 && m.mcu == s.targets.back());
        if (last || m.mcu < Dense || m.mcu % Sparse == 0)
            piece.marks.push_back(m);
        if (last)
            break;
    }
    // Where the walk stopped short (a broken code, the data's end) is marked too.
    if (piece.marks.back().bit != good.bit)
        piece.marks.push_back(good);
}

// A mark of a piece counted as the true walk counts: the piece's walker stood at sync where the
// true walk stood at truth, so its later marks are off by the difference in count and DC values.
Mark countedAsTrueWalk(const Mark& m, const Mark& truth, const Mark& sync) {
    Mark out = m;
    out.mcu = m.mcu - sync.mcu + truth.mcu;
    for (std::size_t c = 0; c < 4; ++c)
        out.dc[c] = wrappingSum(wrappingDifference(m.dc[c], sync.dc[c]), truth.dc[c]);
    return out;
}

// The true walk's marks at the targets, leaping along the pieces' marks where it meets them.
// Throughout, t is a mark of the true walk (an MCU's start, with the count and the DC values a
// walk from the data's start gives there), t's count is not past the next target's (the targets
// before it all found), and no piece before i holds a mark past t's bit. t moves only forward: to
// a piece's mark set off by where the piece met the true walk, or by one step of a walker.
std::optional<std::vector<Mark>> trueWalkMarks(const PieceWalks& s) {
    if (s.pieces[0].marks.empty())
        return std::nullopt;
    std::vector<Mark> found;
    // The first piece's walk is the true one from its first mark on: it is in step with itself.
    Mark t = s.pieces[0].marks.front();
    Walker w(s.layout, s.file, s.size);
    bool walking = false;
    bool leapt = false; // t was just set to a mark short of the target: walk on from it
    std::size_t i = 0;
    for (;;) {
        const std::int32_t target = s.targets[found.size()];
        if (t.mcu == target) {
            found.push_back(t);
            if (found.size() == s.targets.size())
                return found;
            continue;
        }
        // Pieces whose marks all lie behind the true walk are passed.
        while (i < s.pieces.size() &&
               (s.pieces[i].marks.empty() || s.pieces[i].marks.back().bit < t.bit))
            ++i;
        if (!leapt && i < s.pieces.size()) {
            const Piece& piece = s.pieces[i];
            const std::vector<Mark>& marks = piece.marks;
            const auto at =
                std::lower_bound(marks.begin(), marks.end(), t.bit,
                                 [](const Mark& m, std::uint64_t b) { return m.bit < b; });
            if (at != marks.end() && at->bit == t.bit) {
                // In step: the piece's marks count from here. The furthest one not past the
                // target is taken; from it the target is a few steps on, or in a later piece.
                const Mark sync = *at;
                const std::int32_t local = target - t.mcu + sync.mcu;
                const auto next =
                    std::upper_bound(at, marks.end(), local,
                                     [](std::int32_t v, const Mark& m) { return v < m.mcu; });
                const Mark& furthest = *(next - 1);
                const bool beyond = next == marks.end() && furthest.mcu < local;
                if (beyond && !piece.reachedEnd)
                    return std::nullopt; // that walker met the data's end or a broken code
                t = countedAsTrueWalk(furthest, t, sync);
                walking = false;
                leapt = !beyond && furthest.mcu != local;
                if (beyond)
                    ++i;
                continue;
            }
        }
        // Not in step with any piece, or short of the target: the true walk takes one more MCU.
        leapt = false;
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

std::optional<std::vector<Mark>> findMcus(const Layout& layout, const std::uint8_t* file,
                                          std::size_t size,
                                          const std::vector<std::int32_t>& targets, int pieces) {
    const auto from = std::size_t(layout.dataStart);
    if (targets.empty() || targets.front() < 0 || from >= size ||
        !std::is_sorted(targets.begin(), targets.end()))
        return std::nullopt;
    const std::size_t n = std::size_t(std::max(1, pieces));
    PieceWalks search{layout, file, size, targets, std::vector<Piece>(n)};
    for (std::size_t i = 0; i < n; ++i) {
        search.pieces[i].from = from + (size - from) * i / n;
        search.pieces[i].to = from + (size - from) * (i + 1) / n;
    }
    const std::atomic<bool>* cancelled = decodecancel::flag();
    Scheduler::program().runAll(Lane::Decode, n, [&](std::size_t i) {
        const decodecancel::Scope scope(cancelled);
        walkPiece(search, i);
    });
    if (decodecancel::requested())
        return std::nullopt;
    return trueWalkMarks(search);
}

} // namespace platform::jpeg
