#pragma once

#include "platform/pictures/picturefile.h"

#include <QByteArray>

#include <algorithm>
#include <cstring>

namespace platform {

/// Walks a file forward through a window of 64 KB (or of the bytes given), for following its
/// blocks and decoding its pixels without reading it whole. Past the end of the file every read
/// comes back short.
class FileCursor {
public:
    /// The window a cursor reads through unless given another.
    static constexpr qint64 DefaultWindowBytes = qint64(1) << 16;

    FileCursor(const HostFile& file, qint64 pos, qint64 window = DefaultWindowBytes)
        : file_(file)
        , pos_(pos)
        , windowBytes_(window) {}

    qint64 pos() const { return pos_; }
    /// Moves to pos; false when that lies past the end of the file.
    bool seek(qint64 pos) {
        pos_ = pos;
        return pos >= 0 && pos <= file_.size();
    }
    bool skip(qint64 n) { return n >= 0 && seek(pos_ + n); }
    /// The next byte, or -1 at the end of the file.
    int byte() {
        if (!ensure())
            return -1;
        return static_cast<unsigned char>(window_[pos_++ - start_]);
    }
    int u16le() {
        const int lo = byte();
        const int hi = byte();
        return hi < 0 ? -1 : lo | hi << 8;
    }
    int u16be() {
        const int hi = byte();
        const int lo = byte();
        return lo < 0 ? -1 : lo | hi << 8;
    }
    /// Reads up to n bytes into into; returns how many there were before the end of the file.
    qint64 read(char* into, qint64 n) {
        qint64 done = 0;
        while (done < n && ensure()) {
            const qint64 left = start_ + window_.size() - pos_;
            const qint64 take = std::min(left, n - done);
            std::memcpy(into + done, window_.constData() + (pos_ - start_), size_t(take));
            pos_ += take;
            done += take;
        }
        return done;
    }
    /// Moves to the next byte of value b; false (at the end) when there is none.
    bool find(unsigned char b) {
        while (ensure()) {
            const char* from = window_.constData() + (pos_ - start_);
            const qint64 left = start_ + window_.size() - pos_;
            if (const void* hit = std::memchr(from, b, size_t(left))) {
                pos_ += static_cast<const char*>(hit) - from;
                return true;
            }
            pos_ += left;
        }
        return false;
    }

private:
    bool ensure() {
        if (pos_ >= start_ && pos_ < start_ + window_.size())
            return true;
        window_ = file_.readAt(pos_, windowBytes_);
        start_ = pos_;
        return !window_.isEmpty();
    }

    const HostFile& file_;
    qint64 pos_;
    qint64 windowBytes_;
    qint64 start_ = 0;
    QByteArray window_;
};

} // namespace platform
