// The bitmap records of 16-bit metafiles.
#include "metafile/wmf_records.h"

#include "metafile/dib.h"

namespace platform::metafile::wmf {

namespace {

// srcFromBottom: the source rectangle of a bottom-up bitmap counts its rows from the bottom.
void drawDib(const QRectF& dest, QRectF src, const Dib& dib, std::uint32_t rop, bool srcFromBottom,
             GdiDevice& dev) {
    if (dib.image.isNull())
        return;
    if (srcFromBottom && dib.bottomUp)
        src.moveTop(dib.image.height() - src.top() - src.height());
    dev.blit(dest, BlitSource{dib.image, src}, rop);
}

// The blits, stretched or not, with an old device-dependent bitmap, a packed DIB, or none (the
// operation then combines only the brush and what is drawn).
void blit(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    const std::size_t n = r.size() - p;
    const bool stretch = function == StretchBlt || function == DibStretchBlt;
    // Without a bitmap the record holds exactly its usual parameter count, one of them unused.
    const std::size_t plainWords = function >> 8;
    const bool withBitmap = n != plainWords * 2;
    const std::uint32_t rop = r.u32(p);
    std::size_t at = p + 4;
    QSizeF srcSize;
    if (stretch) {
        srcSize = QSizeF(r.i16(at + 2), r.i16(at));
        at += 4;
    }
    const QPointF srcPos(r.i16(at + 2), r.i16(at));
    at += 4;
    if (!withBitmap)
        at += 2;
    const QSizeF destSize(r.i16(at + 2), r.i16(at));
    const QPointF destPos(r.i16(at + 6), r.i16(at + 4));
    at += 8;
    if (!stretch)
        srcSize = destSize;
    if (!r.ok())
        return;
    const QRectF dest(destPos, destSize);
    if (!withBitmap) {
        dev.blit(dest, {}, rop);
        return;
    }
    ByteReader bitmap = r.sub(at, n + p > at ? n + p - at : 0);
    if (function == BitBlt || function == StretchBlt) {
        BlitSource source{decodeBitmap16(bitmap, 10, dev.dc().textColor, dev.dc().bkColor),
                          QRectF(srcPos, srcSize)};
        dev.blit(dest, source, rop);
    } else {
        drawDib(dest, QRectF(srcPos, srcSize), decodePackedDib(bitmap), rop, false, dev);
    }
}

} // namespace

// Bitmap operations.
bool playBitmaps(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    const std::size_t n = r.size() - p; // bytes of parameters
    switch (function) {
    case PatBlt: {
        const std::uint32_t rop = r.u32(p);
        const QRectF dest(QPointF(r.i16(p + 10), r.i16(p + 8)), QSizeF(r.i16(p + 6), r.i16(p + 4)));
        if (r.ok())
            dev.blit(dest, {}, rop);
        break;
    }
    case BitBlt:
    case DibBitBlt:
    case StretchBlt:
    case DibStretchBlt:
        blit(r, function, dev);
        break;
    case StretchDib: {
        const std::uint32_t rop = r.u32(p);
        const auto colours = r.u16(p + 4) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
        const QRectF src(r.i16(p + 12), r.i16(p + 10), r.i16(p + 8), r.i16(p + 6));
        const QRectF dest(r.i16(p + 20), r.i16(p + 18), r.i16(p + 16), r.i16(p + 14));
        if (!r.ok() || n < 22)
            break;
        drawDib(dest, src, decodePackedDib(r.sub(p + 22, n - 22), colours, dev.dc().palette), rop,
                true, dev);
        break;
    }
    case SetDibToDev: {
        const auto colours = r.u16(p) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
        const QRectF src(r.i16(p + 8), r.i16(p + 6), r.i16(p + 12), r.i16(p + 10));
        const QRectF dest(r.i16(p + 16), r.i16(p + 14), r.i16(p + 12), r.i16(p + 10));
        if (!r.ok() || n < 18)
            break;
        drawDib(dest, src, decodePackedDib(r.sub(p + 18, n - 18), colours, dev.dc().palette),
                0x00CC0020, true, dev);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::wmf
