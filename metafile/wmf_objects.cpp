// The object records of 16-bit metafiles: pens, brushes, fonts, palettes and regions.
#include "metafile/wmf_records.h"

#include "metafile/dib.h"
#include "metafile/text_encoding.h"

#include <cstdlib>

namespace platform::metafile::wmf {

namespace {

// A region object: its bounding box, then scans of rectangles between a top and a bottom; a
// region without scans is its box.
Region readRegion(ByteReader& r, std::size_t at) {
    Region region;
    const int scanCount = r.i16(at + 10);
    const QRectF box(QPointF(r.i16(at + 14), r.i16(at + 16)),
                     QPointF(r.i16(at + 18), r.i16(at + 20)));
    // Scans begin after 22 bytes of header, and each has its own length, so the offset of one is
    // known only once the previous one has been read.
    std::size_t scan = at + 22;
    for (int i = 0; i < scanCount && r.ok(); ++i) {
        const std::size_t count = r.u16(scan);
        const double top = r.i16(scan + 2);
        const double bottom = r.i16(scan + 4);
        // A scan that does not fit ends the reading, but the rectangles gathered so far are kept.
        if (!r.need(scan + 6, count, 2))
            break;
        // The count is of x coordinates, not of pairs: 4 gives two rectangles. Testing k + 1
        // leaves out the unpaired last value of an odd count.
        for (std::size_t k = 0; k + 1 < count; k += 2) {
            const double left = r.i16(scan + 6 + 2 * k);
            const double right = r.i16(scan + 8 + 2 * k);
            if (right > left && bottom > top)
                region.path.addRect(QRectF(QPointF(left, top), QPointF(right, bottom)));
        }
        // Three words come before the coordinates and one after them, so a scan with 2 coordinates
        // takes 6 + 4 + 2 = 12 bytes.
        scan += 6 + 2 * count + 2;
    }
    // The box stands in only when no scans are declared. A region whose declared scans are all
    // empty stays empty.
    if (scanCount <= 0 && box.isValid())
        region.path.addRect(box);
    // With Qt's default odd-even rule, overlapping rectangles would cut holes in each other;
    // winding fill makes the region their union.
    region.path.setFillRule(Qt::WindingFill);
    return region;
}

// A logical font, its face name in the code page of its character set.
LogFont readFont(ByteReader& r, std::size_t at, std::size_t end) {
    LogFont f;
    f.height = r.i16(at);
    f.width = r.i16(at + 2);
    f.escapement = r.i16(at + 4);
    f.weight = r.i16(at + 8);
    f.italic = r.u8(at + 10) != 0;
    f.underline = r.u8(at + 11) != 0;
    f.strikeOut = r.u8(at + 12) != 0;
    f.charSet = r.u8(at + 13);
    QByteArray face;
    // The name ends at a zero byte, after 32 bytes or at the end of the record, whichever comes
    // first, so it needs no terminator.
    for (std::size_t i = at + 18; i < end && i < at + 18 + 32; ++i) {
        const char c = char(r.u8(i));
        if (c == 0)
            break;
        face.append(c);
    }
    // Set 2 is replaced by 0 for decoding the name only; f.charSet keeps the value that was read.
    f.face = decodeAnsi(face, f.charSet == 2 ? 0 : f.charSet);
    return f;
}

} // namespace

// Pens, brushes, fonts, palettes and regions: created into the first free slot, selected and
// deleted.
bool playObjects(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    const std::size_t n = r.size() - p; // bytes of parameters
    switch (function) {
    case SelectObject:
        dev.selectObject(r.u16(p));
        break;
    case SelectPalette:
        dev.selectObject(r.u16(p));
        break;
    case DeleteObject:
        dev.deleteObject(r.u16(p));
        break;
    case CreatePenIndirect: {
        LogPen pen;
        pen.style = r.u16(p);
        pen.width = std::abs(r.i16(p + 2));
        // The width takes up two words, of which only the first is used, so the colour starts at p
        // + 6.
        pen.color = colorRef(r, p + 6);
        dev.putObjectFirstFree(pen);
        break;
    }
    case CreateBrushIndirect: {
        LogBrush brush;
        brush.style = r.u16(p);
        brush.color = colorRef(r, p + 2);
        brush.hatch = r.u16(p + 6);
        // This record has no room for a pattern image, so a style that would need one becomes a
        // solid brush in the given colour.
        if (brush.style != gdi::BsSolid && brush.style != gdi::BsNull &&
            brush.style != gdi::BsHatched)
            brush.style = gdi::BsSolid;
        dev.putObjectFirstFree(brush);
        break;
    }
    case CreateFontIndirect:
        dev.putObjectFirstFree(readFont(r, p, r.size()));
        break;
    case CreatePalette: {
        Palette palette;
        const std::size_t count = r.u16(p + 2);
        if (r.fits(p + 4, count, 4))
            for (std::size_t i = 0; i < count; ++i)
                palette.append(colorRef(r, p + 4 + 4 * i));
        // The palette is stored even when its entries do not fit and it stays empty. Later records
        // refer to objects by slot number, so leaving one out would let the next object take its
        // slot and shift the numbers after it.
        dev.putObjectFirstFree(palette);
        break;
    }
    case CreateRegion:
        dev.putObjectFirstFree(readRegion(r, p));
        break;
    case DibCreatePatternBrush: {
        LogBrush brush;
        brush.style = gdi::BsDibPattern;
        const auto colours = r.u16(p + 2) == 1 ? DibColours::PaletteIndices : DibColours::Rgb;
        // The size test keeps n - 4 from wrapping round to a huge length when the record is
        // shorter than its two leading words. Palette indices are looked up in the palette current
        // at creation, not at drawing.
        brush.pattern =
            decodePackedDib(r.sub(p + 4, n > 4 ? n - 4 : 0), colours, dev.dc().palette).image;
        dev.putObjectFirstFree(brush);
        break;
    }
    case CreatePatternBrush: {
        LogBrush brush;
        brush.style = gdi::BsPattern;
        // The text and background colours passed are those in force when the brush is created, so
        // the order of this record and the colour records matters.
        brush.pattern = decodeBitmap16(r.sub(p, n), 32, dev.dc().textColor, dev.dc().bkColor);
        dev.putObjectFirstFree(brush);
        break;
    }
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::wmf
