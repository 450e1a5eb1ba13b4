#include "platform/pictures/jpegsegments.h"

#include <algorithm>
#include <cstring>

namespace platform::jpeg {

namespace {

// The markers that stand alone, without a length: the start and end of the image, the restart
// markers, and TEM.
bool standsAlone(int code) {
    return code == 0xD8 || code == 0xD9 || code == 0x01 || (code >= 0xD0 && code <= 0xD7);
}

} // namespace

void SegmentCounter::begin(int code) {
    code_ = code;
    if (standsAlone(code)) {
        state_ = State::Marker;
        return;
    }
    ++segments_;
    state_ = State::LengthHigh;
}

bool SegmentCounter::feed(const char* data, qint64 n) {
    const auto* p = reinterpret_cast<const unsigned char*>(data);
    const auto* const end = p + n;
    while (p < end && withinLimit()) {
        switch (state_) {
        case State::Start: // the start of image, FF D8
            // Anything else is no JPEG, whose markers are counted all the same.
            if (*p++ != (startSeen_ == 0 ? 0xFF : 0xD8) || ++startSeen_ == 2)
                state_ = State::Marker;
            break;
        case State::Marker: { // between segments: stray bytes before FF are skipped
            const void* hit = std::memchr(p, 0xFF, size_t(end - p));
            p = hit ? static_cast<const unsigned char*>(hit) + 1 : end;
            if (hit)
                state_ = State::Code;
            break;
        }
        case State::Code: { // after FF: fill bytes, then the marker's code
            const int code = *p++;
            if (code != 0xFF)
                begin(code);
            break;
        }
        case State::LengthHigh:
            length_ = *p++ << 8;
            state_ = State::LengthLow;
            break;
        case State::LengthLow:
            length_ |= *p++;
            left_ = std::max(length_ - 2, 0);
            state_ = State::Body;
            break;
        case State::Body: {
            const qint64 take = std::min<qint64>(left_, end - p);
            p += take;
            left_ -= take;
            if (left_ == 0)
                state_ = code_ == 0xDA ? State::Scan : State::Marker;
            break;
        }
        case State::Scan: { // entropy-coded data: FF 00 is a byte, FF Dn a restart
            const void* hit = std::memchr(p, 0xFF, size_t(end - p));
            p = hit ? static_cast<const unsigned char*>(hit) + 1 : end;
            if (hit)
                state_ = State::ScanMarker;
            break;
        }
        case State::ScanMarker: {
            const int code = *p++;
            if (code == 0 || (code >= 0xD0 && code <= 0xD7))
                state_ = State::Scan;
            else if (code != 0xFF)
                begin(code);
            break;
        }
        }
    }
    return withinLimit();
}

bool segmentsWithinLimit(const QByteArray& jpeg) {
    SegmentCounter counter;
    return counter.feed(jpeg.constData(), jpeg.size());
}

namespace {

// The file's bytes as they are, fed once each, in order, to a counter: a read that goes past
// what was counted counts the new bytes first, and reads nothing once the limit is passed.
class CountedDevice final : public QIODevice {
public:
    explicit CountedDevice(std::unique_ptr<QIODevice> file)
        : file_(std::move(file)) {
        QIODevice::open(QIODevice::ReadOnly | QIODevice::Unbuffered);
        (void)QIODevice::seek(file_->pos());
    }
    bool isSequential() const override { return false; }
    qint64 size() const override { return file_->size(); }
    bool seek(qint64 pos) override { return QIODevice::seek(pos) && file_->seek(pos); }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (!countUpTo(file_->pos()))
            return -1;
        const qint64 at = file_->pos();
        const qint64 got = file_->read(data, maxSize);
        if (got <= 0)
            return got;
        if (at + got > counted_) {
            const qint64 fresh = at + got - counted_;
            counted_ += fresh;
            if (!counter_.feed(data + (got - fresh), fresh))
                return -1;
        }
        return got;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    // A read that starts past what was counted (a seek forward) counts the bytes it skips.
    bool countUpTo(qint64 pos) {
        if (!counter_.withinLimit())
            return false;
        if (pos <= counted_)
            return true;
        char buffer[1 << 14];
        if (!file_->seek(counted_))
            return false;
        while (counted_ < pos) {
            const qint64 got = file_->read(buffer, std::min<qint64>(sizeof buffer, pos - counted_));
            if (got <= 0)
                break;
            counted_ += got;
            if (!counter_.feed(buffer, got))
                return false;
        }
        return file_->seek(pos);
    }

    std::unique_ptr<QIODevice> file_;
    SegmentCounter counter_;
    qint64 counted_ = 0;
};

} // namespace

std::unique_ptr<QIODevice> countedDevice(std::unique_ptr<QIODevice> file) {
    if (!file)
        return nullptr;
    return std::make_unique<CountedDevice>(std::move(file));
}

} // namespace platform::jpeg
