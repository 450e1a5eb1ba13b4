#include "platform/pictures/picturefile.h"

#include "platform/core/error.h"
#include "platform/pictures/colourfacts.h"
#include "platform/pictures/decodebudget.h"
#include "platform/pictures/filecursor.h"
#include "platform/pictures/jpegsegments.h"

#include <QtEndian>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

quint32 le32(const QByteArray& b, int at) {
    return b.size() >= at + 4 ? qFromLittleEndian<quint32>(b.constData() + at) : 0;
}
quint16 le16(const QByteArray& b, int at) {
    return b.size() >= at + 2 ? qFromLittleEndian<quint16>(b.constData() + at) : 0;
}

bool isFrameMarker(int m) {
    return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

// What a JPEG's frame header says about the memory its decode takes and the data it needs.
struct JpegFrame {
    int marker = 0;
    qint64 blocks = 0; // 8 x 8 blocks of every component
    int components = 0;
    int firstScanComponents = 0;
};

void readFrame(FileCursor& c, QSize size, JpegFrame& frame) {
    const int count = c.byte();
    if (count <= 0 || size.isEmpty())
        return;
    std::array<std::pair<int, int>, 256> sampling{};
    int hMax = 1;
    int vMax = 1;
    for (int i = 0; i < count; ++i) {
        c.byte(); // identifier
        const int factors = c.byte();
        c.byte(); // quantisation table
        const int hs = std::max(factors >> 4, 1);
        const int vs = std::max(factors & 15, 1);
        sampling[size_t(i)] = {hs, vs};
        hMax = std::max(hMax, hs);
        vMax = std::max(vMax, vs);
    }
    frame.components = count;
    for (int i = 0; i < count; ++i) {
        const auto [hs, vs] = sampling[size_t(i)];
        const qint64 w = (qint64(size.width()) * hs + hMax - 1) / hMax;
        const qint64 ht = (qint64(size.height()) * vs + vMax - 1) / vMax;
        frame.blocks += ((w + 7) / 8) * ((ht + 7) / 8);
    }
}

// Whether a JPEG that reaches its end can honestly hold the picture its frame claims, and the
// memory its decode takes beyond the rows it shows. Huffman codes spend at least one bit on each
// block's DC coefficient, so data shorter than an eighth of a byte a block cannot be the picture
// (it is a header claiming a size). A progressive or multi-scan JPEG is decoded through a buffer
// of every block's coefficients, 128 bytes a block; arithmetic coding can make its data as small
// as it likes, so such a file is taken only when that buffer fits the decode budget.
bool jpegPlausible(const JpegFrame& frame, const HostFile& file, PictureHeader& h) {
    const bool arithmetic = frame.marker >= 0xC9;
    const bool progressive = frame.marker == 0xC2 || frame.marker == 0xC6 || frame.marker == 0xCA ||
                             frame.marker == 0xCE;
    const bool multiScan = progressive || frame.firstScanComponents < frame.components;
    if (frame.blocks <= 0)
        return false;
    if (!arithmetic && file.size() < frame.blocks / 8)
        return false;
    h.coefficientBytes = multiScan ? frame.blocks * 128 : 0;
    return !(arithmetic && h.coefficientBytes > decodebudget::BudgetBytes);
}

// A JPEG is complete when its scans reach the end-of-image marker. Most files end with it, and
// then only the segments up to the first scan are read; otherwise the scans are followed.
PictureHeader jpegHeader(const HostFile& file) {
    PictureHeader h;
    h.format = PictureFormat::Jpeg;
    JpegFrame frame;
    const bool endsWithEoi = file.readAt(file.size() - 2, 2) == QByteArray("\xFF\xD9", 2);
    FileCursor c(file, 2);
    bool inScan = false;
    colour::IccChunks icc;
    bool adobe = false;
    int segments = 0;
    for (;;) {
        int m = -1;
        if (inScan) {
            // Inside entropy-coded data 0xFF is followed by 0 (a stuffed byte) or a restart
            // marker; anything else is the marker that ends the scan.
            if (!c.find(0xFF))
                return h;
            c.skip(1);
            m = c.byte();
            while (m == 0xFF)
                m = c.byte();
            if (m == 0 || (m >= 0xD0 && m <= 0xD7))
                continue;
        } else {
            // Between segments: stray bytes before a marker are skipped, as libjpeg does.
            m = c.byte();
            while (m >= 0 && m != 0xFF)
                m = c.byte();
            while (m == 0xFF)
                m = c.byte();
        }
        if (m < 0)
            return h;
        inScan = false;
        if (m == 0xD9) {
            h.complete = !h.size.isEmpty() && jpegPlausible(frame, file, h);
            return h;
        }
        if (m == 0x01 || m == 0xD8 || (m >= 0xD0 && m <= 0xD7))
            continue;
        const int length = c.u16be();
        // A file of more segments than any real one is refused before a decoder keeps them.
        if (length < 2 || ++segments > jpeg::MaxSegments)
            return h;
        const qint64 body = c.pos();
        if (isFrameMarker(m) && h.size.isEmpty()) {
            c.byte(); // sample precision
            const int height = c.u16be();
            const int width = c.u16be();
            h.size = QSize(width, height);
            frame.marker = m;
            readFrame(c, h.size, frame);
        }
        if (m == 0xE2)
            icc.add(file, body, length - 2);
        if (m == 0xEE && length >= 7)
            adobe = adobe || file.readAt(body, 5) == "Adobe";
        if (m == 0xDA && frame.firstScanComponents == 0) {
            frame.firstScanComponents = c.byte();
            // What the header says of the colours is all before the first scan.
            h.colours.space = frame.components == 4   ? colour::Space::Cmyk
                              : frame.components == 1 ? colour::Space::Grey
                                                      : colour::Space::Rgb;
            h.colours.invertedInks = adobe && frame.components == 4;
            h.colours.icc = icc.assemble(file);
        }
        if (!c.seek(body + length - 2))
            return h;
        if (m == 0xDA) {
            if (h.size.isEmpty())
                return h;
            if (endsWithEoi) {
                h.complete = jpegPlausible(frame, file, h);
                return h;
            }
            inScan = true;
        }
    }
}

bool skipSubBlocks(FileCursor& c) {
    for (;;) {
        const int n = c.byte();
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!c.skip(n))
            return false;
    }
}

// A GIF's picture is its logical screen; the file is complete once its first image's data ends.
PictureHeader gifHeader(const HostFile& file) {
    PictureHeader h;
    h.format = PictureFormat::Gif;
    FileCursor c(file, 6);
    const int width = c.u16le();
    const int height = c.u16le();
    const int flags = c.byte();
    if (!c.skip(2) || flags < 0)
        return h;
    h.size = QSize(width, height);
    if ((flags & 0x80) && !c.skip(3 << ((flags & 7) + 1)))
        return h;
    for (;;) {
        const int block = c.byte();
        if (block == 0x21) { // an extension: its label, then its sub-blocks
            if (c.byte() < 0 || !skipSubBlocks(c))
                return h;
        } else if (block == 0x2C) { // an image: descriptor, local colours, LZW data
            if (!c.skip(8))
                return h;
            const int imageFlags = c.byte();
            if (imageFlags < 0 || ((imageFlags & 0x80) && !c.skip(3 << ((imageFlags & 7) + 1))))
                return h;
            h.complete = c.byte() >= 0 && skipSubBlocks(c);
            return h;
        } else {
            return h; // the trailer before any image, or garbage
        }
    }
}

// An RLE bitmap is whole when its codes reach the end-of-bitmap code or fill every row, and
// sound when no run, literal or delta reaches outside the bitmap (Qt's decoder would clip such
// codes and show the rest; the toolkit refuses the file).
bool rleSound(const HostFile& file, qint64 start, qint64 width, qint64 rows, bool fourBit) {
    FileCursor c(file, start);
    qint64 x = 0;
    qint64 y = 0;
    const auto pixels = [&](qint64 n) {
        x += n;
        return x <= width && y < rows;
    };
    for (;;) {
        const int count = c.byte();
        const int code = c.byte();
        if (code < 0)
            return false;
        if (count > 0) { // a run of count pixels
            if (!pixels(count))
                return false;
        } else if (code == 0) { // end of line
            x = 0;
            if (++y >= rows)
                return true;
        } else if (code == 1) { // end of bitmap
            return true;
        } else if (code == 2) { // delta: dx, dy
            const int dx = c.byte();
            const int dy = c.byte();
            if (dy < 0)
                return false;
            x += dx;
            y += dy;
            if (x > width || y > rows)
                return false;
        } else { // code literal pixels, padded to a 16-bit boundary
            if (!pixels(code))
                return false;
            qint64 bytes = fourBit ? (code + 1) / 2 : code;
            bytes += bytes & 1;
            if (!c.skip(bytes))
                return false;
        }
    }
}

PictureHeader bmpHeader(const HostFile& file) {
    PictureHeader h;
    const QByteArray head = file.readAt(0, 14 + 40);
    const quint32 offBits = le32(head, 10);
    const quint32 headerSize = le32(head, 14);
    qint64 width = 0;
    qint64 height = 0;
    int bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) { // OS/2 1.x: 16-bit sizes, as Qt reads them
        width = qint16(le16(head, 18));
        height = qint16(le16(head, 20));
        bitCount = le16(head, 24);
    } else if (headerSize >= 16 && headerSize <= 124) {
        width = qint32(le32(head, 18));
        height = qint32(le32(head, 22));
        bitCount = le16(head, 28);
        compression = headerSize >= 20 ? le32(head, 30) : 0;
    } else {
        return h;
    }
    h.format = PictureFormat::Bmp;
    const bool topDown = height < 0;
    height = std::abs(height);
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || bitCount <= 0)
        return h;
    h.size = QSize(int(width), int(height));
    h.colours = colour::bmpFacts(file, headerSize);
    const qint64 start = std::max<qint64>(offBits, 14 + qint64(headerSize));
    switch (compression) {
    case 0:   // RGB
    case 3:   // bit fields
    case 6: { // alpha bit fields
        // Every row but the last with its padding to 32 bits, and the last row's pixels.
        // A size no file can hold is refused before the product could overflow.
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        if (stride > (file.size() + 1) || height - 1 > file.size() / std::max<qint64>(stride, 1)) {
            h.complete = false;
            break;
        }
        const qint64 need = start + stride * (height - 1) + (width * bitCount + 7) / 8;
        h.complete = need <= file.size();
        break;
    }
    case 1:
    case 2:
        // A compressed bitmap is never top-down.
        h.complete = !topDown && rleSound(file, start, width, height, compression == 2);
        break;
    default:
        // Other compressions (JPEG or PNG inside, OS/2's RLE24): Qt's decoder decides.
        h.complete = true;
    }
    return h;
}

PictureHeader iconHeader(const HostFile& file, int count) {
    PictureHeader h;
    const QByteArray dir = file.readAt(6, 16 * qint64(count));
    if (dir.size() < 16 * count)
        return h;
    const quint32 firstOffset = le32(dir, 12);
    if (firstOffset < 6 + 16 * quint32(count))
        return h; // not an icon directory: the first image would overlap it
    h.format = PictureFormat::Icon;
    h.complete = true;
    QByteArray image;
    quint32 imageAt = 0;
    for (int i = 0; i < count; ++i) {
        const int at = 16 * i;
        const quint32 bytes = le32(dir, at + 8);
        const quint32 offset = le32(dir, at + 12);
        if (qint64(offset) + bytes > file.size())
            h.complete = false;
        IconEntry e;
        // The directory's size, 0 standing for 256; the image's own header, when it has one,
        // is what the decoder goes by.
        const int dirWidth = uchar(dir[at]) ? uchar(dir[at]) : 256;
        const int dirHeight = uchar(dir[at + 1]) ? uchar(dir[at + 1]) : 256;
        e.size = QSize(dirWidth, dirHeight);
        // An image whose own header claims more than MaxIconSide a side, or more pixels than
        // its bytes hold, is never decoded: nothing is allocated for the claim.
        const auto claimed = [](qint64 w, qint64 hh) {
            return w > 0 && hh > 0 && w <= MaxIconSide && hh <= MaxIconSide ? QSize(int(w), int(hh))
                                                                            : QSize();
        };
        // Entries naming the same image (a directory of thousands of them) read it once.
        if (offset != imageAt || i == 0) {
            image = file.readAt(offset, 40);
            imageAt = offset;
        }
        e.offset = offset;
        e.bytes = bytes;
        if (image.startsWith("\x89PNG\r\n\x1A\n") && image.size() >= 24) {
            e.png = true;
            e.size = claimed(qFromBigEndian<quint32>(image.constData() + 16),
                             qFromBigEndian<quint32>(image.constData() + 20));
            e.bitCount = 32;
        } else if (le32(image, 0) == 40) {
            e.size = claimed(qint32(le32(image, 4)), qint32(le32(image, 8)) / 2); // and the mask
            e.bitCount = le16(image, 14);
            // The colours' rows and the mask's, both padded to 32 bits.
            const qint64 rows = (qint64(e.size.width()) * e.bitCount + 31) / 32 * 4 +
                                (qint64(e.size.width()) + 31) / 32 * 4;
            if (!e.size.isEmpty() && 40 + rows * e.size.height() > bytes)
                h.complete = false;
        }
        h.icons << e;
    }
    return h;
}

bool isMetafile(const QByteArray& head) {
    if (le32(head, 0) == 0x9AC6CDD7u) // placeable WMF
        return true;
    const quint16 type = le16(head, 0);
    const quint16 version = le16(head, 4);
    if ((type == 1 || type == 2) && le16(head, 2) == 9 && (version == 0x100 || version == 0x300))
        return true;                                        // WMF without the placeable header
    return le32(head, 0) == 1 && head.mid(40, 4) == " EMF"; // EMF's header record
}

} // namespace

PictureHeader readPictureHeader(const HostFile& file) {
    const QByteArray head = file.readAt(0, 64);
    if (head.startsWith("BM"))
        return bmpHeader(file);
    if (head.startsWith("\xFF\xD8\xFF"))
        return jpegHeader(file);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return gifHeader(file);
    if (isMetafile(head)) {
        PictureHeader h;
        h.format = PictureFormat::Metafile;
        // An enhanced metafile's header gives the file's length: a shorter file was cut.
        const bool enhanced = le32(head, 0) == 1;
        h.complete = !enhanced || le32(head, 48) <= file.size();
        return h;
    }
    const quint16 type = le16(head, 2);
    const quint16 count = le16(head, 4);
    if (head.size() >= 6 && le16(head, 0) == 0 && (type == 1 || type == 2) && count > 0)
        return iconHeader(file, count);
    return {};
}

colour::Facts iconColourFacts(const HostFile& file, const IconEntry& entry) {
    return entry.png ? colour::pngFacts(file, entry.offset, entry.bytes) : colour::Facts();
}

std::unique_ptr<QIODevice> readerDevice(const HostFile& file, PictureFormat format) {
    std::unique_ptr<QIODevice> device = file.device();
    return format == PictureFormat::Jpeg ? jpeg::countedDevice(std::move(device))
                                         : std::move(device);
}

QByteArray qtFormatName(PictureFormat format) {
    switch (format) {
    case PictureFormat::Bmp:
        return "bmp";
    case PictureFormat::Jpeg:
        return "jpeg";
    case PictureFormat::Gif:
        return "gif";
    case PictureFormat::Icon:
        return "ico";
    default:
        return {};
    }
}

int chooseIcon(const QList<IconEntry>& icons, int target) {
    // In 64 bits: an entry's image header may claim any size a 32-bit field holds.
    const auto distance = [target](const IconEntry& e) {
        return std::abs(qint64(e.size.width()) - target) +
               std::abs(qint64(e.size.height()) - target);
    };
    const auto area = [](const IconEntry& e) { return qint64(e.size.width()) * e.size.height(); };
    int best = -1;
    for (int i = 0; i < icons.size(); ++i) {
        const IconEntry& e = icons.at(i);
        if (e.size.isEmpty())
            continue;
        if (best < 0) {
            best = i;
            continue;
        }
        const IconEntry& b = icons.at(best);
        if (distance(e) != distance(b)) {
            if (distance(e) < distance(b))
                best = i;
        } else if (area(e) != area(b)) {
            if (area(e) > area(b))
                best = i;
        } else if (e.bitCount > b.bitCount) {
            best = i;
        }
    }
    return best;
}

} // namespace platform
