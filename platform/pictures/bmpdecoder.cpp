#include "platform/pictures/bmpdecoder.h"

#include "platform/pictures/filecursor.h"
#include "platform/pictures/imagesink.h"

#include <QtEndian>

#include <bit>
#include <cstdlib>
#include <vector>

namespace platform {

namespace {

constexpr quint32 Rgb = 0;
constexpr quint32 Rle8 = 1;
constexpr quint32 Rle4 = 2;
constexpr quint32 BitFields = 3;

// Pixels are decoded and handed on in pieces of this many, however wide the bitmap: a multiple
// of 8, so that a piece of a row of 1 or 4 bits starts on a byte.
constexpr int Piece = 4096;

// A field beyond the bytes read counts as 0, so a short header never causes a read past the
// buffer.
quint32 le32(const QByteArray& b, int at) {
    return b.size() >= at + 4 ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
quint16 le16(const QByteArray& b, int at) {
    return b.size() >= at + 2 ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

} // namespace

int BmpDecoder::Mask::operator()(quint32 pixel) const {
    if (max == 0)
        return 0;
    const quint32 value = (pixel & mask) >> shift;
    // Scales to 0..255, rounding to nearest: in a 5-bit channel (max 31) the value 16 gives (4080
    // + 15) / 31 = 132. The product needs 64 bits because a mask may be 32 bits wide.
    return int((quint64(value) * 255 + max / 2) / max);
}

void BmpDecoder::setMasks(quint32 red, quint32 green, quint32 blue, quint32 alpha) {
    const auto make = [](quint32 mask) {
        Mask m;
        m.mask = mask;
        // A missing channel keeps max at 0, which the call operator reads as 0; going on would
        // give a shift of 32, which is undefined.
        if (mask == 0)
            return m;
        m.shift = std::countr_zero(mask);
        // For 0x03E0 the shift is 5 and the run is 5 bits, so max is 31. For 0x0F0F, which has a
        // hole, only 0x000F is kept.
        const int bits = std::countr_one(mask >> m.shift);
        m.max = bits >= 32 ? 0xFFFFFFFFu : (quint32(1) << bits) - 1;
        m.mask = m.max << m.shift; // a mask with holes counts its lowest run of bits
        return m;
    };
    red_ = make(red);
    green_ = make(green);
    blue_ = make(blue);
    alpha_ = make(alpha);
    alphaMask_ = alpha_.mask;
}

BmpDecoder::BmpDecoder(const HostFile& file)
    : RowDecoder(file) {
    const QByteArray head = file.readAt(0, 14 + 124);
    if (!head.startsWith("BM") || head.size() < 26)
        return;
    const quint32 headerSize = le32(head, 14);
    qint64 width = 0;
    qint64 height = 0;
    int planes = 0;
    quint32 coloursUsed = 0;
    int entryBytes = 4;
    if (headerSize == 12) { // OS/2 1.x
        width = qint16(le16(head, 18));
        height = qint16(le16(head, 20));
        planes = le16(head, 22);
        bitCount_ = le16(head, 24);
        entryBytes = 3;
    } else if (headerSize == 40 || headerSize == 64 || headerSize == 108 || headerSize == 124) {
        if (head.size() < 14 + 40)
            return;
        width = qint32(le32(head, 18));
        height = qint32(le32(head, 22));
        planes = le16(head, 26);
        bitCount_ = le16(head, 28);
        compression_ = le32(head, 30);
        coloursUsed = le32(head, 46);
    } else {
        return;
    }
    topDown_ = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || planes != 1)
        return;
    const int b = bitCount_;
    if (b != 1 && b != 4 && b != 8 && b != 16 && b != 24 && b != 32)
        return;
    const bool known = compression_ == Rgb || (compression_ == Rle8 && b == 8) ||
                       (compression_ == Rle4 && b == 4) ||
                       (compression_ == BitFields && (b == 16 || b == 32));
    if (!known || (topDown_ && (compression_ == Rle8 || compression_ == Rle4)))
        return;
    size_ = QSize(int(width), int(height));

    qint64 paletteAt = 14 + qint64(headerSize);
    if (compression_ == BitFields) {
        if (headerSize >= 108) {
            setMasks(le32(head, 54), le32(head, 58), le32(head, 62), le32(head, 66));
        } else {
            const QByteArray masks = file.readAt(paletteAt, 12);
            if (masks.size() < 12)
                return;
            setMasks(le32(masks, 0), le32(masks, 4), le32(masks, 8), 0);
            paletteAt += 12;
        }
    } else if (b == 16) {
        setMasks(0x7C00, 0x03E0, 0x001F, 0);
    } else if (b >= 24) {
        setMasks(0x00FF0000, 0x0000FF00, 0x000000FF, 0);
    }
    const quint32 offBits = le32(head, 10);
    pixelsAt_ = std::max<qint64>(offBits, paletteAt);

    if (b <= 8) {
        const qint64 most = qint64(1) << b;
        if (coloursUsed > most)
            return;
        qint64 count = coloursUsed ? coloursUsed : most;
        // A palette never reaches into the pixels: an OS/2 bitmap may hold fewer colours than
        // its bit count allows, and say so only by where its pixels start.
        if (offBits > paletteAt)
            count = std::min(count, (qint64(offBits) - paletteAt) / entryBytes);
        // A file whose pixels' offset lies inside its headers has them after its palette.
        if (offBits < paletteAt)
            pixelsAt_ = paletteAt + count * entryBytes;
        const QByteArray entries = file.readAt(paletteAt, count * entryBytes);
        for (qint64 i = 0; i + entryBytes <= entries.size(); i += entryBytes)
            palette_ << qRgb(uchar(entries[i + 2]), uchar(entries[i + 1]), uchar(entries[i]));
    }
    // Indices beyond the palette show black.
    palette_.resize(b <= 8 ? 1 << b : 0, qRgb(0, 0, 0));
    valid_ = true;
}

qint64 BmpDecoder::bufferBytes() const {
    // A piece of a row in bytes and in pixels.
    return Piece * 8;
}

QImage BmpDecoder::decodeInto(ImageSink& sink) const {
    if (!sink.isValid())
        return {};
    const QRect window = sink.window();
    FileCursor in(file_, pixelsAt_);
    std::vector<QRgb> pixels(Piece);
    std::vector<uchar> bytes(Piece * 4);
    const int width = size_.width();
    const int height = size_.height();

    if (compression_ == Rle8 || compression_ == Rle4) {
        const bool four = compression_ == Rle4;
        qint64 x = 0;
        qint64 row = 0; // from the bottom
        // Rows come from the bottom: past the window's top row nothing more is kept.
        while (row < height && height - 1 - row >= window.top()) {
            const int count = in.byte();
            const int code = in.byte();
            if (code < 0)
                break;
            if (count > 0) { // a run: one colour, or two alternating ones in RLE4
                const QRgb first = palette_.at(four ? code >> 4 : code);
                const QRgb second = four ? palette_.at(code & 15) : first;
                for (int i = 0; i < count; ++i)
                    pixels[size_t(i)] = i % 2 ? second : first;
                if (x < width)
                    sink.put(int(height - 1 - row), int(x), count, pixels.data());
                x += count;
            } else if (code == 0) { // end of line
                x = 0;
                ++row;
            } else if (code == 1) { // end of bitmap
                break;
            } else if (code == 2) { // delta: right and up
                const int dx = in.byte();
                const int dy = in.byte();
                if (dy < 0)
                    break;
                x += dx;
                row += dy;
            } else { // code literal indices, padded to 16 bits
                qint64 n = four ? (code + 1) / 2 : code;
                n += n & 1;
                if (in.read(reinterpret_cast<char*>(bytes.data()), n) < n)
                    break;
                for (int i = 0; i < code; ++i)
                    pixels[size_t(i)] = palette_.at(
                        four ? (i % 2 ? bytes[size_t(i / 2)] & 15 : bytes[size_t(i / 2)] >> 4)
                             : bytes[size_t(i)]);
                if (x < width)
                    sink.put(int(height - 1 - row), int(x), code, pixels.data());
                x += code;
            }
        }
        return sink.take();
    }

    // Only the window's rows are read, each from the byte where the window's first column lies
    // (every eighth pixel starts on a byte, whatever the bits a pixel).
    const int b = bitCount_;
    const qint64 stride = (qint64(width) * b + 31) / 32 * 4;
    const int left = window.left() / 8 * 8;
    const int right = window.right() + 1;
    // In the file's order, which the cursor's window reads ahead.
    const int firstRow = topDown_ ? window.top() : height - 1 - window.bottom();
    for (qint64 i = firstRow; i < firstRow + window.height(); ++i) {
        const int y = int(topDown_ ? i : height - 1 - i);
        in.seek(pixelsAt_ + i * stride + qint64(left) * b / 8);
        for (int from = left; from < right; from += Piece) {
            const int n = std::min(Piece, right - from);
            const qint64 want = (qint64(n) * b + 7) / 8;
            const qint64 got = in.read(reinterpret_cast<char*>(bytes.data()), want);
            std::fill(bytes.begin() + got, bytes.begin() + want, uchar(0));
            const uchar* p = bytes.data();
            for (int k = 0; k < n; ++k) {
                QRgb c = 0;
                switch (b) {
                case 1:
                    c = palette_.at((p[k / 8] >> (7 - k % 8)) & 1);
                    break;
                case 4:
                    c = palette_.at(k % 2 ? p[k / 2] & 15 : p[k / 2] >> 4);
                    break;
                case 8:
                    c = palette_.at(p[k]);
                    break;
                case 16: {
                    const quint32 v = quint32(p[2 * k]) | quint32(p[2 * k + 1]) << 8;
                    c = qRgba(red_(v), green_(v), blue_(v), alphaMask_ ? alpha_(v) : 255);
                    break;
                }
                case 24:
                    c = qRgb(p[3 * k + 2], p[3 * k + 1], p[3 * k]);
                    break;
                default: {
                    const quint32 v = qFromLittleEndian<quint32>(p + 4 * k);
                    c = qRgba(red_(v), green_(v), blue_(v), alphaMask_ ? alpha_(v) : 255);
                }
                }
                pixels[size_t(k)] = c;
            }
            sink.put(y, from, n, pixels.data());
        }
    }
    return sink.take();
}

} // namespace platform
