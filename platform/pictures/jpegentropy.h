#pragma once

#include "platform/pictures/jpegheader.h"

#include <array>
#include <cstdint>
#include <vector>

// Walking a JPEG's entropy-coded data MCU by MCU without decoding its pixels: each block's
// Huffman codes are read and their coefficients passed over, and only what a decoder starting
// at a later MCU needs is kept: where that MCU's bits begin and the DC value each component has
// reached. The walk takes the very bits libjpeg takes, code for code.
namespace platform::jpeg {

/// The canonical codes of a table: codes[k] of sizes[k] bits for the k-th value, in the file's
/// order. Empty when the counts give more codes of a length than it has room for.
struct Codes {
    std::vector<std::uint16_t> codes;
    std::vector<std::uint8_t> sizes;
};
Codes canonicalCodes(const HuffmanTable& table);

/// A place in the data: the bit (from the first bit of the file, a stuffed zero byte never
/// counted as one) where an MCU begins, the MCU's number counted by whoever walked there, and
/// the DC value each component had reached before it.
struct Mark {
    std::uint64_t bit = 0;
    std::int32_t mcu = 0;
    std::array<std::int32_t, 4> dc{};
};

/// a + b wrapped to 32 bits, as libjpeg's sum of DC differences comes out: a valid file's
/// differences may add up past the range of an int (libjpeg keeps the low 16 bits of each
/// coefficient, which the wrap leaves as they are).
constexpr std::int32_t wrappingSum(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
/// a - b wrapped to 32 bits likewise.
constexpr std::int32_t wrappingDifference(std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}

/// A decoder of one table's codes: a look-up of the first nine bits, then the longer codes.
class HuffmanDecoder {
public:
    HuffmanDecoder() = default;
    explicit HuffmanDecoder(const HuffmanTable& table);
    bool valid() const { return valid_; }

    /// The value of the code at the top of bits (left-aligned, at least 16 of them), and its
    /// length in length; -1 when no code of the table starts there.
    int decode(std::uint64_t bits, int& length) const {
        const std::uint16_t hit = quick_[bits >> (64 - QuickBits)];
        if (hit != 0) {
            length = hit >> 8;
            return hit & 0xFF;
        }
        return slow(bits, length);
    }

private:
    static constexpr int QuickBits = 9;
    int slow(std::uint64_t bits, int& length) const;

    bool valid_ = false;
    std::array<std::uint16_t, 1 << QuickBits> quick_{};
    std::array<std::int32_t, 18> maxCode_{};
    std::array<std::int32_t, 18> valueOffset_{};
    std::vector<std::uint8_t> values_;
};

/// One walker over the bytes [0, end) of a file held in memory, from any byte (where the
/// file's data begins for a true walk; anywhere, for one that guesses its way in).
class Walker {
public:
    Walker(const Layout& layout, const std::uint8_t* file, std::size_t end);
    bool valid() const { return valid_; }

    /// Starts at a mark: its bit, its count and its DC values.
    void startAt(const Mark& mark);
    /// Walks one MCU; false when a code is not in its table, or the data ended before (a marker
    /// or the end of the bytes held: ended()), so that what comes after is not the file's.
    bool step();
    /// After a code that is in no table (a walker that guessed its way in and has not found the
    /// file's own steps yet): passes a bit and takes the next one for an MCU's start, counting
    /// afresh from 0.
    void guessAfter();
    /// Where the walker is: at the start of an MCU after step().
    Mark mark() const;
    bool ended() const { return ended_; }

private:
    void fill();
    void take(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    std::uint32_t read(int n) {
        const auto v = static_cast<std::uint32_t>(bits_ >> (64 - n));
        take(n);
        return v;
    }
    bool block(int component);

    const Layout& layout_;
    const std::uint8_t* file_;
    std::size_t end_;
    bool valid_ = true;
    std::array<HuffmanDecoder, 4> dcDecoders_;
    std::array<HuffmanDecoder, 4> acDecoders_;
    std::size_t next_ = 0;   ///< the next byte to take into the bits
    std::uint64_t bits_ = 0; ///< left-aligned
    int count_ = 0;
    std::array<std::size_t, 8> offsets_{}; ///< where the bytes in bits_ came from, in turn
    std::uint32_t taken_ = 0;              ///< bytes taken into bits_ so far
    int padding_ = 0; ///< the zero bits after the data's end at the bottom of bits_
    bool ended_ = false;
    std::int32_t mcu_ = 0;
    std::array<std::int32_t, 4> dc_{};
};

} // namespace platform::jpeg
