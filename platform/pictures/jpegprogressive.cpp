#include "platform/pictures/jpegprogressive.h"

#include "platform/core/decodecancel.h"
#include "platform/pictures/filecursor.h"
#include "platform/pictures/jpegentropy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::jpeg {

namespace {

// One component: its blocks, padded to whole MCUs as libjpeg's buffer is, and the coefficients
// kept of those in a rectangle of them, one band of rows at a time.
struct Plane {
    int id = 0;
    int h = 1;
    int v = 1;
    int wide = 0;   ///< blocks across that hold the picture
    int high = 0;   ///< and down
    int stride = 0; ///< blocks across, padded to whole MCUs
    int rows = 0;
    /// The side of the block libjpeg's inverse DCT makes at 1/8: 1, reading the DC value alone,
    /// or 2 for a component it enlarges so rather than upsample it (the chroma of 4:2:0), which
    /// reads the AC coefficients of rows and columns 0, 1, 3, 5 and 7 too.
    int scale = 1;
    /// The low bit each coefficient's scans have reached (their last Al), -1 before any, as
    /// libjpeg counts them.
    std::array<int, 64> bits{};
    /// The blocks kept: columns x0 to x1 (not included) of rows y0 to y1; the scans are read no
    /// further than row y1.
    int x0 = 0;
    int y0 = 0;
    int x1 = 0;
    int y1 = 0;
    /// Where each coefficient (by its place in the block) is kept among a block's kept, -1 for
    /// one not kept. The DC value is always kept, first.
    std::array<std::int8_t, 64> slot{};
    int kept = 1;
    bool acRead = false; ///< whether its AC scans are decoded, or passed over
    /// The band of block rows held: the component's rows of one MCU row, from row top.
    int bandRows = 1;
    int top = 0;
    /// The values kept of the band's blocks.
    std::vector<std::int16_t> values;
    /// Of a component whose AC scans are decoded: which coefficients of each of the band's
    /// blocks are not 0, what a refinement scan's codes depend on.
    std::vector<std::uint64_t> nonzero;

    std::int16_t* keptAt(int bx, int by) {
        if (bx < x0 || bx >= x1 || by < y0 || by >= y1)
            return nullptr;
        return values.data() +
               (std::size_t(by - top) * std::size_t(x1 - x0) + std::size_t(bx - x0)) *
                   std::size_t(kept);
    }
    std::uint64_t& nonzeroAt(int bx, int by) {
        return nonzero[std::size_t(by - top) * std::size_t(stride) + std::size_t(bx)];
    }
    /// Empties the band and moves it to the MCU row my.
    void startBand(int my) {
        top = my * bandRows;
        std::fill(values.begin(), values.end(), std::int16_t(0));
        std::fill(nonzero.begin(), nonzero.end(), std::uint64_t(0));
    }
};

struct Frame {
    int width = 0;
    int height = 0;
    int mcuWidth = 8; ///< pixels; of one block for a single component, as libjpeg takes it
    int mcuHeight = 8;
    int mcusPerRow = 0;
    int mcuRows = 0;
    std::vector<Plane> planes;
    /// The MCUs kept: columns mx0 to mx1 (not included) of rows my0 to my1.
    int mx0 = 0;
    int my0 = 0;
    int mx1 = 0;
    int my1 = 0;
};

// The coefficients in the order of the data (zigzag), by their place in the block; past 63, as
// libjpeg does for a run that overshoots, the last.
constexpr std::array<std::uint8_t, 80> Natural = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33,
    40, 48, 41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36,
    29, 22, 15, 23, 30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54,
    47, 55, 62, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63, 63};

// Whether the 2 x 2 inverse DCT reads a coefficient: rows and columns 0, 1, 3, 5 and 7.
constexpr bool readAtTwo(int place) {
    const auto read = [](int x) { return x == 0 || x % 2 == 1; };
    return read(place / 8) && read(place % 8);
}

// The bits of one scan's entropy-coded data, read as libjpeg reads them: 0xFF followed by 0
// (after any fill bytes 0xFF) is a data byte 0xFF; 0xFF followed by anything else is a marker,
// where the data ends and zero bits follow.
class ScanBits {
public:
    explicit ScanBits(FileCursor& cursor)
        : cursor_(cursor) {}

    void fill() {
        while (count_ <= 56) {
            int byte = 0;
            if (!ended_) {
                const qint64 at = cursor_.pos();
                byte = cursor_.byte();
                if (byte == 0xFF) {
                    int next = cursor_.byte();
                    while (next == 0xFF)
                        next = cursor_.byte();
                    if (next != 0)
                        end(at);
                } else if (byte < 0) {
                    end(at);
                }
            }
            if (ended_) {
                byte = 0;
                padding_ += 8;
            }
            bits_ |= std::uint64_t(byte) << (56 - count_);
            count_ += 8;
        }
    }
    std::uint64_t peek() {
        if (count_ < 32)
            fill();
        return bits_;
    }
    void take(int n) {
        bits_ <<= n;
        count_ -= n;
    }
    /// Takes n bits (at most 32) that may not be held yet.
    void take(int n, bool fillFirst) {
        if (fillFirst && count_ < 32)
            fill();
        take(n);
    }
    std::uint32_t read(int n) {
        if (count_ < 32)
            fill();
        const auto value = static_cast<std::uint32_t>(bits_ >> (64 - n));
        take(n);
        return value;
    }
    /// Whether bits past the data's end were taken: what follows is not the file's.
    bool overrun() const { return count_ < padding_; }
    /// Drops the bits held, as a restart does; the cursor then stands at the marker if the bits
    /// reached it, else after the last byte taken.
    void drop() {
        bits_ = 0;
        count_ = 0;
        padding_ = 0;
        if (ended_)
            cursor_.seek(markerAt_);
        ended_ = false;
    }

private:
    void end(qint64 at) {
        ended_ = true;
        markerAt_ = at;
    }

    FileCursor& cursor_;
    std::uint64_t bits_ = 0;
    int count_ = 0;
    int padding_ = 0;
    bool ended_ = false;
    qint64 markerAt_ = 0;
};

// The bits from from to to (not included) of a block's 64.
std::uint64_t within(int from, int to) {
    const std::uint64_t below = to >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << to) - 1;
    return from >= 64 ? 0 : below & ~((std::uint64_t(1) << from) - 1);
}

// The bits set in v, counted in a few steps (std::popcount calls the library where the build
// does not assume the processor's own instruction).
int ones(std::uint64_t v) {
    v = v - ((v >> 1) & 0x5555555555555555u);
    v = (v & 0x3333333333333333u) + ((v >> 2) & 0x3333333333333333u);
    v = (v + (v >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return int((v * 0x0101010101010101u) >> 56);
}

// A DC difference of s bits as the file codes it: values below half the range are negative.
std::int32_t extend(std::uint32_t r, int s) {
    return r < (std::uint32_t(1) << (s - 1)) ? std::int32_t(r) - (std::int32_t(1) << s) + 1
                                             : std::int32_t(r);
}

struct ScanPart {
    int plane = 0;
    int dcTable = 0;
    int acTable = 0;
};

// Bits written as a baseline scan holds them: a zero byte stuffed after each 0xFF, the last
// byte padded with ones.
class BitWriter {
public:
    explicit BitWriter(QByteArray& out)
        : out_(out) {}
    void put(std::uint32_t bits, int n) {
        acc_ = acc_ << n | (bits & ((std::uint64_t(1) << n) - 1));
        count_ += n;
        while (count_ >= 8) {
            count_ -= 8;
            const auto byte = static_cast<char>((acc_ >> count_) & 0xFF);
            held_[std::size_t(size_++)] = byte;
            if (byte == char(0xFF))
                held_[std::size_t(size_++)] = 0;
        }
        // The bytes go into the stream some hundreds at a time; a put adds a few at most.
        if (size_ > int(held_.size()) - 16)
            flush();
    }
    void finish() {
        if (count_ > 0)
            put(0x7F, 8 - count_);
        flush();
    }

private:
    void flush() {
        out_.append(held_.data(), size_);
        size_ = 0;
    }

    QByteArray& out_;
    std::uint64_t acc_ = 0;
    int count_ = 0;
    std::array<char, 256> held_{};
    int size_ = 0;
};

// A table's codes by value.
struct Encoder {
    explicit Encoder(const HuffmanTable& huffman) {
        const Codes c = canonicalCodes(huffman);
        for (std::size_t k = 0; k < c.codes.size(); ++k) {
            codes[huffman.values[k]] = c.codes[k];
            sizes[huffman.values[k]] = c.sizes[k];
        }
    }
    void put(BitWriter& w, int symbol) const {
        w.put(codes[std::size_t(symbol)], sizes[std::size_t(symbol)]);
    }
    /// The code of symbol and after it a value of n bits, as a baseline scan appends a value to
    /// its code (a negative one less one), in one put.
    void put(BitWriter& w, int symbol, std::int32_t value, int n) const {
        const std::uint32_t bits =
            std::uint32_t(value < 0 ? value - 1 : value) & ((std::uint32_t(1) << n) - 1);
        w.put(std::uint32_t(codes[std::size_t(symbol)]) << n | bits,
              sizes[std::size_t(symbol)] + n);
    }
    std::array<std::uint16_t, 256> codes{};
    std::array<std::uint8_t, 256> sizes{};
};

int bitsOf(std::int32_t value) {
    return int(std::bit_width(std::uint32_t(value < 0 ? -value : value)));
}

// The stream's tables: DC differences of 0 to 15 bits, the short ones first; an AC table with
// the end of block alone (a single 0 bit), for the components whose inverse DCT reads the DC
// value only; and one with every run and size, for those that read AC values too.
HuffmanTable dcTable() {
    HuffmanTable huffman;
    huffman.present = true;
    huffman.counts = {0, 0, 1, 5, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 0};
    for (int v = 0; v < 16; ++v)
        huffman.values.push_back(std::uint8_t(v));
    return huffman;
}
HuffmanTable endOfBlockTable() {
    HuffmanTable huffman;
    huffman.present = true;
    huffman.counts[1] = 1;
    huffman.values = {0};
    return huffman;
}
HuffmanTable acTable() {
    HuffmanTable huffman;
    huffman.present = true;
    huffman.values = {0x00, 0xF0};
    for (int r = 0; r < 16; ++r)
        for (int size = 1; size < 16; ++size)
            huffman.values.push_back(std::uint8_t(r << 4 | size));
    huffman.counts[2] = 1;
    huffman.counts[9] = std::uint8_t(huffman.values.size() - 1);
    return huffman;
}

void putTable(QByteArray& out, int index, const HuffmanTable& huffman) {
    out += char(index);
    for (std::size_t l = 1; l <= 16; ++l)
        out += char(huffman.counts[l]);
    for (const std::uint8_t v : huffman.values)
        out += char(v);
}

void putSegment(QByteArray& out, int marker, const QByteArray& body) {
    const auto length = int(body.size() + 2);
    out += char(0xFF);
    out += char(marker);
    out += char(length >> 8);
    out += char(length & 0xFF);
    out += body;
}

// A scan whose data is decoded: its components and coefficients, the tables and the restart
// interval as they stood at it (a file may define others between scans), and where its
// entropy-coded data begins.
struct Scan {
    std::vector<ScanPart> parts;
    int ss = 0;
    int se = 0;
    int ah = 0;
    int al = 0;
    int restartInterval = 0;
    qint64 data = 0; ///< where its entropy-coded data begins, and the marker that ends it
    qint64 end = 0;
    std::array<HuffmanDecoder, 4> dc; ///< by slot, those a first DC scan names
    HuffmanDecoder ac;
};

// The bytes each scan's walk reads the file through.
constexpr qint64 WalkWindow = qint64(16) << 10;
// The most scans decoded side by side: a sound encoder writes a dozen or so; a file of more is
// decoded whole by libjpeg.
constexpr std::size_t MostScansRead = 64;

// Where the decode of one scan stands between bands: its bits, its run of ends of band, its
// count of MCUs to the next restart marker and each component's last DC value.
struct Walk {
    Walk(const HostFile& file, const Scan& s)
        : cursor(file, s.data, WalkWindow)
        , bits(cursor)
        , scan(s)
        , toGo(s.restartInterval) {}
    Walk(const Walk&) = delete;
    Walk& operator=(const Walk&) = delete;

    FileCursor cursor;
    ScanBits bits;
    const Scan& scan;
    int eobrun = 0;
    int toGo = 0;
    int number = 0;
    std::array<std::int32_t, 4> last{};
};

// The next marker between segments, stray bytes and fill bytes passed over as libjpeg passes
// them; -1 at the end of the file.
int nextMarker(FileCursor& cursor) {
    for (;;) {
        if (!cursor.find(0xFF))
            return -1;
        cursor.skip(1);
        int m = cursor.byte();
        while (m == 0xFF)
            m = cursor.byte();
        if (m != 0)
            return m;
    }
}

// Entropy-coded data passed over up to the marker that ends it: a stuffed zero or a restart
// marker belongs to the data. The cursor is left on that marker's 0xFF.
bool passData(FileCursor& cursor) {
    for (;;) {
        if (!cursor.find(0xFF))
            return false;
        const qint64 at = cursor.pos();
        cursor.skip(1);
        int m = cursor.byte();
        while (m == 0xFF)
            m = cursor.byte();
        if (m < 0)
            return false;
        if (m != 0 && (m < 0xD0 || m > 0xD7)) {
            cursor.seek(at);
            return true;
        }
        if (decodecancel::requested())
            return false;
    }
}

// Before each MCU of a scan with restart intervals: at the end of an interval the bits left
// are dropped, the next restart marker, in turn, must follow, and the DC values and the run of
// ends of band start again. An interval whose data ended before its blocks did is refused:
// libjpeg leaves the rest of its blocks at 0 rather than decode the zero bits that follow.
bool nextMcu(Walk& w) {
    if (w.scan.restartInterval == 0)
        return true;
    if (w.toGo == 0) {
        if (w.bits.overrun())
            return false;
        w.bits.drop();
        if (nextMarker(w.cursor) != 0xD0 + (w.number & 7))
            return false;
        ++w.number;
        w.toGo = w.scan.restartInterval;
        w.last = {};
        w.eobrun = 0;
    }
    --w.toGo;
    return true;
}

class Reader {
public:
    explicit Reader(const HostFile& file)
        : file_(file)
        , cursor_(file, 2) {}

    /// Reads the markers up to the first scan; false when the file is not of this kind.
    bool begin();
    /// Once begun: keeps what libjpeg's decode at 1/8 reads, of every block; false when it
    /// reads more than the 2 x 2 inverse DCT reads.
    bool keepEighth();
    /// Or keeps every coefficient of the blocks that hold the stored rectangle rect, with an
    /// MCU round it: the stream is then of those MCUs alone, beginning at origin() and of the
    /// size keptSize().
    void keepPart(QRect rect);
    /// Then finds every scan's header and where its data begins, as far as the end of the
    /// file; false when the scans will not give every value the stream needs.
    bool survey();
    QPoint origin() const;
    QSize keptSize() const;
    /// What read() holds at its peak, once surveyed.
    qint64 bytes() const;
    /// Decodes the scans surveyed side by side, one MCU row at a time, and writes each row into
    /// the stream as soon as every scan has been applied to it; empty when the scans do not give
    /// every value the stream needs.
    QByteArray read();

private:
    bool markers(bool untilScan);
    void keepMcus();
    bool complete() const;
    qint64 streamBytes() const;
    bool advance(Walk& w, int my);
    bool dcBlock(Walk& w, const ScanPart& part, int bx, int by);
    bool acBlock(Walk& w, Plane& p, int x, int y);
    bool segment(int marker);
    bool frame(const QByteArray& body);
    bool tables(const QByteArray& body);
    bool scan(const QByteArray& body);
    void startStream(QByteArray& out) const;

    const HostFile& file_;
    FileCursor cursor_;
    Frame frame_;
    bool framed_ = false;
    bool scanned_ = false;
    int restartInterval_ = 0;
    std::array<HuffmanTable, 4> dcTables_;
    std::array<HuffmanTable, 4> acTables_;
    QByteArray segments_;     ///< the segments before the first scan that the stream keeps
    QByteArray frameBody_;    ///< the frame's segment, which the stream's frame repeats
    QByteArray firstScan_;    ///< the first scan's segment, read by begin() and taken by survey()
    std::vector<Scan> scans_; ///< those whose data is decoded, in the file's order
};

bool Reader::frame(const QByteArray& b) {
    const auto byteAt = [&b](int i) { return static_cast<std::uint8_t>(b[i]); };
    if (framed_ || scanned_ || b.size() < 6 || byteAt(0) != 8)
        return false;
    framed_ = true;
    frameBody_ = b;
    frame_.height = byteAt(1) << 8 | byteAt(2);
    frame_.width = byteAt(3) << 8 | byteAt(4);
    const int n = byteAt(5);
    if (n < 1 || n > 4 || b.size() != 6 + 3 * n || frame_.width == 0 || frame_.height == 0)
        return false;
    int hmax = 1;
    int vmax = 1;
    int blocks = 0;
    for (int i = 0; i < n; ++i) {
        Plane p;
        p.id = byteAt(6 + 3 * i);
        p.h = byteAt(7 + 3 * i) >> 4;
        p.v = byteAt(7 + 3 * i) & 15;
        if (p.h < 1 || p.h > 4 || p.v < 1 || p.v > 4 || byteAt(8 + 3 * i) > 3)
            return false;
        for (const Plane& q : frame_.planes)
            if (q.id == p.id)
                return false;
        hmax = std::max(hmax, p.h);
        vmax = std::max(vmax, p.v);
        blocks += p.h * p.v;
        frame_.planes.push_back(p);
    }
    // The stream holds every component in one scan, which libjpeg takes with at most ten
    // blocks an MCU.
    if (n > 1 && blocks > 10)
        return false;
    frame_.mcuWidth = n == 1 ? 8 : 8 * hmax;
    frame_.mcuHeight = n == 1 ? 8 : 8 * vmax;
    frame_.mcusPerRow = (frame_.width + frame_.mcuWidth - 1) / frame_.mcuWidth;
    frame_.mcuRows = (frame_.height + frame_.mcuHeight - 1) / frame_.mcuHeight;
    for (Plane& p : frame_.planes) {
        p.wide = int((qint64(frame_.width) * p.h + 8 * hmax - 1) / (8 * hmax));
        p.high = int((qint64(frame_.height) * p.v + 8 * vmax - 1) / (8 * vmax));
        p.stride = n == 1 ? p.wide : frame_.mcusPerRow * p.h;
        p.rows = n == 1 ? p.high : frame_.mcuRows * p.v;
        p.bandRows = n == 1 ? 1 : p.v;
        p.bits.fill(-1);
        // libjpeg-turbo scales a component up by its inverse DCT, by powers of 2, as far as its
        // sampling divides the largest one both ways.
        while (p.scale < 8 && hmax % (p.h * p.scale * 2) == 0 && vmax % (p.v * p.scale * 2) == 0)
            p.scale *= 2;
    }
    return true;
}

bool Reader::keepEighth() {
    frame_.mx1 = frame_.mcusPerRow;
    frame_.my1 = frame_.mcuRows;
    for (Plane& p : frame_.planes) {
        if (p.scale > 2)
            return false;
        p.acRead = p.scale == 2;
        p.slot.fill(-1);
        p.kept = 0;
        for (int place = 0; place < 64; ++place)
            if (place == 0 || (p.acRead && readAtTwo(place)))
                p.slot[std::size_t(place)] = std::int8_t(p.kept++);
    }
    keepMcus();
    return true;
}

void Reader::keepPart(QRect rect) {
    // One MCU more each way, so that the upsampling at the part's edges meets the neighbours it
    // meets in the whole picture.
    const int left = std::max(0, rect.left() / frame_.mcuWidth - 1);
    const int top = std::max(0, rect.top() / frame_.mcuHeight - 1);
    frame_.mx0 = left;
    frame_.my0 = top;
    frame_.mx1 = std::min(frame_.mcusPerRow, rect.right() / frame_.mcuWidth + 2);
    frame_.my1 = std::min(frame_.mcuRows, rect.bottom() / frame_.mcuHeight + 2);
    for (Plane& p : frame_.planes) {
        p.acRead = true;
        p.kept = 64;
        for (int place = 0; place < 64; ++place)
            p.slot[std::size_t(place)] = std::int8_t(place);
    }
    keepMcus();
}

// The blocks of each component that the MCUs kept hold.
void Reader::keepMcus() {
    const bool single = frame_.planes.size() == 1;
    for (Plane& p : frame_.planes) {
        const int h = single ? 1 : p.h;
        const int v = single ? 1 : p.v;
        p.x0 = frame_.mx0 * h;
        p.y0 = frame_.my0 * v;
        p.x1 = frame_.mx1 * h;
        p.y1 = frame_.my1 * v;
    }
}

QPoint Reader::origin() const {
    return QPoint(frame_.mx0 * frame_.mcuWidth, frame_.my0 * frame_.mcuHeight);
}

QSize Reader::keptSize() const {
    return QSize(std::min(frame_.width, frame_.mx1 * frame_.mcuWidth),
                 std::min(frame_.height, frame_.my1 * frame_.mcuHeight)) -
           QSize(origin().x(), origin().y());
}

// What the stream comes to: for each block kept, some one and a half bytes for its DC
// difference and its end of block; for the AC values kept, the share of their scans' data that
// their blocks and coefficients hold, twice over, since the stream's codes are longer than the
// file's own.
qint64 Reader::streamBytes() const {
    qint64 total = 4096 + segments_.size();
    for (const Plane& p : frame_.planes)
        total += qint64(p.x1 - p.x0) * (p.y1 - p.y0) * 3 / 2;
    for (const Scan& s : scans_) {
        if (s.ss == 0)
            continue;
        const Plane& p = frame_.planes[std::size_t(s.parts[0].plane)];
        int kept = 0;
        for (int k = s.ss; k <= s.se; ++k)
            kept += p.slot[Natural[std::size_t(k)]] >= 0 ? 1 : 0;
        const double blocks = double(p.x1 - p.x0) * double(std::min(p.y1, p.high) - p.y0) /
                              (double(p.wide) * double(p.high));
        total += qint64(double(s.end - s.data) * 2 * blocks * kept / (s.se - s.ss + 1));
    }
    return total;
}

qint64 Reader::bytes() const {
    qint64 total = streamBytes();
    for (const Plane& p : frame_.planes) {
        // The band's values and which coefficients are not 0 in it.
        total += qint64(p.x1 - p.x0) * p.bandRows * p.kept * 2;
        if (p.acRead)
            total += qint64(p.stride) * p.bandRows * 8;
    }
    return total + qint64(scans_.size()) * (WalkWindow + qint64(sizeof(Scan)) + 4096);
}

// The tables of a DHT segment, each replacing the one of its slot, as libjpeg reads them.
bool Reader::tables(const QByteArray& b) {
    const auto byteAt = [&b](qsizetype i) { return static_cast<std::uint8_t>(b[i]); };
    qsizetype i = 0;
    while (i < b.size()) {
        if (i + 17 > b.size())
            return false;
        const int index = byteAt(i);
        if ((index & 0xEC) != 0)
            return false; // a class other than DC and AC, or a slot beyond the fourth
        HuffmanTable huffman;
        huffman.present = true;
        int total = 0;
        for (std::size_t l = 1; l <= 16; ++l) {
            huffman.counts[l] = byteAt(i + qsizetype(l));
            total += huffman.counts[l];
        }
        i += 17;
        if (total > 256 || i + total > b.size())
            return false;
        huffman.values.assign(b.begin() + i, b.begin() + i + total);
        i += total;
        (index & 0x10 ? acTables_ : dcTables_)[std::size_t(index & 3)] = std::move(huffman);
    }
    return true;
}

// One block's code in a DC scan: its value kept where the block is.
bool Reader::dcBlock(Walk& w, const ScanPart& part, int bx, int by) {
    Plane& p = frame_.planes[std::size_t(part.plane)];
    std::int16_t* kept = p.keptAt(bx, by);
    const Scan& s = w.scan;
    if (s.ah != 0) {
        if (w.bits.read(1) != 0 && kept)
            kept[0] = std::int16_t(kept[0] | (1 << s.al));
        return true;
    }
    int length = 0;
    const int size = s.dc[std::size_t(part.dcTable)].decode(w.bits.peek(), length);
    if (size < 0)
        return false;
    w.bits.take(length);
    std::int32_t diff = 0;
    if (size != 0)
        diff = extend(w.bits.read(size), size);
    std::int32_t& dc = w.last[std::size_t(part.plane)];
    if ((dc >= 0 && diff > INT32_MAX - dc) || (dc < 0 && diff < INT32_MIN - dc))
        return false; // libjpeg refuses such a file
    dc += diff;
    if (kept)
        kept[0] = static_cast<std::int16_t>(static_cast<std::uint32_t>(dc) << s.al);
    return true;
}

// One block of an AC scan, as libjpeg decodes it (runs of ends of band, the refinement's
// correction bits), keeping which of its coefficients are not 0 and the values kept.
bool Reader::acBlock(Walk& w, Plane& p, int x, int y) {
    const Scan& s = w.scan;
    ScanBits& bits = w.bits;
    const int ss = s.ss;
    const int se = s.se;
    const std::int32_t p1 = std::int32_t(1) << s.al;
    const std::int32_t m1 = -p1;
    const auto code = [&](int& rs) {
        int length = 0;
        rs = s.ac.decode(bits.peek(), length);
        if (rs < 0)
            return false;
        bits.take(length);
        return true;
    };
    std::uint64_t& nonzero = p.nonzeroAt(x, y);
    std::int16_t* kept = p.keptAt(x, y);
    // The bits of nonzero are the block's coefficients in the data's order.
    const auto set = [&](int k, std::int16_t value) {
        const int at = std::min(k, 63);
        const std::uint64_t bit = std::uint64_t(1) << at;
        nonzero = value != 0 ? nonzero | bit : nonzero & ~bit;
        const int slot = kept ? p.slot[Natural[std::size_t(at)]] : -1;
        if (slot >= 0)
            kept[slot] = value;
    };
    // The correction bits of the coefficients from k to end (not included) that are already
    // not 0, one each in turn: the next bit of each, away from 0.
    const auto correct = [&](int k, int end) {
        std::uint64_t todo = nonzero & within(k, end);
        if (!kept) { // none of them kept: their bits are only passed over
            for (int n = ones(todo); n > 0; n -= 16)
                bits.take(std::min(n, 16), true);
            return;
        }
        for (; todo != 0; todo &= todo - 1) {
            const bool one = bits.read(1) != 0;
            const int slot = p.slot[Natural[std::size_t(std::countr_zero(todo))]];
            if (one && slot >= 0 && (kept[slot] & p1) == 0)
                kept[slot] = std::int16_t(kept[slot] + (kept[slot] >= 0 ? p1 : m1));
        }
    };
    int& eobrun = w.eobrun;
    if (s.ah == 0) {
        if (eobrun > 0) {
            --eobrun;
            return true;
        }
        for (int k = ss; k <= se; ++k) {
            int rs = 0;
            if (!code(rs))
                return false;
            const int r = rs >> 4;
            const int size = rs & 15;
            if (size != 0) {
                k += r;
                const std::int32_t value = extend(bits.read(size), size);
                set(k, std::int16_t(std::uint32_t(value) << s.al));
            } else if (r == 15) {
                k += 15;
            } else {
                eobrun = (1 << r) - 1;
                if (r != 0)
                    eobrun += int(bits.read(r));
                break;
            }
        }
        return true;
    }
    int k = ss;
    if (eobrun == 0) {
        for (; k <= se; ++k) {
            int rs = 0;
            if (!code(rs))
                return false;
            int r = rs >> 4;
            std::int32_t value = 0;
            if ((rs & 15) != 0) {
                value = bits.read(1) != 0 ? p1 : m1;
            } else if (r != 15) {
                eobrun = 1 << r;
                if (r != 0)
                    eobrun += int(bits.read(r));
                break;
            }
            // Past the coefficients already not 0 (each with its correction bit) and r of
            // those still 0, to the one this code makes not 0 (or past the band).
            std::uint64_t zeros = ~nonzero & within(k, se + 1);
            for (; r > 0 && zeros != 0; --r)
                zeros &= zeros - 1;
            const int to = zeros != 0 ? std::countr_zero(zeros) : se + 1;
            correct(k, to);
            k = to;
            if (value != 0)
                set(k, std::int16_t(value));
        }
    }
    if (eobrun > 0) {
        correct(k, se + 1);
        --eobrun;
    }
    return true;
}

// A scan's blocks in the MCU row my, in the order of its data: a scan of one component holds
// that component's blocks in rows of their own (the component's rows of the MCU row), one of
// several its MCUs.
bool Reader::advance(Walk& w, int my) {
    const Scan& s = w.scan;
    if (s.parts.size() == 1) {
        const ScanPart& part = s.parts[0];
        Plane& p = frame_.planes[std::size_t(part.plane)];
        const int from = my * p.bandRows;
        const int to = std::min(p.high, from + p.bandRows);
        for (int y = from; y < to; ++y)
            for (int x = 0; x < p.wide; ++x)
                if (!nextMcu(w) || !(s.ss == 0 ? dcBlock(w, part, x, y) : acBlock(w, p, x, y)))
                    return false;
        return true;
    }
    for (int mx = 0; mx < frame_.mcusPerRow; ++mx) {
        if (!nextMcu(w))
            return false;
        for (const ScanPart& part : s.parts) {
            const Plane& p = frame_.planes[std::size_t(part.plane)];
            for (int by = 0; by < p.v; ++by)
                for (int bx = 0; bx < p.h; ++bx)
                    if (!dcBlock(w, part, mx * p.h + bx, my * p.v + by))
                        return false;
        }
    }
    return true;
}

bool Reader::scan(const QByteArray& b) {
    const auto byteAt = [&b](int i) { return static_cast<std::uint8_t>(b[i]); };
    if (!framed_ || b.isEmpty())
        return false;
    scanned_ = true;
    const int n = byteAt(0);
    if (n < 1 || n > 4 || b.size() != 4 + 2 * n)
        return false;
    Scan s;
    int blocks = 0;
    for (int i = 0; i < n; ++i) {
        const int id = byteAt(1 + 2 * i);
        const auto found = std::find_if(frame_.planes.begin(), frame_.planes.end(),
                                        [id](const Plane& p) { return p.id == id; });
        if (found == frame_.planes.end())
            return false;
        ScanPart part;
        part.plane = int(found - frame_.planes.begin());
        part.dcTable = byteAt(2 + 2 * i) >> 4;
        part.acTable = byteAt(2 + 2 * i) & 15;
        if (part.dcTable > 3 || part.acTable > 3)
            return false;
        for (const ScanPart& other : s.parts)
            if (other.plane == part.plane)
                return false;
        blocks += found->h * found->v;
        s.parts.push_back(part);
    }
    s.ss = byteAt(1 + 2 * n);
    s.se = byteAt(2 + 2 * n);
    s.ah = byteAt(3 + 2 * n) >> 4;
    s.al = byteAt(3 + 2 * n) & 15;
    s.restartInterval = restartInterval_;
    s.data = cursor_.pos();
    // The parameters libjpeg refuses a scan for.
    if (s.ss == 0 ? s.se != 0 : (s.ss > s.se || s.se > 63 || n != 1))
        return false;
    if ((s.ah != 0 && s.al != s.ah - 1) || s.al > 13 || (n > 1 && blocks > 10))
        return false;
    // Each coefficient's scans in turn, as a sound encoder writes them: the first (Ah 0) before
    // any other, each next one taking the bit the last left (libjpeg only warns of others, and
    // decodes them as they come).
    for (const ScanPart& part : s.parts) {
        const Plane& p = frame_.planes[std::size_t(part.plane)];
        if (s.ss != 0 && p.bits[0] < 0)
            return false; // an AC scan before the component's first DC scan
        for (int k = s.ss; k <= s.se; ++k)
            if (p.bits[std::size_t(k)] != (s.ah == 0 ? -1 : s.ah))
                return false;
    }
    bool decoded = true;
    if (s.ss != 0) {
        // An AC scan: its table must be one libjpeg takes; the bytes of a component whose AC
        // values are not kept are passed over.
        s.ac = HuffmanDecoder(acTables_[std::size_t(s.parts[0].acTable)]);
        if (!acTables_[std::size_t(s.parts[0].acTable)].present || !s.ac.valid())
            return false;
        decoded = frame_.planes[std::size_t(s.parts[0].plane)].acRead;
    } else if (s.ah == 0) {
        // A first DC scan must find each of its tables whole, with no value of more than 15
        // bits (libjpeg refuses the scan otherwise).
        for (const ScanPart& part : s.parts) {
            const HuffmanTable& table = dcTables_[std::size_t(part.dcTable)];
            if (!table.present || std::any_of(table.values.begin(), table.values.end(),
                                              [](std::uint8_t v) { return v > 15; }))
                return false;
            HuffmanDecoder& decoder = s.dc[std::size_t(part.dcTable)];
            decoder = HuffmanDecoder(table);
            if (!decoder.valid())
                return false;
        }
    }
    for (const ScanPart& part : s.parts)
        for (int k = s.ss; k <= s.se; ++k)
            frame_.planes[std::size_t(part.plane)].bits[std::size_t(k)] = s.al;
    if (!passData(cursor_))
        return false;
    if (decoded) {
        if (scans_.size() == MostScansRead)
            return false;
        s.end = cursor_.pos();
        scans_.push_back(std::move(s));
    }
    return true;
}

bool Reader::segment(int marker) {
    const int length = cursor_.u16be();
    if (length < 2)
        return false;
    QByteArray body(length - 2, Qt::Uninitialized);
    if (cursor_.read(body.data(), body.size()) != body.size())
        return false;
    const bool kept = marker == 0xDB || (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
    if (kept && !scanned_) {
        segments_ += char(0xFF);
        segments_ += char(marker);
        segments_ += char(length >> 8);
        segments_ += char(length & 0xFF);
        segments_ += body;
    }
    switch (marker) {
    case 0xC2:
        return frame(body);
    case 0xC4:
        return tables(body);
    case 0xDB: // tables of quantisation: libjpeg takes them at a component's first scan
        return !scanned_;
    case 0xDD:
        if (body.size() != 2)
            return false;
        restartInterval_ = std::uint8_t(body[0]) << 8 | std::uint8_t(body[1]);
        return true;
    case 0xDA:
        return scan(body);
    default:
        return kept;
    }
}

bool Reader::markers(bool untilScan) {
    for (;;) {
        const int marker = nextMarker(cursor_);
        if (marker == 0xD9)
            return !untilScan;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a segment, which libjpeg passes over
        if (marker < 0)
            return false;
        if (untilScan && marker == 0xDA) {
            const int length = cursor_.u16be();
            if (length < 2 || !framed_)
                return false;
            firstScan_.resize(length - 2);
            return cursor_.read(firstScan_.data(), firstScan_.size()) == firstScan_.size();
        }
        if (!segment(marker))
            return false;
    }
}

bool Reader::begin() {
    return markers(true);
}

// Every DC value whole; and where the values of AC coefficients are read, libjpeg must not
// smooth the blocks, which it does while any of the first nine AC coefficients of a component
// lacks a bit.
bool Reader::complete() const {
    bool acRead = false;
    for (const Plane& p : frame_.planes) {
        if (p.bits[0] != 0)
            return false;
        acRead = acRead || p.acRead;
    }
    if (acRead)
        for (const Plane& p : frame_.planes)
            if (std::any_of(p.bits.begin() + 1, p.bits.begin() + 10, [](int b) { return b != 0; }))
                return false;
    return true;
}

bool Reader::survey() {
    return scan(firstScan_) && markers(false) && complete();
}

void Reader::startStream(QByteArray& out) const {
    out += QByteArray("\xFF\xD8", 2);
    out += segments_;
    // The frame of the MCUs kept, the rest as the file's.
    QByteArray frame = frameBody_;
    const QSize keptPixels = keptSize();
    frame[1] = char(keptPixels.height() >> 8);
    frame[2] = char(keptPixels.height() & 0xFF);
    frame[3] = char(keptPixels.width() >> 8);
    frame[4] = char(keptPixels.width() & 0xFF);
    putSegment(out, 0xC0, frame);
    QByteArray tables;
    putTable(tables, 0x00, dcTable());
    putTable(tables, 0x10, endOfBlockTable());
    putTable(tables, 0x11, acTable());
    putSegment(out, 0xC4, tables);
    QByteArray scanHeader;
    scanHeader += char(frame_.planes.size());
    for (const Plane& p : frame_.planes) {
        scanHeader += char(p.id);
        scanHeader += char(p.acRead ? 0x01 : 0x00);
    }
    scanHeader += char(0);
    scanHeader += char(63);
    scanHeader += char(0);
    putSegment(out, 0xDA, scanHeader);
}

QByteArray Reader::read() {
    std::vector<std::unique_ptr<Walk>> walks;
    walks.reserve(scans_.size());
    for (const Scan& s : scans_)
        walks.push_back(std::make_unique<Walk>(file_, s));
    for (Plane& p : frame_.planes) {
        p.values.assign(std::size_t(p.x1 - p.x0) * std::size_t(p.bandRows) * std::size_t(p.kept),
                        0);
        if (p.acRead)
            p.nonzero.assign(std::size_t(p.stride) * std::size_t(p.bandRows), 0);
    }
    QByteArray out;
    startStream(out);
    const Encoder dc(dcTable());
    const Encoder eob(endOfBlockTable());
    const Encoder ac(acTable());
    BitWriter w(out);
    std::array<std::int32_t, 4> last{};
    // Of each component, the AC coefficients kept, as bits in the order of the data.
    std::array<std::uint64_t, 4> acKept{};
    for (std::size_t c = 0; c < frame_.planes.size(); ++c)
        for (int k = 1; k < 64; ++k)
            if (frame_.planes[c].slot[Natural[std::size_t(k)]] >= 0)
                acKept[c] |= std::uint64_t(1) << k;
    // One block into the stream: its DC difference, then its AC values kept.
    const auto put = [&](std::size_t plane, int bx, int by) {
        Plane& p = frame_.planes[plane];
        const std::int16_t* kept = p.keptAt(bx, by);
        const std::int32_t diff = std::int32_t(kept[0]) - last[plane];
        last[plane] = kept[0];
        if (diff > 32767 || diff < -32767)
            return false; // a difference of 16 bits, which no DC code holds
        const int n = bitsOf(diff);
        dc.put(w, n, diff, n);
        if (!p.acRead) {
            eob.put(w, 0);
            return true;
        }
        // Each value kept that is not 0 after the run of 0 since the one before (those not kept
        // count as 0), and the end of block unless the last coefficient came.
        int previous = 0;
        for (std::uint64_t todo = p.nonzeroAt(bx, by) & acKept[plane]; todo != 0;
             todo &= todo - 1) {
            const int k = std::countr_zero(todo);
            const std::int32_t value = kept[p.slot[Natural[std::size_t(k)]]];
            const int size = bitsOf(value);
            if (size > 15)
                return false; // -32768, which no AC code holds
            int run = k - previous - 1;
            for (; run > 15; run -= 16)
                ac.put(w, 0xF0);
            ac.put(w, run << 4 | size, value, size);
            previous = k;
        }
        if (previous != 63)
            ac.put(w, 0x00);
        return true;
    };
    // The MCU row my of the MCUs kept, in the order of a baseline scan.
    const auto putRow = [&](int my) {
        if (frame_.planes.size() == 1) {
            const Plane& p = frame_.planes[0];
            for (int x = p.x0; x < std::min(p.x1, p.wide); ++x)
                if (!put(0, x, my))
                    return false;
            return true;
        }
        for (int mx = frame_.mx0; mx < frame_.mx1; ++mx)
            for (std::size_t c = 0; c < frame_.planes.size(); ++c) {
                const Plane& p = frame_.planes[c];
                for (int by = 0; by < p.v; ++by)
                    for (int bx = 0; bx < p.h; ++bx)
                        if (!put(c, mx * p.h + bx, my * p.v + by))
                            return false;
            }
        return true;
    };
    // Down the picture one MCU row at a time: every scan's blocks of the row in the file's
    // order, then the row into the stream. The rows above the MCUs kept are decoded for what
    // the rows below depend on (the DC values, the runs, the bits' places) and dropped.
    for (int my = 0; my < frame_.my1; ++my) {
        if (decodecancel::requested())
            return {};
        for (Plane& p : frame_.planes)
            p.startBand(my);
        for (const std::unique_ptr<Walk>& walk : walks)
            if (!advance(*walk, my))
                return {};
        // No scan may have taken bits past its data's end: what followed was not the file's.
        for (const std::unique_ptr<Walk>& walk : walks)
            if (walk->bits.overrun())
                return {};
        if (my >= frame_.my0 && !putRow(my))
            return {};
    }
    w.finish();
    out += char(0xFF);
    out += char(0xD9);
    return out;
}

} // namespace

class ProgressiveReader : public Reader {
public:
    using Reader::Reader;
    bool surveyed = false;
};

ProgressiveStream::ProgressiveStream(const HostFile& file)
    : reader_(std::make_unique<ProgressiveReader>(file)) {
    if (!reader_->begin() || !reader_->keepEighth())
        reader_.reset();
    else
        reader_->surveyed = reader_->survey();
}

ProgressiveStream::ProgressiveStream(const HostFile& file, QRect rect)
    : reader_(std::make_unique<ProgressiveReader>(file)) {
    if (!reader_->begin()) {
        reader_.reset();
        return;
    }
    reader_->keepPart(rect);
    reader_->surveyed = reader_->survey();
}

ProgressiveStream::~ProgressiveStream() = default;

qint64 ProgressiveStream::bytes() const {
    return reader_ ? reader_->bytes() : 0;
}

QPoint ProgressiveStream::origin() const {
    return reader_ ? reader_->origin() : QPoint();
}

QSize ProgressiveStream::size() const {
    return reader_ ? reader_->keptSize() : QSize();
}

QByteArray ProgressiveStream::stream() {
    if (!reader_ || !reader_->surveyed)
        return {};
    return reader_->read();
}

} // namespace platform::jpeg
