// The bitmap records of enhanced metafiles.
#include "metafile/emf_records.h"

namespace platform::metafile::emf {

namespace {

// BitBlt, StretchBlt, AlphaBlend and TransparentBlt: one layout, the source size only when
// stretched, the raster operation standing for the blend function or the transparent colour.
void blit(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const std::uint32_t rop = r.u32(40);
    const QPointF srcPos(r.i32(44), r.i32(48));
    const std::uint32_t usage = r.u32(80);
    const std::size_t offInfo = r.u32(84), cbInfo = r.u32(88);
    const std::size_t offBits = r.u32(92), cbBits = r.u32(96);
    if (!r.ok())
        return;
    const bool stretch = type != BitBlt;
    const QSizeF srcSize = stretch ? QSizeF(r.i32(100), r.i32(104)) : dest.size();
    if (!r.ok())
        return;
    const bool blend = type == AlphaBlend;
    // The blend function: operation, flags, constant alpha, and whether the bits carry alpha.
    const bool perPixel = blend && ((rop >> 24) & 0xff) == 1;
    const Dib dib =
        recordDib(r, dev.dc().palette, offInfo, cbInfo, offBits, cbBits, usage, perPixel);
    const BlitSource source{dib.image, QRectF(srcPos, srcSize)};
    if (blend) {
        dev.alphaBlend(dest, source, ((rop >> 16) & 0xff) / 255.0);
    } else if (type == TransparentBlt) {
        dev.transparentBlit(dest, source, qRgb(rop & 0xff, (rop >> 8) & 0xff, (rop >> 16) & 0xff));
    } else {
        dev.blit(dest, source, rop);
    }
}

// A blit through a monochrome mask: the pixels where the mask is 1 take the foreground operation.
void maskBlt(ByteReader& r, GdiDevice& dev) {
    const QRectF dest(r.i32(24), r.i32(28), r.i32(32), r.i32(36));
    const std::uint32_t rop = r.u32(40);
    const QPointF srcPos(r.i32(44), r.i32(48));
    const Dib dib =
        recordDib(r, dev.dc().palette, r.u32(84), r.u32(88), r.u32(92), r.u32(96), r.u32(80));
    const QPointF maskPos(r.i32(100), r.i32(104));
    const Dib mask =
        recordDib(r, dev.dc().palette, r.u32(112), r.u32(116), r.u32(120), r.u32(124), r.u32(108));
    if (!r.ok())
        return;
    if (dib.image.isNull() || mask.image.isNull()) {
        dev.blit(dest, BlitSource{dib.image, QRectF(srcPos, dest.size())}, rop);
        return;
    }
    // Where the mask is 0 the background operation applies; it is taken as "keep".
    QImage image = dib.image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        const int my = int(y - srcPos.y() + maskPos.y());
        for (int x = 0; x < image.width(); ++x) {
            const int mx = int(x - srcPos.x() + maskPos.x());
            const bool on = mask.image.valid(mx, my) && qGray(mask.image.pixel(mx, my)) >= 128;
            if (!on)
                line[x] = 0;
        }
    }
    dev.blit(dest, BlitSource{image, QRectF(srcPos, dest.size())}, (rop & 0x00ffffff));
}

// Draws the bitmap of a DIB record; without one the operation combines only the brush and what
// is drawn.
void drawDib(const QRectF& dest, QRectF src, const Dib& dib, std::uint32_t rop, GdiDevice& dev) {
    if (dib.image.isNull()) {
        dev.blit(dest, {}, rop);
        return;
    }
    // The source rectangle of a bottom-up bitmap counts its rows from the bottom.
    if (dib.bottomUp)
        src.moveTop(dib.image.height() - src.top() - src.height());
    dev.blit(dest, BlitSource{dib.image, src}, rop);
}

} // namespace

Dib recordDib(ByteReader& r, const Palette& palette, std::size_t offInfo, std::size_t cbInfo,
              std::size_t offBits, std::size_t cbBits, std::uint32_t usage, bool withAlpha) {
    if (cbInfo == 0)
        return {};
    const DibColours colours = usage == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
    return decodeDib(r.sub(offInfo, cbInfo), r.sub(offBits, cbBits), colours, palette, withAlpha);
}

// Bitmap operations.
bool playBitmaps(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case BitBlt:
    case StretchBlt:
    case AlphaBlend:
    case TransparentBlt:
        blit(r, type, dev);
        break;
    case MaskBlt:
        maskBlt(r, dev);
        break;
    case StretchDiBits: {
        const QRectF dest(r.i32(24), r.i32(28), r.i32(72), r.i32(76));
        QRectF src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        const std::uint32_t rop = r.u32(68);
        if (!r.ok())
            break;
        const Dib dib =
            recordDib(r, dev.dc().palette, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
        drawDib(dest, src, dib, rop, dev);
        break;
    }
    case SetDiBitsToDevice: {
        const QRectF src(r.i32(32), r.i32(36), r.i32(40), r.i32(44));
        const QRectF dest(QPointF(r.i32(24), r.i32(28)), src.size());
        if (!r.ok())
            break;
        const Dib dib =
            recordDib(r, dev.dc().palette, r.u32(48), r.u32(52), r.u32(56), r.u32(60), r.u32(64));
        drawDib(dest, src, dib, 0x00CC0020, dev);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::emf
