// The player of 16-bit metafiles: the headers, the window the records set, the enhanced metafile
// they may carry, and the run through the records, each to its family.
#include "metafile/wmf_player.h"

#include "metafile/wmf_records.h"

#include <algorithm>

namespace platform::metafile {

namespace {

using namespace wmf;

constexpr std::uint32_t PlaceableKey = 0x9AC6CDD7;
constexpr std::size_t PlaceableSize = 22;
constexpr std::size_t StandardHeaderSize = 18;

// An escape whose data is a comment; writers carry a copy of the enhanced metafile they converted
// in a series of these, each with a header of this size before its part of the bytes.
constexpr std::uint16_t MfComment = 0x000F;
constexpr std::uint32_t EmbeddedEmfIdentifier = 0x43464D57;
constexpr std::uint32_t EmbeddedEmfType = 1;
constexpr std::size_t EmbeddedEmfHeaderSize = 34;

// Bitmap records (and escapes, which draw nothing) keep a held blit waiting for its pair.
bool isBlit(std::uint16_t function) {
    return function == BitBlt || function == DibBitBlt || function == StretchBlt ||
           function == DibStretchBlt || function == StretchDib || function == SetDibToDev ||
           function == Escape;
}

// Records that draw, before which the window of a metafile without a placeable header is set.
bool isDrawing(std::uint16_t function) {
    switch (function) {
    case LineTo:
    case Polygon:
    case Polyline:
    case Ellipse:
    case Rectangle:
    case SetPixel:
    case TextOut:
    case PolyPolygon:
    case RoundRect:
    case PatBlt:
    case Arc:
    case Pie:
    case Chord:
    case BitBlt:
    case DibBitBlt:
    case ExtTextOut:
    case StretchBlt:
    case DibStretchBlt:
    case SetDibToDev:
    case StretchDib:
    case FillRegion:
    case PaintRegion:
        return true;
    default:
        return false;
    }
}

// The families of records, each playing its own.
constexpr Family Families[] = {playLines,    playShapes,  playRegions, playState, playMapping,
                               playClipping, playObjects, playBitmaps, playText};

class WmfPlayer {
public:
    WmfPlayer(ByteReader bytes, GdiDevice& device)
        : bytes_(bytes)
        , dev_(device) {}

    void play(std::size_t start) {
        std::size_t at = start;
        while (at + 6 <= bytes_.size() && dev_.budget().record()) {
            const std::uint64_t words = bytes_.u32(at);
            const std::uint16_t function = bytes_.u16(at + 4);
            if (function == Eof)
                break;
            // A record shorter than its own header, or longer than the file, ends the playback:
            // the first would loop for ever, the second reads what is not there.
            if (words < 3 || words > (bytes_.size() - at) / 2)
                break;
            ByteReader record = bytes_.sub(at, std::size_t(words * 2));
            if (!isBlit(function))
                dev_.flushBlits();
            dispatch(record, function);
            at += std::size_t(words * 2);
        }
    }

private:
    void dispatch(ByteReader r, std::uint16_t function) {
        for (const Family play : Families)
            if (play(r, function, dev_))
                return;
        // Records that do not change the picture, or that we do not play.
    }

    ByteReader bytes_;
    GdiDevice& dev_;
};

} // namespace

bool looksLikeWmf(ByteReader head) {
    if (head.u32(0) == PlaceableKey)
        return head.ok();
    const std::uint16_t type = head.u16(0);
    const std::uint16_t headerWords = head.u16(2);
    const std::uint16_t version = head.u16(4);
    return head.ok() && (type == 1 || type == 2) && headerWords == 9 &&
           (version == 0x0100 || version == 0x0300);
}

std::optional<WmfHeader> readWmfHeader(ByteReader r) {
    if (!looksLikeWmf(r))
        return std::nullopt;
    WmfHeader h;
    std::size_t at = 0;
    if (r.u32(0) == PlaceableKey) {
        h.placeable = true;
        const double left = r.i16(6);
        const double top = r.i16(8);
        const double right = r.i16(10);
        const double bottom = r.i16(12);
        h.bounds = QRectF(QPointF(left, top), QPointF(right, bottom)).normalized();
        h.unitsPerInch = r.u16(14);
        at = PlaceableSize;
        if (!looksLikeWmf(r.sub(at, r.size() >= at ? r.size() - at : 0)))
            return std::nullopt;
    }
    const std::size_t headerBytes = std::size_t(r.u16(at + 2)) * 2;
    h.objects = r.u16(at + 10);
    h.recordsStart = at + std::max(headerBytes, StandardHeaderSize);
    if (!r.ok() || h.recordsStart > r.size())
        return std::nullopt;
    return h;
}

std::optional<QRectF> wmfWindow(ByteReader r, const WmfHeader& header) {
    std::optional<QPointF> org;
    std::optional<QPointF> ext;
    std::size_t at = header.recordsStart;
    Budget budget;
    while (at + 6 <= r.size() && budget.record()) {
        const std::uint64_t words = r.u32(at);
        const std::uint16_t function = r.u16(at + 4);
        if (function == Eof || words < 3 || words > (r.size() - at) / 2 || isDrawing(function))
            break;
        if (function == SetWindowOrg)
            org = pointYX(r, at + 6);
        else if (function == SetWindowExt)
            ext = pointYX(r, at + 6);
        at += std::size_t(words * 2);
    }
    if (!ext || ext->x() == 0 || ext->y() == 0 || !r.ok())
        return std::nullopt;
    const QPointF o = org.value_or(QPointF(0, 0));
    return QRectF(o, QSizeF(ext->x(), ext->y())).normalized();
}

QByteArray embeddedEmf(ByteReader r, const WmfHeader& header) {
    QByteArray emf;
    std::uint32_t total = 0;
    std::uint32_t partsExpected = 0;
    std::uint32_t parts = 0;
    std::size_t at = header.recordsStart;
    Budget budget;
    while (at + 6 <= r.size() && budget.record()) {
        const std::uint64_t words = r.u32(at);
        const std::uint16_t function = r.u16(at + 4);
        if (function == Eof || words < 3 || words > (r.size() - at) / 2)
            break;
        ByteReader record = r.sub(at, std::size_t(words * 2));
        at += std::size_t(words * 2);
        // The escape's parameters: its function, the byte count of its data, the data.
        constexpr std::size_t data = 10;
        if (function != Escape || record.u16(6) != MfComment)
            continue;
        const std::size_t byteCount = record.u16(8);
        if (byteCount < EmbeddedEmfHeaderSize || !record.fits(data, byteCount, 1) ||
            record.u32(data) != EmbeddedEmfIdentifier || record.u32(data + 4) != EmbeddedEmfType)
            continue; // a comment of another kind
        const std::uint32_t count = record.u32(data + 18);
        const std::uint32_t partSize = record.u32(data + 22);
        const std::uint32_t remaining = record.u32(data + 26);
        const std::uint32_t size = record.u32(data + 30);
        if (!record.ok())
            return {};
        if (parts == 0) {
            // The total cannot exceed the file that holds it, which bounds the one allocation.
            if (size == 0 || size > r.size() || count == 0)
                return {};
            total = size;
            partsExpected = count;
            emf.reserve(qsizetype(total));
        } else if (size != total || count != partsExpected) {
            return {};
        }
        const std::size_t have = std::size_t(emf.size());
        if (++parts > partsExpected || partSize > byteCount - EmbeddedEmfHeaderSize ||
            partSize > total - have || remaining != total - have - partSize)
            return {};
        emf.append(reinterpret_cast<const char*>(record.data() + data + EmbeddedEmfHeaderSize),
                   qsizetype(partSize));
        if (remaining == 0)
            return parts == partsExpected ? emf : QByteArray();
    }
    return {}; // the series ended before its last part
}

void playWmf(ByteReader bytes, const WmfHeader& header, const QRectF& frame, GdiDevice& device) {
    device.setTableSize(header.objects);
    device.setMapMode(gdi::MmAnisotropic);
    device.setWindowOrg(frame.topLeft());
    device.setWindowExt(QPointF(frame.width(), frame.height()));
    device.setViewportOrg(frame.topLeft());
    device.setViewportExt(QPointF(frame.width(), frame.height()));
    WmfPlayer(bytes, device).play(header.recordsStart);
    device.flushBlits();
}

} // namespace platform::metafile
