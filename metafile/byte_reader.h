#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::metafile {

/// A bounds-checked little-endian view of bytes. A read that would pass the end yields zero and
/// marks the view as failed, so a record handler reads its fields first and checks ok() once
/// before it acts on them.
class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const unsigned char* data, std::size_t size)
        : data_(data)
        , size_(size) {}

    std::size_t size() const { return size_; }
    const unsigned char* data() const { return data_; }
    bool ok() const { return ok_; }
    void fail() { ok_ = false; }

    /// Whether count elements of elemSize bytes fit from offset on, with no overflow.
    bool fits(std::size_t offset, std::uint64_t count, std::uint64_t elemSize) const {
        if (offset > size_)
            return false;
        if (elemSize != 0 && count > (size_ - offset) / elemSize)
            return false;
        return true;
    }
    /// Marks the view failed unless fits(); returns the outcome.
    bool need(std::size_t offset, std::uint64_t count, std::uint64_t elemSize = 1) {
        if (!fits(offset, count, elemSize))
            ok_ = false;
        return ok_;
    }

    /// The bytes [offset, offset + length) as a view of their own; an empty, failed view when
    /// they do not fit.
    ByteReader sub(std::size_t offset, std::size_t length) const {
        if (!fits(offset, length, 1)) {
            ByteReader bad;
            bad.ok_ = false;
            return bad;
        }
        return ByteReader(data_ + offset, length);
    }

    std::uint8_t u8(std::size_t at) {
        if (!need(at, 1))
            return 0;
        return data_[at];
    }
    std::uint16_t u16(std::size_t at) {
        if (!need(at, 2))
            return 0;
        return static_cast<std::uint16_t>(data_[at] | (data_[at + 1] << 8));
    }
    std::int16_t i16(std::size_t at) { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::size_t at) {
        if (!need(at, 4))
            return 0;
        return static_cast<std::uint32_t>(data_[at]) |
               (static_cast<std::uint32_t>(data_[at + 1]) << 8) |
               (static_cast<std::uint32_t>(data_[at + 2]) << 16) |
               (static_cast<std::uint32_t>(data_[at + 3]) << 24);
    }
    std::int32_t i32(std::size_t at) { return static_cast<std::int32_t>(u32(at)); }
    float f32(std::size_t at) {
        const std::uint32_t bits = u32(at);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }

private:
    const unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
    bool ok_ = true;
};

} // namespace platform::metafile
