/*
 * Turns the colour description in a JPEG, BMP or PNG header into the Facts that conversionFor
 * takes, or for a JPEG into the profile bytes alone. The readers check lengths, bounds and chunk
 * numbering here, while whether a profile's own contents hold together is decided later in
 * colour.cpp. JPEG segments are passed to IccChunks::add one by one and joined by assemble
 * afterwards; the BMP and PNG readers each do their work in one call and keep no state. Where a
 * header describes nothing usable, the default Facts stand, which mean sRGB.
 */
#include "platform/pictures/colourfacts.h"

#include "platform/files/hostfile.h"

#include <QtEndian>

#include <zlib.h>

#include <algorithm>

namespace platform::colour {

namespace {

// The most a profile may hold: a JPEG's 255 chunks of 64 KB, a press profile's tables.
constexpr qint64 MaxProfileBytes = qint64(16) << 20;

// A field that lies past the end of the bytes reads as 0, so callers treat it like one left
// unfilled.
quint32 le32(const QByteArray& b, int at) {
    return b.size() >= at + 4 ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
quint32 be32(const QByteArray& b, qsizetype at) {
    return b.size() >= at + 4 ? qFromBigEndian<quint32>(b.constData() + at) : 0;
}

// The length is given because the signature includes its closing zero byte, which a plain C string
// would drop.
const QByteArray IccSignature("ICC_PROFILE\0", 12);

} // namespace

void IccChunks::add(const HostFile& file, qint64 offset, int length) {
    // 14 bytes are the signature, the chunk's number and the count. The count is one byte, so a
    // list of 512 can never match it and assemble refuses it; stopping there only bounds the
    // memory.
    if (length < 14 || chunks_.size() >= 512)
        return;
    const QByteArray head = file.readAt(offset, 14);
    if (!head.startsWith(IccSignature))
        return;
    // Only the place is kept; the profile's bytes are read in assemble.
    chunks_.push_back({uchar(head[12]), uchar(head[13]), offset + 14, length - 14});
}

QByteArray IccChunks::assemble(const HostFile& file) const {
    if (chunks_.empty())
        return {};
    const int count = chunks_.front().count;
    if (count == 0 || int(chunks_.size()) != count)
        return {};
    std::vector<const Chunk*> inOrder(size_t(count), nullptr);
    qint64 total = 0;
    for (const Chunk& c : chunks_) {
        // With exactly count chunks, each numbered 1 to count and none twice, every slot gets
        // filled, so the loop below meets no null. Numbers 1, 3, 3 of 3 fail at the third chunk.
        if (c.count != count || c.number < 1 || c.number > count || inOrder[size_t(c.number - 1)])
            return {};
        inOrder[size_t(c.number - 1)] = &c;
        total += c.length;
    }
    if (total > MaxProfileBytes)
        return {};
    QByteArray icc;
    icc.reserve(total);
    for (const Chunk* c : inOrder)
        icc += file.readAt(c->offset, c->length);
    return icc;
}

Facts bmpFacts(const HostFile& file, quint32 headerSize) {
    Facts facts;
    if (headerSize < 108 || headerSize > 124)
        return facts;
    const QByteArray info = file.readAt(14, headerSize);
    if (info.size() < int(headerSize))
        return facts;
    const quint32 type = le32(info, 56);
    constexpr quint32 Calibrated = 0;
    constexpr quint32 Embedded = 0x4D424544; // 'MBED'
    if (type == Calibrated) {
        // Three endpoints, the XYZ of each primary at full intensity in 2.30 fixed point, and a
        // gamma for each channel in 16.16; the white is where the three add up.
        double xyz[3][3];
        // The endpoints start at byte 60, 12 bytes each: green's Z (p 1, k 2) is at 60 + 12 + 8 =
        // 80. A stored 0x20000000 becomes 0.5.
        for (int p = 0; p < 3; ++p)
            for (int k = 0; k < 3; ++k)
                xyz[p][k] = double(le32(info, 60 + 12 * p + 4 * k)) / double(1 << 30);
        const auto chromaticity = [](double x, double y, double z) {
            const double sum = x + y + z;
            // An all-zero endpoint gets y 0, which the test on the white below or sound() in
            // colour.cpp refuses.
            return sum > 0 ? Chromaticity{x / sum, y / sum} : Chromaticity{};
        };
        Primaries p;
        p.red = chromaticity(xyz[0][0], xyz[0][1], xyz[0][2]);
        p.green = chromaticity(xyz[1][0], xyz[1][1], xyz[1][2]);
        p.blue = chromaticity(xyz[2][0], xyz[2][1], xyz[2][2]);
        p.white = chromaticity(xyz[0][0] + xyz[1][0] + xyz[2][0], xyz[0][1] + xyz[1][1] + xyz[2][1],
                               xyz[0][2] + xyz[1][2] + xyz[2][2]);
        bool given = true;
        for (int c = 0; c < 3; ++c) {
            p.gamma[c] = double(le32(info, 96 + 4 * c)) / 65536.0;
            given = given && p.gamma[c] > 0;
        }
        // Writers that fill nothing in leave zeros: no description, so sRGB.
        if (given && p.white.y > 0)
            facts.primaries = p;
    } else if (type == Embedded && headerSize == 124) {
        // The profile's place is counted from the info header's start.
        const qint64 at = 14 + qint64(le32(info, 112));
        // Both 32-bit fields are held in 64 bits, so at + size cannot wrap round and pass the
        // check against the file's size.
        const qint64 size = le32(info, 116);
        if (size > MaxProfileBytes || at + size > file.size())
            facts.brokenProfile = true;
        else
            facts.icc = file.readAt(at, size);
    }
    return facts;
}

namespace {

// A zlib stream inflated while it makes at most limit bytes; empty when it is broken or makes
// more.
QByteArray inflated(const QByteArray& compressed, qint64 limit) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return {};
    QByteArray out;
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    z.avail_in = uInt(compressed.size());
    int status = Z_OK;
    while (status == Z_OK) {
        // Leaving here keeps status at Z_OK, so the return below gives an empty result.
        if (out.size() >= limit) {
            out.clear();
            break;
        }
        const qsizetype have = out.size();
        out.resize(std::min<qint64>(limit, have + 64 * 1024));
        z.next_out = reinterpret_cast<Bytef*>(out.data() + have);
        z.avail_out = uInt(out.size() - have);
        // On input cut short, inflate ends up returning Z_BUF_ERROR for want of progress, which
        // ends the loop.
        status = inflate(&z, Z_NO_FLUSH);
        // Trims the part of the 64 KB step that inflate left unused, so the next round appends
        // right after the real data.
        out.resize(out.size() - qsizetype(z.avail_out));
    }
    inflateEnd(&z);
    return status == Z_STREAM_END ? out : QByteArray();
}

} // namespace

Facts pngFacts(const HostFile& file, qint64 offset, qint64 bytes) {
    Facts facts;
    const qint64 end = offset + std::min(bytes, file.size() - offset);
    qint64 at = offset + 8;
    QByteArray icc;
    bool srgb = false;
    bool broken = false;
    std::optional<double> gamma;
    std::optional<Primaries> chrm;
    while (at + 8 <= end) {
        const QByteArray head = file.readAt(at, 8);
        const qint64 length = be32(head, 0);
        const QByteArray type = head.mid(4, 4);
        // 12 is the chunk's length, type and checksum fields. Each round moves on by at least that
        // much, so the walk ends even on empty chunks.
        if (type == "IDAT" || type == "IEND" || at + 12 + length > end)
            break;
        // Read on demand, so a chunk that is passed over costs only its 8-byte head.
        const auto body = [&] { return file.readAt(at + 8, length); };
        if (type == "IHDR" && length >= 13) {
            // Types 0 and 4 are grey without and with alpha; a palette picture (3) counts as RGB,
            // since its palette's colours are.
            const int colourType = uchar(body()[9]);
            facts.space = colourType == 0 || colourType == 4 ? Space::Grey : Space::Rgb;
        } else if (type == "iCCP" && length <= MaxProfileBytes) {
            const QByteArray data = body();
            const qsizetype name = data.indexOf('\0');
            // A name of 1 to 79 bytes, its end, the method (0: zlib), the compressed profile.
            if (name > 0 && name < 80 && name + 2 < data.size() && data[name + 1] == 0) {
                icc = inflated(data.mid(name + 2), MaxProfileBytes);
                broken = icc.isEmpty();
            } else {
                broken = true;
            }
        } else if (type == "sRGB") {
            srgb = true;
        } else if (type == "gAMA" && length == 4) {
            // The file's gamma is the encoding's: a value v stands for v^(1/gamma).
            const quint32 g = be32(body(), 0);
            // A stored 45455 gives about 2.2; 0 is ignored, which also avoids the division.
            if (g > 0)
                gamma = 100000.0 / g;
        } else if (type == "cHRM" && length == 32) {
            const QByteArray d = body();
            const auto point = [&](int i) {
                return Chromaticity{be32(d, 8 * i) / 100000.0, be32(d, 8 * i + 4) / 100000.0};
            };
            // The chunk's order, white, red, green, blue, is also that of the members of
            // Primaries.
            chrm = Primaries{point(0), point(1), point(2), point(3)};
        }
        at += 12 + length;
    }
    // Decided after the walk, so the order of the chunks does not matter. A broken profile wins
    // over sRGB, gAMA and cHRM, and the picture is then shown unconverted.
    if (broken) {
        facts.brokenProfile = true;
    } else if (!icc.isEmpty()) {
        facts.icc = icc;
    } else if (!srgb && (gamma || chrm) && facts.space == Space::Rgb) {
        // The primaries default to sRGB's, the gamma to 2.2.
        Primaries p =
            chrm.value_or(Primaries{{0.3127, 0.3290}, {0.64, 0.33}, {0.30, 0.60}, {0.15, 0.06}});
        const double g = gamma.value_or(2.2);
        p.gamma[0] = p.gamma[1] = p.gamma[2] = g;
        facts.primaries = p;
    }
    return facts;
}

} // namespace platform::colour
