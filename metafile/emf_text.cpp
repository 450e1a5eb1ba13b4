// The text records of enhanced metafiles.
#include "metafile/emf_records.h"

#include "metafile/text_encoding.h"

namespace platform::metafile::emf {

namespace {

// The text part of the text records: reference, count, string, options, rectangle, advances.
void textRecord(ByteReader& r, std::size_t at, bool wide, GdiDevice& dev) {
    // Fields relative to at: reference 0, count 8, string offset 12, options 16, rectangle 20 to
    // 35, offset of the advances 36. Together they take 40 bytes, which is why playText steps by
    // 40 between strings.
    const QPointF reference = pointL(r, at);
    const std::size_t count = r.u32(at + 8);
    const std::size_t offString = r.u32(at + 12);
    const std::uint32_t options = r.u32(at + 16);
    const QRectF rect = rectL(r, at + 20);
    const std::size_t offDx = r.u32(at + 36);
    // String offsets count from the start of the record, not from at.
    if (!r.ok() || !r.fits(offString, count, wide ? 2 : 1))
        return;
    QString text;
    // Glyph indices are taken as they are, whatever the font's character set.
    if (wide || (options & gdi::EtoGlyphIndex)) {
        text.reserve(qsizetype(count));
        for (std::size_t i = 0; i < count; ++i)
            text.append(QChar(char16_t(wide ? r.u16(offString + 2 * i) : r.u8(offString + i))));
    } else {
        text = decodeAnsi(
            QByteArray(reinterpret_cast<const char*>(r.data() + offString), qsizetype(count)),
            dev.dc().font.charSet);
    }
    QList<double> advances;
    // With EtoPdy the advances are pairs of x and y. The step of 8 walks over the pairs, and the x
    // half is what gets kept.
    const std::size_t step = (options & gdi::EtoPdy) ? 8 : 4;
    // A multi-byte character set can turn two bytes into one character. The advances, one for each
    // byte, would then no longer line up with the text, so they are dropped.
    if (offDx != 0 && r.fits(offDx, count, step) && std::size_t(text.size()) == count) {
        advances.reserve(qsizetype(count));
        for (std::size_t i = 0; i < count; ++i)
            advances.append(r.i32(offDx + step * i));
    }
    const bool hasRect = rect.width() != 0 && rect.height() != 0;
    dev.text(reference, text, advances, options, hasRect ? &rect : nullptr);
}

// A short string without advances, of bytes or of 16-bit characters, with or without a rectangle.
void smallTextOut(ByteReader& r, GdiDevice& dev) {
    enum { NoRect = 0x100, SmallChars = 0x200 };
    const QPointF reference = pointL(r, 8);
    const std::size_t count = r.u32(16);
    const std::uint32_t options = r.u32(20);
    // The fixed fields end at byte 36. A rectangle, when present, moves the characters on to byte
    // 52.
    std::size_t at = 36;
    QRectF rect;
    if (!(options & NoRect)) {
        rect = rectL(r, at);
        at += 16;
    }
    const bool small = options & SmallChars;
    if (!r.ok() || !r.fits(at, count, small ? 1 : 2))
        return;
    QString text;
    for (std::size_t i = 0; i < count; ++i)
        text.append(QChar(char16_t(small ? r.u8(at + i) : r.u16(at + 2 * i))));
    dev.text(reference, text, {}, options, (options & NoRect) ? nullptr : &rect);
}

} // namespace

// Text output.
bool playText(ByteReader& r, std::uint32_t type, GdiDevice& dev) {
    switch (type) {
    case ExtTextOutA:
    case ExtTextOutW:
        textRecord(r, 36, type == ExtTextOutW, dev);
        break;
    case PolyTextOutA:
    case PolyTextOutW: {
        const std::size_t count = r.u32(36);
        // Proves that the whole array of 40-byte entries lies in the record before the loop; the
        // strings they point to are checked one by one in textRecord.
        if (!r.fits(40, count, 40))
            break;
        for (std::size_t i = 0; i < count && dev.budget().spend(1); ++i)
            textRecord(r, 40 + 40 * i, type == PolyTextOutW, dev);
        break;
    }
    case SmallTextOut:
        smallTextOut(r, dev);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::emf
