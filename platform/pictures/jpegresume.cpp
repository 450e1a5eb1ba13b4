#include "platform/pictures/jpegresume.h"

#include <algorithm>
#include <array>

namespace platform::jpeg {

namespace {

// A table's codes by value: size 0 for a value the table has no code for.
struct Encoder {
    std::array<std::uint16_t, 256> code{};
    std::array<std::uint8_t, 256> size{};

    explicit Encoder(const HuffmanTable& table) {
        const Codes codes = canonicalCodes(table);
        for (std::size_t k = 0; k < codes.codes.size(); ++k) {
            code[table.values[k]] = codes.codes[k];
            size[table.values[k]] = codes.sizes[k];
        }
    }
    bool has(int value) const { return size[std::size_t(value)] != 0; }
};

// Bits written most significant first, each 0xFF byte followed by a stuffed zero.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out)
        : out_(out) {}
    void put(std::uint32_t bits, int n) {
        for (int i = n - 1; i >= 0; --i) {
            pending_ = pending_ << 1 | ((bits >> i) & 1);
            if (++count_ == 8) {
                out_ += char(pending_);
                if (pending_ == 0xFF)
                    out_ += char(0);
                pending_ = 0;
                count_ = 0;
            }
        }
    }
    int pendingBits() const { return count_; }
    std::uint32_t pending() const { return pending_; }

private:
    QByteArray& out_;
    std::uint32_t pending_ = 0;
    int count_ = 0;
};

// The magnitude of d, defined for every int (the most negative too).
std::uint32_t magnitude(std::int32_t d) {
    return d < 0 ? 0u - std::uint32_t(d) : std::uint32_t(d);
}

int bitsOf(std::int32_t d) {
    int s = 0;
    for (std::uint32_t a = magnitude(d); a != 0; a >>= 1)
        ++s;
    return s;
}

// The DC differences of a component's blocks along the row that take its DC from 0 to target,
// each of a size its table has a code for; the rest 0. Empty when that cannot be done. libjpeg
// keeps only the low 16 bits of a DC value in its coefficient, and every later value is the
// one before plus a difference, so a DC value that agrees with target in those bits decodes the
// file's rows alike: the row aims at target cut to 16 bits, which a few blocks always reach.
std::vector<std::int32_t> differences(const Encoder& dc, std::int32_t target, std::size_t blocks) {
    std::vector<std::int32_t> d;
    if (!dc.has(0))
        return d;
    std::int32_t left = static_cast<std::int16_t>(target);
    while (left != 0 && d.size() < blocks) {
        const auto a = std::int32_t(magnitude(left));
        // The largest size the table has whose smallest value is within what is left.
        int s = std::min(bitsOf(a), 15);
        while (s > 0 && !dc.has(s))
            --s;
        if (s == 0)
            return {};
        const std::int32_t step = std::min(a, (std::int32_t(1) << s) - 1);
        d.push_back(left > 0 ? step : -step);
        left -= d.back();
    }
    if (left != 0)
        return {};
    d.resize(blocks, 0);
    return d;
}

// One AC coefficient that lengthens a flat block by bits: its run and size, as a code's value.
struct Lengthener {
    int table = 0; ///< the component whose AC table has the code
    int value = 0;
    int bits = 0;
};

// The fewest coefficients (at most one a block, each used on a component with its table) whose
// lengths add up to residue more bits, modulo 8; empty when residue is 0 or cannot be reached.
std::optional<std::vector<Lengthener>> lengthenBy(int residue, const std::vector<Lengthener>& all) {
    std::array<int, 8> from;
    std::array<int, 8> by;
    from.fill(-1);
    by.fill(-1);
    from[0] = 0;
    std::vector<int> frontier{0};
    while (!frontier.empty() && from[std::size_t(residue)] < 0) {
        std::vector<int> next;
        for (const int r : frontier)
            for (std::size_t u = 0; u < all.size(); ++u) {
                const int to = (r + all[u].bits) % 8;
                if (from[std::size_t(to)] >= 0)
                    continue;
                from[std::size_t(to)] = r;
                by[std::size_t(to)] = int(u);
                next.push_back(to);
            }
        frontier = std::move(next);
    }
    if (from[std::size_t(residue)] < 0)
        return std::nullopt;
    std::vector<Lengthener> path;
    for (int r = residue; r != 0; r = from[std::size_t(r)])
        path.push_back(all[std::size_t(by[std::size_t(r)])]);
    return path;
}

} // namespace

std::optional<Resumption> resumeAtRow(const Layout& layout, const QByteArray& header,
                                      const Mark& mark, std::uint8_t markByte, int row) {
    if (row < 1 || row >= layout.mcuRows || header.size() != layout.dataStart)
        return std::nullopt;
    const std::size_t n = layout.components.size();
    std::vector<Encoder> dc;
    std::vector<Encoder> ac;
    std::vector<std::size_t> blocks(n, 0);
    for (const int c : layout.blockComponents)
        blocks[std::size_t(c)] += std::size_t(layout.mcusPerRow);
    std::vector<std::vector<std::int32_t>> diffs;
    for (std::size_t c = 0; c < n; ++c) {
        dc.emplace_back(layout.dc[std::size_t(layout.components[c].dcTable)]);
        ac.emplace_back(layout.ac[std::size_t(layout.components[c].acTable)]);
        if (!ac.back().has(0x00)) // the end of a block
            return std::nullopt;
        diffs.push_back(differences(dc.back(), mark.dc[c], blocks[c]));
        if (diffs.back().empty())
            return std::nullopt;
    }
    // The row's length as it stands, and what it must come to modulo 8: the bits of the mark's
    // byte before the mark.
    int length = 0;
    for (std::size_t c = 0; c < n; ++c)
        for (const std::int32_t d : diffs[c]) {
            const int s = bitsOf(d);
            length = (length + dc[c].size[std::size_t(s)] + s + ac[c].size[0]) % 8;
        }
    const int wanted = int(mark.bit % 8);
    std::vector<Lengthener> all;
    for (std::size_t c = 0; c < n; ++c)
        for (int value = 1; value < 256; ++value)
            if ((value & 15) != 0 && ac[c].has(value))
                all.push_back({int(c), value, ac[c].size[std::size_t(value)] + (value & 15)});
    const auto extra = lengthenBy(((wanted - length) % 8 + 8) % 8, all);
    if (!extra)
        return std::nullopt;
    std::vector<std::vector<int>> lengtheners(n); // by component, one for each of its blocks
    for (const Lengthener& l : *extra)
        lengtheners[std::size_t(l.table)].push_back(l.value);
    for (std::size_t c = 0; c < n; ++c)
        if (lengtheners[c].size() > blocks[c])
            return std::nullopt;

    Resumption out;
    out.head =
        withHeight(layout, header, layout.mcuHeight + layout.height - row * layout.mcuHeight);
    BitWriter bits(out.head);
    std::vector<std::size_t> next(n, 0);
    for (int m = 0; m < layout.mcusPerRow; ++m)
        for (const int component : layout.blockComponents) {
            const auto c = std::size_t(component);
            const std::size_t k = next[c]++;
            const std::int32_t d = diffs[c][k];
            const int s = bitsOf(d);
            bits.put(dc[c].code[std::size_t(s)], dc[c].size[std::size_t(s)]);
            if (s != 0)
                bits.put(std::uint32_t(d > 0 ? d : d - 1) & ((1u << s) - 1), s);
            if (k < lengtheners[c].size()) {
                // A coefficient of the largest value of its size: its bits all ones.
                const int value = lengtheners[c][k];
                bits.put(ac[c].code[std::size_t(value)], ac[c].size[std::size_t(value)]);
                bits.put((1u << (value & 15)) - 1, value & 15);
            }
            bits.put(ac[c].code[0], ac[c].size[0]);
        }
    if (bits.pendingBits() != wanted)
        return std::nullopt;
    const auto at = qsizetype(mark.bit / 8);
    out.continueFrom = at;
    if (wanted != 0) {
        // The made-up row's last bits, then the file's bits of that byte from the mark on.
        bits.put(markByte & (0xFFu >> wanted), 8 - wanted);
        out.continueFrom = at + (markByte == 0xFF ? 2 : 1);
    }
    return out;
}

} // namespace platform::jpeg
