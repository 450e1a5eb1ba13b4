#include "platform/pictures/gifdecoder.h"

#include "platform/pictures/filecursor.h"
#include "platform/pictures/imagesink.h"

#include <array>
#include <vector>

namespace platform {

namespace {

constexpr int MaxCodes = 4096;

// The low three bits of flags give the size: 0 means 2 colours, 7 means 256. A short read gives an
// empty list, never a partly filled one.
QList<QRgb> readPalette(FileCursor& in, int flags) {
    QList<QRgb> colours;
    const int count = 2 << (flags & 7);
    QByteArray bytes(count * 3, Qt::Uninitialized);
    if (in.read(bytes.data(), bytes.size()) < bytes.size())
        return {};
    for (int i = 0; i < count; ++i)
        colours << qRgb(uchar(bytes[3 * i]), uchar(bytes[3 * i + 1]), uchar(bytes[3 * i + 2]));
    return colours;
}

// True only when the zero-length block that closes the chain was read; a negative byte or a failed
// skip is a failure.
bool skipSubBlocks(FileCursor& in) {
    for (;;) {
        const int n = in.byte();
        if (n <= 0)
            return n == 0;
        if (!in.skip(n))
            return false;
    }
}

// The codes of LZW data split in sub-blocks, least significant bit first. -1 at the end of the
// data (a zero-length block, or the end of the file).
class CodeReader {
public:
    explicit CodeReader(FileCursor& in)
        : in_(in) {}

    int next(int width) {
        // Codes are at most 12 bits wide, so no more than 11 bits are held when a byte is added
        // and the 32-bit buffer cannot overflow. A code may straddle two sub-blocks: the bits held
        // stay while the next length byte is read.
        while (count_ < width) {
            if (left_ == 0) {
                if (ended_)
                    return -1;
                left_ = in_.byte();
                if (left_ <= 0) {
                    ended_ = true;
                    left_ = 0;
                    return -1;
                }
            }
            const int b = in_.byte();
            if (b < 0) {
                ended_ = true;
                left_ = 0;
                return -1;
            }
            --left_;
            bits_ |= quint32(b) << count_;
            count_ += 8;
        }
        const int code = int(bits_ & ((1u << width) - 1));
        bits_ >>= width;
        count_ -= width;
        return code;
    }

private:
    FileCursor& in_;
    quint32 bits_ = 0;
    int count_ = 0;
    int left_ = 0;
    bool ended_ = false;
};

// The rows of an interlaced image in the order they are stored: every eighth from 0, every
// eighth from 4, every fourth from 2, every second from 1.
int storedRow(int index, int height, bool interlaced) {
    if (!interlaced)
        return index;
    const int passes[4][2] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
    for (const auto& [start, step] : passes) {
        // The number of rows in this pass, rounded up. With height 10 the passes hold 2, 1, 2 and
        // 5 rows, so index 3 passes over the first two and is the first of the third: row 2.
        const int inPass = height > start ? (height - start + step - 1) / step : 0;
        if (index < inPass)
            return start + index * step;
        index -= inPass;
    }
    return -1;
}

} // namespace

GifDecoder::GifDecoder(const HostFile& file)
    : RowDecoder(file) {
    const QByteArray head = file.readAt(0, 13);
    if (head.size() < 13 || !(head.startsWith("GIF87a") || head.startsWith("GIF89a")))
        return;
    const auto u16 = [](const QByteArray& b, int at) {
        return int(uchar(b[at])) | int(uchar(b[at + 1])) << 8;
    };
    size_ = QSize(u16(head, 6), u16(head, 8));
    if (size_.isEmpty())
        return;
    const int flags = uchar(head[10]);
    FileCursor in(file, 13);
    QList<QRgb> global;
    if (flags & 0x80)
        global = readPalette(in, flags);
    for (;;) {
        const int block = in.byte();
        if (block == 0x21) {
            const int label = in.byte();
            if (label == 0xF9) { // graphic control: the transparent colour, when it has one
                const int length = in.byte();
                QByteArray body(4, '\0');
                if (length < 4 || in.read(body.data(), 4) < 4 || !in.skip(length - 4))
                    return;
                transparent_ = (uchar(body[0]) & 1) ? uchar(body[3]) : -1;
            } else if (label < 0) {
                return;
            }
            if (!skipSubBlocks(in))
                return;
        } else if (block == 0x2C) {
            QByteArray d(9, '\0');
            if (in.read(d.data(), 9) < 9)
                return;
            frame_ = QRect(u16(d, 0), u16(d, 2), u16(d, 4), u16(d, 6));
            const int imageFlags = uchar(d[8]);
            interlaced_ = imageFlags & 0x40;
            palette_ = (imageFlags & 0x80) ? readPalette(in, imageFlags) : global;
            minimumCodeSize_ = in.byte();
            if (minimumCodeSize_ < 1 || minimumCodeSize_ > 11)
                return;
            dataAt_ = in.pos();
            break;
        } else {
            return; // the trailer before any image, or garbage
        }
    }
    // Indices beyond the palette show black; the transparent one shows nothing.
    palette_.resize(256, qRgb(0, 0, 0));
    if (transparent_ >= 0)
        palette_[transparent_] = qRgba(0, 0, 0, 0);
    valid_ = true;
}

qint64 GifDecoder::bufferBytes() const {
    // A row in indices and in colours, and the LZW table.
    return qint64(frame_.width()) * 5 + MaxCodes * 8;
}

QImage GifDecoder::decodeInto(ImageSink& sink) const {
    if (!sink.isValid())
        return {};
    const QRect shown = frame_ & QRect(QPoint(0, 0), size_);
    const int width = frame_.width();
    const int height = frame_.height();
    if (shown.isEmpty() || width == 0 || height == 0)
        return sink.take();

    std::vector<uchar> indices(static_cast<size_t>(width));
    std::vector<QRgb> colours(static_cast<size_t>(shown.width()));
    int x = 0;
    int rowIndex = 0;
    // Hands on the row's first n pixels (all of them but where the data ends within it).
    const auto putRow = [&](int n) {
        const int y = frame_.top() + storedRow(rowIndex++, height, interlaced_);
        const int from = shown.left() - frame_.left();
        const int count = std::min(n - from, shown.width());
        if (y < shown.top() || y > shown.bottom() || count <= 0)
            return;
        for (int i = 0; i < count; ++i)
            colours[size_t(i)] = palette_.at(indices[size_t(from + i)]);
        sink.put(y, shown.left(), count, colours.data());
    };
    const auto place = [&](uchar index) {
        indices[size_t(x++)] = index;
        if (x < width)
            return true;
        x = 0;
        putRow(width);
        // Rows stored in order: once past the sink's last row, the rest would be dropped.
        return rowIndex < height &&
               (interlaced_ || frame_.top() + rowIndex <= sink.window().bottom());
    };

    // The LZW table: each code is a shorter code's string and one more index.
    std::array<quint16, MaxCodes> prefix{};
    std::array<uchar, MaxCodes> suffix{};
    std::array<uchar, MaxCodes> first{};
    std::array<uchar, MaxCodes> string{};
    const int clear = 1 << minimumCodeSize_;
    const int end = clear + 1;
    for (int i = 0; i < clear; ++i) {
        suffix[size_t(i)] = uchar(i);
        first[size_t(i)] = uchar(i);
    }
    int next = clear + 2;
    int codeWidth = minimumCodeSize_ + 1;
    int previous = -1;
    FileCursor in(file_, dataAt_);
    CodeReader codes(in);
    // Writes a code's string, which the table holds backwards.
    const auto write = [&](int code) {
        int n = 0;
        while (code >= clear && n < MaxCodes) {
            string[size_t(n++)] = suffix[size_t(code)];
            code = prefix[size_t(code)];
        }
        string[size_t(n++)] = uchar(code);
        while (n > 0)
            if (!place(string[size_t(--n)]))
                return false;
        return true;
    };
    for (;;) {
        const int code = codes.next(codeWidth);
        if (code < 0 || code == end)
            break;
        if (code == clear) {
            next = clear + 2;
            codeWidth = minimumCodeSize_ + 1;
            previous = -1;
            continue;
        }
        bool going = true;
        if (previous < 0) {
            if (code > clear)
                break; // a string before any was made
            going = write(code);
        } else if (code < next) {
            going = write(code);
            if (next < MaxCodes) {
                prefix[size_t(next)] = quint16(previous);
                suffix[size_t(next)] = first[size_t(code)];
                first[size_t(next)] = first[size_t(previous)];
                ++next;
            }
        } else if (code == next && next < MaxCodes) {
            prefix[size_t(next)] = quint16(previous);
            suffix[size_t(next)] = first[size_t(previous)];
            first[size_t(next)] = first[size_t(previous)];
            ++next;
            going = write(code);
        } else {
            break; // a code the table does not hold yet
        }
        if (!going)
            break;
        if (next == (1 << codeWidth) && codeWidth < 12)
            ++codeWidth;
        previous = code;
    }
    if (x > 0 && rowIndex < height)
        putRow(x);
    return sink.take();
}

} // namespace platform
