#pragma once

// Small metafiles made from records, for the player's tests, its benchmark and the fuzzer's first
// corpus. Each builder appends records and wraps them in the headers when asked.

#include <QByteArray>
#include <QImage>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QString>
#include <QTransform>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace metafile_test {

inline void put16(QByteArray& b, int v) {
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}
inline void put32(QByteArray& b, std::int64_t v) {
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
}
inline void putColor(QByteArray& b, QRgb c) {
    b.append(char(qRed(c)));
    b.append(char(qGreen(c)));
    b.append(char(qBlue(c)));
    b.append(char(0));
}

/// A bottom-up 24-bit packed DIB (header then bits) of the image given.
inline QByteArray packedDib24(const QImage& image) {
    QByteArray b;
    const int stride = (image.width() * 3 + 3) & ~3;
    put32(b, 40);
    put32(b, image.width());
    put32(b, image.height());
    put16(b, 1);
    put16(b, 24);
    put32(b, 0);
    put32(b, stride * image.height());
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    put32(b, 0);
    for (int y = image.height() - 1; y >= 0; --y) {
        QByteArray row;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            row.append(char(qBlue(c)));
            row.append(char(qGreen(c)));
            row.append(char(qRed(c)));
        }
        while (row.size() < stride)
            row.append('\0');
        b.append(row);
    }
    return b;
}

/// A 16-bit metafile: records of 16-bit words.
class WmfBuilder {
public:
    /// A record from its function and its parameter words, in the order they are stored.
    WmfBuilder& record(int function, std::initializer_list<int> words) {
        QByteArray params;
        for (int w : words)
            put16(params, w);
        return raw(function, params);
    }
    /// A record from its function and its parameter bytes (padded to a whole word).
    WmfBuilder& raw(int function, QByteArray params) {
        if (params.size() % 2)
            params.append('\0');
        QByteArray r;
        put32(r, 3 + params.size() / 2);
        put16(r, function);
        r.append(params);
        records_.push_back(r);
        maxRecord_ = std::max<std::int64_t>(maxRecord_, r.size() / 2);
        return *this;
    }
    /// Bytes as they are, for records with a size that lies.
    WmfBuilder& bytes(const QByteArray& b) {
        records_.push_back(b);
        return *this;
    }

    WmfBuilder& setWindowOrg(int x, int y) { return record(0x020B, {y, x}); }
    WmfBuilder& setWindowExt(int x, int y) { return record(0x020C, {y, x}); }
    WmfBuilder& setMapMode(int mode) { return record(0x0103, {mode}); }
    WmfBuilder& setBkMode(int mode) { return record(0x0102, {mode}); }
    WmfBuilder& setTextAlign(int align) { return record(0x012E, {align}); }
    WmfBuilder& setTextColor(QRgb c) {
        return record(0x0209, {qRed(c) | (qGreen(c) << 8), qBlue(c)});
    }
    WmfBuilder& setPolyFillMode(int mode) { return record(0x0106, {mode}); }
    WmfBuilder& createPen(int style, int width, QRgb c) {
        return record(0x02FA, {style, width, 0, qRed(c) | (qGreen(c) << 8), qBlue(c)});
    }
    WmfBuilder& createBrush(int style, QRgb c, int hatch = 0) {
        return record(0x02FC, {style, qRed(c) | (qGreen(c) << 8), qBlue(c), hatch});
    }
    WmfBuilder& createFont(int height, const char* face, int escapement = 0) {
        QByteArray p;
        put16(p, height);
        put16(p, 0);
        put16(p, escapement);
        put16(p, escapement);
        put16(p, 400);
        p.append(QByteArray(8, '\0'));
        QByteArray name(face);
        name.append('\0');
        p.append(name);
        return raw(0x02FB, p);
    }
    WmfBuilder& selectObject(int index) { return record(0x012D, {index}); }
    WmfBuilder& deleteObject(int index) { return record(0x01F0, {index}); }
    WmfBuilder& rectangle(int l, int t, int r, int b) { return record(0x041B, {b, r, t, l}); }
    WmfBuilder& ellipse(int l, int t, int r, int b) { return record(0x0418, {b, r, t, l}); }
    WmfBuilder& polygon(std::initializer_list<QPoint> points, int function = 0x0324) {
        QByteArray p;
        put16(p, int(points.size()));
        for (QPoint q : points) {
            put16(p, q.x());
            put16(p, q.y());
        }
        return raw(function, p);
    }
    WmfBuilder& textOut(int x, int y, const QByteArray& text) {
        QByteArray p;
        put16(p, int(text.size()));
        p.append(text);
        if (p.size() % 2)
            p.append('\0');
        put16(p, y);
        put16(p, x);
        return raw(0x0521, p);
    }
    /// An EXTTEXTOUT record without a rectangle; with advances, one a byte of the text.
    WmfBuilder& extTextOut(int x, int y, const QByteArray& text, int options,
                           const std::vector<int>& advances = {}) {
        QByteArray p;
        put16(p, y);
        put16(p, x);
        put16(p, int(text.size()));
        put16(p, options);
        p.append(text);
        if (p.size() % 2)
            p.append('\0');
        for (int a : advances)
            put16(p, a);
        return raw(0x0A32, p);
    }
    WmfBuilder& stretchDib(QRect dest, const QImage& image, std::uint32_t rop = 0x00CC0020) {
        QByteArray p;
        put32(p, rop);
        put16(p, 0);
        for (int v :
             {image.height(), image.width(), 0, 0, dest.height(), dest.width(), dest.y(), dest.x()})
            put16(p, v);
        p.append(packedDib24(image));
        return raw(0x0F43, p);
    }

    /// One comment escape of the series in which a 16-bit metafile carries an enhanced one: the
    /// number of parts, this part's size, the bytes after it, the whole size, this part's bytes.
    WmfBuilder& embeddedEmfPart(std::uint32_t count, std::uint32_t size, std::uint32_t remaining,
                                std::uint32_t total, const QByteArray& bytes) {
        QByteArray data;
        for (std::int64_t v : {0x43464D57, 1, 0x10000})
            put32(data, v);
        put16(data, 0); // checksum
        put32(data, 0); // flags
        for (std::uint32_t v : {count, size, remaining, total})
            put32(data, v);
        data.append(bytes);
        QByteArray params;
        put16(params, 0x000F); // a comment
        put16(params, int(data.size()));
        return raw(0x0626, params + data);
    }
    /// The enhanced metafile as writers carry it, in parts of at most partSize bytes.
    WmfBuilder& embeddedEmf(const QByteArray& emf, int partSize) {
        const int count = (int(emf.size()) + partSize - 1) / partSize;
        for (int at = 0; at < emf.size(); at += partSize) {
            const QByteArray part = emf.mid(at, partSize);
            embeddedEmfPart(count, part.size(), emf.size() - at - part.size(), emf.size(), part);
        }
        return *this;
    }

    /// The metafile: with a placeable header of bbox and units per inch, or without one.
    QByteArray build(bool placeable = true, QRect bbox = QRect(0, 0, 100, 100), int inch = 96,
                     int objects = 16) const {
        QByteArray body;
        for (const QByteArray& r : records_)
            body.append(r);
        QByteArray eof;
        put32(eof, 3);
        put16(eof, 0);
        body.append(eof);
        QByteArray out;
        if (placeable) {
            put32(out, 0x9AC6CDD7);
            put16(out, 0);
            put16(out, bbox.left());
            put16(out, bbox.top());
            put16(out, bbox.left() + bbox.width());
            put16(out, bbox.top() + bbox.height());
            put16(out, inch);
            put32(out, 0);
            int sum = 0;
            for (int i = 0; i + 1 < out.size(); i += 2)
                sum ^= (uchar(out[i]) | (uchar(out[i + 1]) << 8));
            put16(out, sum);
        }
        put16(out, 1);
        put16(out, 9);
        put16(out, 0x0300);
        put32(out, 9 + body.size() / 2);
        put16(out, objects);
        put32(out, maxRecord_);
        put16(out, 0);
        out.append(body);
        return out;
    }

private:
    std::vector<QByteArray> records_;
    std::int64_t maxRecord_ = 3;
};

/// An enhanced metafile: records of 32-bit values.
class EmfBuilder {
public:
    /// A record from its type and its parameters as 32-bit values.
    EmfBuilder& record(int type, std::initializer_list<std::int64_t> values) {
        QByteArray params;
        for (std::int64_t v : values)
            put32(params, v);
        return raw(type, params);
    }
    /// A record from its type and its parameter bytes (padded to a whole 32-bit value).
    EmfBuilder& raw(int type, QByteArray params) {
        while (params.size() % 4)
            params.append('\0');
        QByteArray r;
        put32(r, type);
        put32(r, 8 + params.size());
        r.append(params);
        records_.push_back(r);
        return *this;
    }
    EmfBuilder& bytes(const QByteArray& b) {
        records_.push_back(b);
        return *this;
    }

    static std::int64_t color(QRgb c) { return qRed(c) | (qGreen(c) << 8) | (qBlue(c) << 16); }
    EmfBuilder& createPen(int index, int style, int width, QRgb c) {
        return record(38, {index, style, width, 0, color(c)});
    }
    EmfBuilder& createBrush(int index, int style, QRgb c, int hatch = 0) {
        return record(39, {index, style, color(c), hatch});
    }
    EmfBuilder& selectObject(std::int64_t index) { return record(37, {index}); }
    EmfBuilder& rectangle(int l, int t, int r, int b) { return record(43, {l, t, r, b}); }
    EmfBuilder& ellipse(int l, int t, int r, int b) { return record(42, {l, t, r, b}); }
    EmfBuilder& intersectClip(int l, int t, int r, int b) { return record(30, {l, t, r, b}); }
    /// A 32-bit polygon-like record (polygon 3, polyline 4, polybezier 2, ...).
    EmfBuilder& poly(int type, std::initializer_list<QPoint> points) {
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            put32(p, 0);
        put32(p, std::int64_t(points.size()));
        for (QPoint q : points) {
            put32(p, q.x());
            put32(p, q.y());
        }
        return raw(type, p);
    }
    EmfBuilder& createFont(int index, int height, const QString& face, int escapement = 0,
                           int width = 0) {
        QByteArray p;
        put32(p, index);
        put32(p, height);
        put32(p, width);
        put32(p, escapement);
        put32(p, escapement);
        put32(p, 400);
        p.append(QByteArray(8, '\0'));
        for (int i = 0; i < 32; ++i)
            put16(p, i < face.size() ? face[i].unicode() : 0);
        return raw(82, p);
    }
    /// An EXTTEXTOUTW record at the reference point given; with advances, one for each place of
    /// the text.
    EmfBuilder& textOutW(int x, int y, const QString& text, std::uint32_t options = 0,
                         QRect rect = QRect(), const std::vector<int>& advances = {}) {
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            put32(p, 0); // bounds
        put32(p, 1);     // graphics mode
        put32(p, 0);
        put32(p, 0); // scales
        put32(p, x);
        put32(p, y);
        put32(p, text.size());
        put32(p, 76); // the string follows the fixed part
        put32(p, options);
        put32(p, rect.left());
        put32(p, rect.top());
        put32(p, rect.left() + rect.width());
        put32(p, rect.top() + rect.height());
        // The advances follow the string, at a multiple of 4 bytes from the record's start.
        const int afterString = 76 + ((2 * int(text.size()) + 3) & ~3);
        put32(p, advances.empty() ? 0 : afterString);
        for (QChar c : text)
            put16(p, c.unicode());
        while (p.size() + 8 < afterString)
            p.append('\0');
        for (int a : advances)
            put32(p, a);
        return raw(84, p);
    }
    /// A STRETCHDIBITS record drawing image into dest.
    EmfBuilder& stretchDiBits(QRect dest, const QImage& image, std::uint32_t rop = 0x00CC0020) {
        const QByteArray dib = packedDib24(image);
        QByteArray p;
        for (int i = 0; i < 4; ++i)
            put32(p, 0);
        for (std::int64_t v : {dest.x(), dest.y(), 0, 0, image.width(), image.height()})
            put32(p, v);
        put32(p, 80); // the info right after the fixed part, then the bits
        put32(p, 40);
        put32(p, 80 + 40);
        put32(p, dib.size() - 40);
        put32(p, 0);
        put32(p, rop);
        put32(p, dest.width());
        put32(p, dest.height());
        p.append(dib);
        return raw(81, p);
    }

    /// The metafile with its header: bounds in device pixels, the frame in 0.01 mm, and a
    /// reference device of devicePx pixels over deviceMm millimetres.
    QByteArray build(QRect bounds = QRect(0, 0, 100, 100), QRect frame = QRect(),
                     QSize devicePx = QSize(960, 960), QSize deviceMm = QSize(254, 254),
                     int handles = 16) const {
        if (frame.isNull())
            frame = QRect(bounds.left() * deviceMm.width() * 100 / devicePx.width(),
                          bounds.top() * deviceMm.height() * 100 / devicePx.height(),
                          bounds.width() * deviceMm.width() * 100 / devicePx.width(),
                          bounds.height() * deviceMm.height() * 100 / devicePx.height());
        QByteArray body;
        for (const QByteArray& r : records_)
            body.append(r);
        QByteArray eof;
        for (std::int64_t v : {14, 20, 0, 0, 20})
            put32(eof, v);
        body.append(eof);
        QByteArray h;
        put32(h, 1);
        put32(h, 88);
        for (int v : {bounds.left(), bounds.top(), bounds.left() + bounds.width() - 1,
                      bounds.top() + bounds.height() - 1})
            put32(h, v);
        for (int v : {frame.left(), frame.top(), frame.left() + frame.width(),
                      frame.top() + frame.height()})
            put32(h, v);
        put32(h, 0x464D4520);
        put32(h, 0x10000);
        put32(h, 88 + body.size());
        put32(h, std::int64_t(records_.size()) + 2);
        put16(h, handles);
        put16(h, 0);
        put32(h, 0);
        put32(h, 0);
        put32(h, 0);
        put32(h, devicePx.width());
        put32(h, devicePx.height());
        put32(h, deviceMm.width());
        put32(h, deviceMm.height());
        return h + body;
    }

private:
    std::vector<QByteArray> records_;
};

/// EMF+ records, which an enhanced metafile carries in its comments (EmfBuilder::bytes takes the
/// comment). Colours are ARGB; coordinates are floats.
class EmfPlusBuilder {
public:
    static void putFloat(QByteArray& b, float f) {
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        put32(b, bits);
    }
    static QByteArray rect(QRectF r) {
        QByteArray b;
        for (double v : {r.x(), r.y(), r.width(), r.height()})
            putFloat(b, float(v));
        return b;
    }
    EmfPlusBuilder& record(int type, int flags, const QByteArray& data) {
        QByteArray r;
        put16(r, type);
        put16(r, flags);
        put32(r, 12 + data.size());
        put32(r, data.size());
        records_.append(r + data);
        return *this;
    }
    /// The header; dual says that EMF records draw the same picture.
    EmfPlusBuilder& header(bool dual = false) {
        QByteArray d;
        for (std::int64_t v :
             {std::int64_t(0xDBC01002), std::int64_t(1), std::int64_t(96), std::int64_t(96)})
            put32(d, v);
        return record(0x4001, dual ? 1 : 0, d);
    }
    EmfPlusBuilder& solidBrush(int id, QRgb argb) {
        QByteArray d;
        for (std::int64_t v : {std::int64_t(0xDBC01002), std::int64_t(0), std::int64_t(argb)})
            put32(d, v);
        return record(0x4008, 0x100 | id, d);
    }
    EmfPlusBuilder& hatchBrush(int id, int style, QRgb fore, QRgb back) {
        QByteArray d;
        for (std::int64_t v : {std::int64_t(0xDBC01002), std::int64_t(1), std::int64_t(style),
                               std::int64_t(fore), std::int64_t(back)})
            put32(d, v);
        return record(0x4008, 0x100 | id, d);
    }
    /// A texture of a 2 x 2 image of 24-bit pixels.
    EmfPlusBuilder& textureBrush(int id, QRgb colour) {
        QByteArray d;
        for (std::int64_t v :
             {std::int64_t(0xDBC01002), std::int64_t(2), std::int64_t(0), std::int64_t(0),
              std::int64_t(0xDBC01002), std::int64_t(1), std::int64_t(2), std::int64_t(2),
              std::int64_t(8), std::int64_t(0x00021808), std::int64_t(0)})
            put32(d, v);
        for (int row = 0; row < 2; ++row) {
            for (int x = 0; x < 2; ++x) {
                d.append(char(qBlue(colour)));
                d.append(char(qGreen(colour)));
                d.append(char(qRed(colour)));
            }
            d.append(QByteArray(2, '\0'));
        }
        return record(0x4008, 0x100 | id, d);
    }
    /// Rectangles filled with a brush object.
    EmfPlusBuilder& fillRectWith(int brush, QRectF r) {
        QByteArray d;
        put32(d, brush);
        put32(d, 1);
        return record(0x400A, 0, d + rect(r));
    }
    EmfPlusBuilder& pen(int id, float width, QRgb argb) {
        QByteArray d;
        for (std::int64_t v :
             {std::int64_t(0xDBC01002), std::int64_t(0), std::int64_t(0), std::int64_t(0)})
            put32(d, v); // version, type, no optional data, world units
        putFloat(d, width);
        for (std::int64_t v : {std::int64_t(0xDBC01002), std::int64_t(0), std::int64_t(argb)})
            put32(d, v);
        return record(0x4008, 0x200 | id, d);
    }
    /// A path object of lines through the points, closed.
    EmfPlusBuilder& polygonPath(int id, std::initializer_list<QPointF> points) {
        QByteArray d;
        put32(d, 0xDBC01002);
        put32(d, std::int64_t(points.size()));
        put32(d, 0);
        for (QPointF p : points) {
            putFloat(d, float(p.x()));
            putFloat(d, float(p.y()));
        }
        for (std::size_t i = 0; i < points.size(); ++i)
            d.append(char(i == 0 ? 0 : i + 1 == points.size() ? 0x81 : 1));
        while (d.size() % 4)
            d.append('\0');
        return record(0x4008, 0x300 | id, d);
    }
    EmfPlusBuilder& font(int id, float em, const QString& family) {
        QByteArray d;
        put32(d, 0xDBC01002);
        putFloat(d, em);
        for (std::int64_t v : {0, 0, 0})
            put32(d, v); // world units, regular, reserved
        put32(d, family.size());
        for (QChar c : family)
            put16(d, c.unicode());
        while (d.size() % 4)
            d.append('\0');
        return record(0x4008, 0x600 | id, d);
    }
    /// Rectangles filled with a colour given in the record.
    EmfPlusBuilder& fillRect(QRgb argb, QRectF r) {
        QByteArray d;
        put32(d, argb);
        put32(d, 1);
        return record(0x400A, 0x8000, d + rect(r));
    }
    EmfPlusBuilder& fillEllipse(int brush, QRectF r) {
        QByteArray d;
        put32(d, brush);
        return record(0x400E, 0, d + rect(r));
    }
    EmfPlusBuilder& drawLines(int pen, std::initializer_list<QPointF> points) {
        QByteArray d;
        put32(d, std::int64_t(points.size()));
        for (QPointF p : points) {
            putFloat(d, float(p.x()));
            putFloat(d, float(p.y()));
        }
        return record(0x400D, pen, d);
    }
    EmfPlusBuilder& fillPath(int path, int brush) {
        QByteArray d;
        put32(d, brush);
        return record(0x4014, path, d);
    }
    EmfPlusBuilder& drawString(int font, QRgb argb, QRectF layout, const QString& text) {
        QByteArray d;
        put32(d, argb);
        put32(d, 0xffffffff); // no string format
        put32(d, text.size());
        d.append(rect(layout));
        for (QChar c : text)
            put16(d, c.unicode());
        while (d.size() % 4)
            d.append('\0');
        return record(0x401C, 0x8000 | font, d);
    }
    /// A DrawDriverString record of codes (characters with the lookup option 1, glyph indices
    /// without it) at the positions given, without a matrix.
    EmfPlusBuilder& drawDriverString(int font, QRgb argb, const QString& codes,
                                     const std::vector<QPointF>& positions, int options) {
        QByteArray d;
        put32(d, argb);
        put32(d, options);
        put32(d, 0); // no matrix
        put32(d, codes.size());
        for (QChar c : codes)
            put16(d, c.unicode());
        for (QPointF p : positions) {
            putFloat(d, float(p.x()));
            putFloat(d, float(p.y()));
        }
        while (d.size() % 4)
            d.append('\0');
        return record(0x4036, 0x8000 | font, d);
    }
    EmfPlusBuilder& setWorldTransform(const QTransform& t) {
        QByteArray d;
        for (double v : {t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy()})
            putFloat(d, float(v));
        return record(0x402A, 0, d);
    }
    /// combine: 0 replaces the clip, 1 intersects it.
    EmfPlusBuilder& setClipRect(QRectF r, int combine = 0) {
        return record(0x4032, combine << 8, rect(r));
    }

    /// The records as one EMF comment.
    QByteArray comment() const {
        QByteArray data;
        put32(data, 0x2B464D45);
        for (const QByteArray& r : records_)
            data.append(r);
        QByteArray c;
        put32(c, 70);
        put32(c, 12 + data.size());
        put32(c, data.size());
        return c + data;
    }

private:
    QList<QByteArray> records_;
};

// A 16-bit metafile of 100 x 100 units at 96 to the inch, so that a unit is a pixel.
inline WmfBuilder wmf() {
    WmfBuilder w;
    w.setWindowOrg(0, 0).setWindowExt(100, 100);
    return w;
}
// Objects 0 and 1: a null pen and a solid brush of the colour given, both selected.
inline WmfBuilder& fillOnly(WmfBuilder& w, QRgb colour) {
    return w.createPen(5, 0, 0).selectObject(0).createBrush(0, colour).selectObject(1);
}

} // namespace metafile_test
