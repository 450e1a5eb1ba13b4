/*
 * Turns a file's Huffman tables into look-ups and steps through sequential entropy-coded data one
 * MCU at a time, summing the DC differences and dropping the other coefficients. A walk begins
 * with startAt(); each step() then reads one MCU's blocks, and mark() gives a place where another
 * startAt() can go on. The bits sit left-aligned in a 64-bit window that fill() tops up, with
 * zeros once the data has ended, so an MCU counts as the file's only after count_ has been checked
 * against padding_.
 */
#include "platform/pictures/jpegentropy.h"

namespace platform::jpeg {

// A length whose last code would be all ones is refused too: two codes of 1 bit leave code at 2,
// which is not below 1 << 1.
Codes canonicalCodes(const HuffmanTable& table) {
    Codes out;
    std::uint32_t code = 0;
    for (std::size_t l = 1; l <= 16; ++l) {
        for (int i = 0; i < table.counts[l]; ++i) {
            out.codes.push_back(std::uint16_t(code++));
            out.sizes.push_back(std::uint8_t(l));
        }
        // More codes of this length than it has room for: no decoder takes the table.
        if (code >= (std::uint32_t(1) << l) && table.counts[l] != 0)
            return {};
        // Counts of one 2-bit code and five 3-bit codes give 00, then 010 to 110.
        code <<= 1;
    }
    if (out.codes.size() != table.values.size())
        return {};
    return out;
}

HuffmanDecoder::HuffmanDecoder(const HuffmanTable& table) {
    const Codes codes = canonicalCodes(table);
    if (codes.codes.empty())
        return;
    values_ = table.values;
    // No prefix is as low as -1, so slow() passes over a length without codes.
    maxCode_.fill(-1);
    std::size_t p = 0;
    for (std::size_t l = 1; l <= 16; ++l) {
        if (table.counts[l] == 0)
            continue;
        // In the table of 00 and 010 to 110, length 3 begins at p = 1 with code 2: the offset is
        // -1, and code 6 finds value 5.
        valueOffset_[l] = std::int32_t(p) - std::int32_t(codes.codes[p]);
        p += table.counts[l];
        maxCode_[l] = codes.codes[p - 1];
    }
    for (std::size_t k = 0; k < codes.codes.size(); ++k) {
        const int size = codes.sizes[k];
        if (size > QuickBits)
            continue;
        // Every nine-bit prefix that begins with the code gets its entry: 010 fills 128 to 191. As
        // size is at least 1, an entry of 0 means no code this short.
        const std::uint32_t first = std::uint32_t(codes.codes[k]) << (QuickBits - size);
        const std::uint32_t n = std::uint32_t(1) << (QuickBits - size);
        for (std::uint32_t i = 0; i < n; ++i)
            quick_[first + i] = std::uint16_t(size << 8 | values_[k]);
    }
    valid_ = true;
}

int HuffmanDecoder::slow(std::uint64_t bits, int& length) const {
    // Codes of each length are numbered after those shorter: the first length whose highest
    // code is not below the bits' prefix holds it.
    for (int l = QuickBits + 1; l <= 16; ++l) {
        const auto code = static_cast<std::int32_t>(bits >> (64 - l));
        if (code <= maxCode_[std::size_t(l)]) {
            length = l;
            return values_[std::size_t(valueOffset_[std::size_t(l)] + code)];
        }
    }
    return -1;
}

Walker::Walker(const Layout& layout, const std::uint8_t* file, std::size_t end)
    : layout_(layout)
    , file_(file)
    , end_(end) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (layout.dc[i].present)
            dcDecoders_[i] = HuffmanDecoder(layout.dc[i]);
        if (layout.ac[i].present)
            acDecoders_[i] = HuffmanDecoder(layout.ac[i]);
    }
    for (const Component& c : layout.components)
        if (!dcDecoders_[std::size_t(c.dcTable)].valid() ||
            !acDecoders_[std::size_t(c.acTable)].valid())
            valid_ = false;
}

void Walker::startAt(const Mark& mark) {
    next_ = static_cast<std::size_t>(mark.bit / 8);
    bits_ = 0;
    count_ = 0;
    taken_ = 0;
    padding_ = 0;
    ended_ = false;
    // Bit 8003 fills from byte 1000, then drops 3 bits.
    fill();
    take(int(mark.bit % 8));
    mcu_ = mark.mcu;
    dc_ = mark.dc;
}

void Walker::fill() {
    while (count_ <= 56) {
        std::uint8_t byte = 0;
        std::size_t from = end_;
        // Once padding has begun no more of the file is read, so next_ stays on the marker.
        if (padding_ == 0 && next_ < end_) {
            byte = file_[next_];
            from = next_;
            if (byte != 0xFF) {
                ++next_;
            } else if (next_ + 1 < end_ && file_[next_ + 1] == 0) {
                next_ += 2; // a stuffed zero follows every 0xFF of the data
            } else {
                byte = 0; // a marker, or the end of the bytes held: the data ends
                from = end_;
            }
        }
        if (from == end_)
            padding_ += 8;
        // The window holds eight bytes at most, so eight places in turn are enough for mark().
        offsets_[taken_ & 7] = from;
        ++taken_;
        bits_ |= std::uint64_t(byte) << (56 - count_);
        count_ += 8;
    }
}

bool Walker::block(int component) {
    const Component& c = layout_.components[std::size_t(component)];
    const HuffmanDecoder& dc = dcDecoders_[std::size_t(c.dcTable)];
    const HuffmanDecoder& ac = acDecoders_[std::size_t(c.acTable)];
    // A code of 16 bits at most and a value of 15 fit in 32.
    if (count_ < 32)
        fill();
    int length = 0;
    int s = dc.decode(bits_, length);
    if (s < 0)
        return false;
    take(length);
    if (s != 0) {
        // With s = 3, 4 to 7 stand for themselves and 0 to 3 for -7 to -4.
        const std::uint32_t r = read(s);
        // A value of s bits below half its range stands for a negative difference.
        const std::int32_t d = r < (std::uint32_t(1) << (s - 1))
                                   ? std::int32_t(r) - (std::int32_t(1) << s) + 1
                                   : std::int32_t(r);
        dc_[std::size_t(component)] = wrappingSum(dc_[std::size_t(component)], d);
    }
    for (int k = 1; k < 64; ++k) {
        if (count_ < 32)
            fill();
        s = ac.decode(bits_, length);
        if (s < 0)
            return false;
        take(length);
        const int run = s >> 4;
        s &= 15;
        if (s != 0) {
            k += run;
            take(s);
        } else {
            if (run != 15)
                break; // the end of the block
            // Sixteen zeros: 15 here and one by the loop's own step.
            k += 15;
        }
    }
    return true;
}

bool Walker::step() {
    if (ended_)
        return false;
    for (const int component : layout_.blockComponents)
        if (!block(component)) {
            // After a failure the walker stands inside an MCU, so mark() gives no MCU start until
            // guessAfter() or startAt().
            ended_ = count_ < padding_;
            return false;
        }
    if (count_ < padding_) { // bits past the data's end were taken
        ended_ = true;
        return false;
    }
    ++mcu_;
    return true;
}

void Walker::guessAfter() {
    if (count_ < 32)
        fill();
    take(1);
    mcu_ = 0;
    dc_ = {};
}

Mark Walker::mark() const {
    Mark m;
    const std::uint32_t holding = std::uint32_t(count_ + 7) / 8;
    // With no bit held, the next is the first of the byte still to take.
    const std::size_t byte =
        holding == 0 ? (padding_ != 0 ? end_ : next_) : offsets_[(taken_ - holding) & 7];
    // With 61 bits held, the oldest of eight bytes has 5 left, so the mark is 3 bits into it.
    m.bit = std::uint64_t(byte) * 8 + std::uint64_t((8 - count_ % 8) % 8);
    m.mcu = mcu_;
    m.dc = dc_;
    return m;
}

} // namespace platform::jpeg
