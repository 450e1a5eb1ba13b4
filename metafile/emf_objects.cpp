// The object records of enhanced metafiles: pens, brushes, palettes and fonts.
#include "metafile/emf_records.h"

#include <cmath>

namespace platform::metafile::emf {

namespace {

// Selects an object of the table, or with the high bit of the index a stock object.
void select(std::uint32_t index, GdiDevice& dev) {
    // For example, 0x80000005 selects stock object 5, while 5 selects entry 5 of the file's own
    // table.
    if (index & StockObject)
        dev.selectStockObject(index & ~StockObject);
    else
        dev.selectObject(index);
}

void extCreatePen(ByteReader& r, GdiDevice& dev) {
    LogPen pen;
    pen.style = r.u32(28);
    pen.width = r.u32(32);
    const std::uint32_t brushStyle = r.u32(36);
    pen.color = colorRef(r, 40);
    const std::size_t entries = r.u32(48);
    if (!r.ok())
        return;
    // A pen with a null brush draws nothing, so its line style becomes the null one; the other
    // style bits are left as they were.
    if (brushStyle == gdi::BsNull)
        pen.style = (pen.style & ~gdi::PsStyleMask) | gdi::PsNull;
    // Dashes matter only to a user style. At most 64 are kept, and a count that does not fit the
    // record leaves the pen without any.
    if ((pen.style & gdi::PsStyleMask) == gdi::PsUserStyle && r.fits(52, entries, 4))
        for (std::size_t i = 0; i < entries && i < 64; ++i)
            pen.dashes.append(r.u32(52 + 4 * i));
    // The object goes under the index that the record itself gives, which later select and delete
    // records use.
    dev.putObject(r.u32(8), pen);
}

void extCreateFont(ByteReader& r, GdiDevice& dev) {
    LogFont f;
    f.height = r.i32(12);
    f.width = r.i32(16);
    f.escapement = r.i32(20);
    f.weight = r.i32(28);
    f.italic = r.u8(32) != 0;
    f.underline = r.u8(33) != 0;
    f.strikeOut = r.u8(34) != 0;
    f.charSet = r.u8(35);
    if (!r.ok())
        return;
    // The face name is up to 32 UTF-16 units, ended early by a zero. Testing each unit by itself
    // lets a record cut off inside the name keep the letters it has.
    for (std::size_t i = 0; i < 32 && r.fits(40 + 2 * i, 1, 2); ++i) {
        const char16_t c = r.u16(40 + 2 * i);
        if (c == 0)
            break;
        f.face.append(QChar(c));
    }
    dev.putObject(r.u32(8), f);
}

} // namespace

// Pens, brushes, palettes and fonts: created, selected and deleted.
bool playObjects(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case SelectObject:
    case SelectPalette:
        // Palettes live in the same object table as pens and brushes, so one function serves both
        // records.
        select(r.u32(8), dev);
        break;
    case DeleteObject:
        dev.deleteObject(r.u32(8));
        break;
    case CreatePen: {
        LogPen pen;
        pen.style = r.u32(12);
        // The width is signed here and its sign is dropped: -3 gives a pen 3 wide.
        pen.width = std::abs(double(r.i32(16)));
        pen.color = colorRef(r, 24);
        if (r.ok())
            dev.putObject(r.u32(8), pen);
        break;
    }
    case ExtCreatePen:
        extCreatePen(r, dev);
        break;
    case CreateBrushIndirect: {
        LogBrush brush;
        brush.style = r.u32(12);
        brush.color = colorRef(r, 16);
        brush.hatch = r.u32(20);
        // This record carries no bitmap, so a pattern style could not be drawn from it; such
        // styles fall back to a solid brush of the same colour.
        if (brush.style != gdi::BsSolid && brush.style != gdi::BsNull &&
            brush.style != gdi::BsHatched)
            brush.style = gdi::BsSolid;
        if (r.ok())
            dev.putObject(r.u32(8), brush);
        break;
    }
    case CreateMonoBrush:
    case CreateDibPatternBrushPt: {
        LogBrush brush;
        brush.style = gdi::BsDibPattern;
        // Palette indices are resolved now, against the palette selected at this moment, and not
        // when the brush is used.
        brush.pattern =
            recordDib(r, dev.dc().palette, r.u32(16), r.u32(20), r.u32(24), r.u32(28), r.u32(12))
                .image;
        if (type == CreateMonoBrush && !brush.pattern.isNull()) {
            // A monochrome pattern takes the text colour for 0 and the background for 1.
            brush.pattern = brush.pattern.convertToFormat(QImage::Format_ARGB32);
            // The conversion above gives four bytes a pixel, which the cast below relies on. The
            // colours are fixed here too: a later change of text or background colour leaves this
            // brush as it is.
            for (int y = 0; y < brush.pattern.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(brush.pattern.scanLine(y));
                for (int x = 0; x < brush.pattern.width(); ++x)
                    line[x] = qGray(line[x]) < 128 ? dev.dc().textColor : dev.dc().bkColor;
            }
        }
        dev.putObject(r.u32(8), brush);
        break;
    }
    case CreatePalette: {
        Palette palette;
        const std::size_t count = r.u16(14);
        // Entries are 4 bytes each from offset 16; a count that runs past the record adds none of
        // them.
        if (r.fits(16, count, 4))
            for (std::size_t i = 0; i < count; ++i)
                palette.append(colorRef(r, 16 + 4 * i));
        if (r.ok())
            dev.putObject(r.u32(8), palette);
        break;
    }
    case ExtCreateFontIndirectW:
        extCreateFont(r, dev);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::emf
