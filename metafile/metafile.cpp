#include "metafile/metafile.h"

#include "metafile/emf_player.h"
#include "metafile/gdi_device.h"
#include "metafile/wmf_player.h"

#include <cmath>

namespace platform::metafile {

namespace {

constexpr double MmPerInch = 25.4;
constexpr double HiMetricPerInch = 2540;
// A 16-bit metafile without a placeable header does not say how large its units are; most
// were written in screen pixels.
constexpr double StandardWmfUnitsPerInch = 96;

bool usable(const QRectF& r) {
    return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
           std::isfinite(r.height()) && r.width() > 0 && r.height() > 0;
}

ByteReader view(const QByteArray& bytes) {
    return ByteReader(reinterpret_cast<const unsigned char*>(bytes.constData()),
                      std::size_t(bytes.size()));
}

} // namespace

struct ParsedMetafile {
    QByteArray bytes;
    std::optional<WmfHeader> wmf;
    std::optional<EmfHeader> emf;
    QRectF frame;           ///< the picture's rectangle in device units
    QSizeF pixelsPerMm;     ///< device units to the millimetre
    double devicePixel = 1; ///< device units to a pixel of the picture at its natural size
    QSizeF sizeHiMetric;

    void playOn(GdiDevice& device) const {
        const ByteReader r = view(bytes);
        if (wmf)
            playWmf(r, *wmf, frame, device);
        else if (emf)
            playEmf(r, *emf, device);
    }

    /// The device-unit bounds of what the records draw, for files that do not give their size.
    QRectF measure() const {
        Budget budget;
        GdiDevice device(nullptr, QTransform(), pixelsPerMm, devicePixel, budget);
        playOn(device);
        return device.measuredBounds();
    }
};

namespace {

// The frame and the natural size of an enhanced metafile, from its header or, when that gives
// neither, from what it draws.
bool setUpEmf(ParsedMetafile& p) {
    const EmfHeader& h = *p.emf;
    p.pixelsPerMm = h.pixelsPerMm;
    const double sx = h.pixelsPerMm.width() / 100, sy = h.pixelsPerMm.height() / 100;
    if (usable(h.frame)) {
        p.frame =
            QRectF(h.frame.x() * sx, h.frame.y() * sy, h.frame.width() * sx, h.frame.height() * sy);
    } else if (usable(h.bounds) && h.bounds.width() > 1 && h.bounds.height() > 1) {
        p.frame = h.bounds;
    } else {
        // No frame, and bounds of at most the one pixel that an all-zero header claims:
        // the drawing itself tells the size, if there is one.
        p.frame = p.measure();
    }
    if (!usable(p.frame))
        return false;
    p.sizeHiMetric =
        usable(h.frame) ? h.frame.size() : QSizeF(p.frame.width() / sx, p.frame.height() / sy);
    return true;
}

// The frame and the natural size of a 16-bit metafile: its placeable header's, else the window
// its records set, else the bounds of what they draw.
bool setUpWmf(ParsedMetafile& p) {
    const ByteReader r = view(p.bytes);
    const WmfHeader& h = *p.wmf;
    double unitsPerInch = h.placeable && h.unitsPerInch > 0 ? h.unitsPerInch : 0;
    if (h.placeable && usable(h.bounds) && unitsPerInch > 0) {
        p.frame = h.bounds;
    } else {
        unitsPerInch = StandardWmfUnitsPerInch;
        p.pixelsPerMm = QSizeF(unitsPerInch / MmPerInch, unitsPerInch / MmPerInch);
        if (const std::optional<QRectF> window = wmfWindow(r, h)) {
            p.frame = *window;
        } else {
            // Nothing tells the size: measure the drawing with device units as logical ones.
            p.frame = QRectF(0, 0, 1, 1);
            p.frame = p.measure();
        }
    }
    if (!usable(p.frame))
        return false;
    p.pixelsPerMm = QSizeF(unitsPerInch / MmPerInch, unitsPerInch / MmPerInch);
    p.devicePixel = unitsPerInch / 96;
    p.sizeHiMetric = p.frame.size() * (HiMetricPerInch / unitsPerInch);
    return true;
}

// The enhanced metafile that a 16-bit one carries, set up to be played in its place: it is the
// original that the records were converted from, with what they could not say (transparency,
// among others). The natural size stays the 16-bit metafile's. Nothing when it carries none, or
// one that is not whole or not a usable enhanced metafile.
std::shared_ptr<ParsedMetafile> embeddedOriginal(const ParsedMetafile& wmf) {
    QByteArray bytes = embeddedEmf(view(wmf.bytes), *wmf.wmf);
    if (bytes.isEmpty())
        return nullptr;
    auto p = std::make_shared<ParsedMetafile>();
    p->bytes = std::move(bytes);
    p->emf = readEmfHeader(view(p->bytes));
    if (!p->emf || !setUpEmf(*p))
        return nullptr;
    p->sizeHiMetric = wmf.sizeHiMetric;
    return p;
}

} // namespace

Metafile::Metafile(std::shared_ptr<const ParsedMetafile> parsed)
    : parsed_(std::move(parsed)) {}

std::optional<Metafile> Metafile::parse(const QByteArray& bytes) {
    auto p = std::make_shared<ParsedMetafile>();
    p->bytes = bytes;
    const ByteReader r = view(p->bytes);
    if ((p->emf = readEmfHeader(r))) {
        if (!setUpEmf(*p))
            return std::nullopt;
    } else if ((p->wmf = readWmfHeader(r))) {
        if (!setUpWmf(*p))
            return std::nullopt;
        if (auto original = embeddedOriginal(*p))
            p = std::move(original);
    } else {
        return std::nullopt;
    }
    if (!(p->sizeHiMetric.width() > 0) || !(p->sizeHiMetric.height() > 0))
        return std::nullopt;
    return Metafile(std::move(p));
}

QSizeF Metafile::sizeHiMetric() const {
    return parsed_->sizeHiMetric;
}

bool Metafile::playInto(QPainter& painter, const QRectF& target) const {
    const ParsedMetafile& p = *parsed_;
    if (!usable(target) || !usable(p.frame) || !painter.isActive())
        return false;
    painter.save();
    const QTransform outer = painter.transform();
    painter.setClipRect(target, Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QTransform frameToTarget;
    frameToTarget.translate(target.x(), target.y());
    frameToTarget.scale(target.width() / p.frame.width(), target.height() / p.frame.height());
    frameToTarget.translate(-p.frame.x(), -p.frame.y());
    Budget budget;
    GdiDevice device(&painter, frameToTarget * outer, p.pixelsPerMm, p.devicePixel, budget);
    p.playOn(device);
    painter.restore();
    return device.readDestination();
}

void Metafile::play(QPainter& painter, const QRectF& target) const {
    playInto(painter, target);
}

QImage Metafile::render(QSize size) const {
    return renderRegion(size, QRect(QPoint(0, 0), size));
}

QImage Metafile::renderRegion(QSize size, QRect region) const {
    region &= QRect(QPoint(0, 0), size);
    if (region.isEmpty() || qint64(region.width()) * region.height() > MaxRenderPixels ||
        region.width() > MaxRenderSide || region.height() > MaxRenderSide)
        return {};
    QImage image(region.size(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::transparent);
    const QRectF target(QPointF(-region.x(), -region.y()), QSizeF(size));
    bool readDestination;
    {
        QPainter painter(&image);
        readDestination = playInto(painter, target);
    }
    if (readDestination) {
        // Raster operations that combine with what is there assume the white of a page; on a
        // transparent image they would come out wrong.
        image.fill(Qt::white);
        QPainter painter(&image);
        playInto(painter, target);
    }
    return image;
}

bool looksLikeMetafile(const QByteArray& head) {
    const ByteReader r = view(head);
    return looksLikeWmf(r) || looksLikeEmf(r);
}

} // namespace platform::metafile
