// Counts the pixels of given colours in a rectangle of an X server's screen, read from the XWD
// file that Xvfb keeps it in (-fbdir): e2e_pixels FILE X0 X1 Y0 Y1 RRGGBB... prints, for each
// colour, "n x0 y0 x1 y1": the count of its pixels with x0 <= x < x1 and y0 <= y < y1 and their
// bounding box (x1 and y1 past the last pixel), "0 0 0 0 0" for none. A rectangle reaching past
// the screen is cut to it.
#include <QFile>
#include <QString>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <vector>

namespace {

// The fields of the XWD header, 32-bit big-endian words, that the count reads.
enum Field {
    HeaderSize = 0,
    Width = 4,
    Height = 5,
    ByteOrder = 7,
    BitsPerPixel = 11,
    BytesPerLine = 12,
    RedMask = 14,
    GreenMask = 15,
    BlueMask = 16,
    Colours = 19,
    FieldCount = 25,
};

std::uint32_t bigEndian(const uchar* p) {
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

// One colour channel of a pixel, scaled to 8 bits from where its mask puts it.
std::uint32_t channel(std::uint32_t pixel, std::uint32_t mask) {
    if (mask == 0)
        return 0;
    const std::uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    const int bits = std::popcount(mask);
    return bits >= 8 ? value >> (bits - 8) : value << (8 - bits);
}

struct Box {
    std::uint32_t rgb = 0;
    long long count = 0;
    long long x0 = std::numeric_limits<long long>::max(), y0 = x0, x1 = -1, y1 = -1;
};

bool number(const char* text, long long& out) {
    bool ok = false;
    out = QByteArray(text).toLongLong(&ok);
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 7) {
        std::fprintf(stderr, "usage: %s FILE X0 X1 Y0 Y1 RRGGBB...\n", argv[0]);
        return 2;
    }
    long long rx0 = 0, rx1 = 0, ry0 = 0, ry1 = 0;
    if (!number(argv[2], rx0) || !number(argv[3], rx1) || !number(argv[4], ry0) ||
        !number(argv[5], ry1)) {
        std::fprintf(stderr, "%s: the rectangle is not four numbers\n", argv[0]);
        return 2;
    }
    std::vector<Box> boxes;
    for (int i = 6; i < argc; ++i) {
        bool ok = false;
        const QByteArray text(argv[i]);
        const uint rgb = text.toUInt(&ok, 16);
        if (!ok || text.size() != 6) {
            std::fprintf(stderr, "%s: %s is not a colour RRGGBB\n", argv[0], argv[i]);
            return 2;
        }
        boxes.push_back({rgb});
    }

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const qint64 size = file.size();
    const uchar* data = size >= FieldCount * 4 ? file.map(0, size) : nullptr;
    if (!data) {
        std::fprintf(stderr, "%s: %s is no screen\n", argv[0], argv[1]);
        return 1;
    }
    std::uint32_t field[FieldCount];
    for (int i = 0; i < FieldCount; ++i)
        field[i] = bigEndian(data + 4 * i);
    const qint64 start = qint64(field[HeaderSize]) + qint64(field[Colours]) * 12;
    const qint64 width = field[Width], height = field[Height], line = field[BytesPerLine];
    if (field[BitsPerPixel] != 32 || line < width * 4 || start + line * height > size) {
        std::fprintf(stderr, "%s: %s is not a screen of 32-bit pixels\n", argv[0], argv[1]);
        return 1;
    }
    const bool lsbFirst = field[ByteOrder] == 0;

    const long long x0 = std::max(rx0, 0LL), x1 = std::min(rx1, width);
    const long long y0 = std::max(ry0, 0LL), y1 = std::min(ry1, height);
    for (long long y = y0; y < y1; ++y) {
        const uchar* p = data + start + y * line + x0 * 4;
        for (long long x = x0; x < x1; ++x, p += 4) {
            const std::uint32_t pixel = lsbFirst ? std::uint32_t(p[3]) << 24 |
                                                       std::uint32_t(p[2]) << 16 |
                                                       std::uint32_t(p[1]) << 8 | p[0]
                                                 : bigEndian(p);
            const std::uint32_t rgb = channel(pixel, field[RedMask]) << 16 |
                                      channel(pixel, field[GreenMask]) << 8 |
                                      channel(pixel, field[BlueMask]);
            for (Box& b : boxes) {
                if (b.rgb != rgb)
                    continue;
                ++b.count;
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x + 1);
                b.y1 = std::max(b.y1, y + 1);
            }
        }
    }
    for (const Box& b : boxes) {
        if (b.count)
            std::printf("%lld %lld %lld %lld %lld\n", b.count, b.x0, b.y0, b.x1, b.y1);
        else
            std::printf("0 0 0 0 0\n");
    }
    return 0;
}
