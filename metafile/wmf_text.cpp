// The text records of 16-bit metafiles.
#include "metafile/wmf_records.h"

#include "metafile/text_encoding.h"

#include <algorithm>

namespace platform::metafile::wmf {

namespace {

// The reference point, the length, the options, the rectangle when the options ask for one, the
// string, and one advance a character when the record is long enough to hold them.
void extTextOut(ByteReader& r, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    const QPointF at(r.i16(p + 2), r.i16(p));
    const std::size_t length = std::size_t(std::max<int>(0, r.i16(p + 4)));
    const std::uint32_t options = r.u16(p + 6);
    std::size_t offset = p + 8;
    QRectF rect;
    const bool hasRect = options & (gdi::EtoOpaque | gdi::EtoClipped);
    if (hasRect) {
        rect = QRectF(QPointF(r.i16(offset), r.i16(offset + 2)),
                      QPointF(r.i16(offset + 4), r.i16(offset + 6)));
        offset += 8;
    }
    if (!r.ok() || !r.need(offset, length))
        return;
    const QByteArray bytes(reinterpret_cast<const char*>(r.data() + offset), qsizetype(length));
    offset += (length + 1) & ~std::size_t(1);
    // Glyph indices, one a byte, are taken as they are, whatever the font's character set.
    QString text;
    if (options & gdi::EtoGlyphIndex) {
        for (const char c : bytes)
            text.append(QChar(char16_t(static_cast<unsigned char>(c))));
    } else {
        text = decodeAnsi(bytes, dev.dc().font.charSet);
    }
    QList<double> advances;
    // The advances are there when the record is long enough to hold them, one a byte.
    if (r.fits(offset, length, 2) && std::size_t(text.size()) == length) {
        advances.reserve(qsizetype(length));
        for (std::size_t i = 0; i < length; ++i)
            advances.append(r.i16(offset + 2 * i));
    }
    dev.text(at, text, advances, options, hasRect ? &rect : nullptr);
}

} // namespace

// Text output.
bool playText(ByteReader& r, std::uint16_t function, GdiDevice& dev) {
    constexpr std::size_t p = Params;
    switch (function) {
    case TextOut: {
        const std::size_t length = std::size_t(std::max<int>(0, r.i16(p)));
        if (!r.need(p + 2, length))
            break;
        const QByteArray bytes(reinterpret_cast<const char*>(r.data() + p + 2), qsizetype(length));
        const std::size_t after = p + 2 + ((length + 1) & ~std::size_t(1));
        const QPointF at = pointYX(r, after);
        if (r.ok())
            dev.text(at, decodeAnsi(bytes, dev.dc().font.charSet), {}, 0, nullptr);
        break;
    }
    case ExtTextOut:
        extTextOut(r, dev);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace platform::metafile::wmf
