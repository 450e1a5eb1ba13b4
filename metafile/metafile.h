#pragma once

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <memory>
#include <optional>

namespace platform::metafile {

struct ParsedMetafile;

/// A Windows Metafile (placeable or standard) or an Enhanced Metafile, played on a painter.
/// Copies share the bytes; every member is safe to call from several threads at once.
class Metafile {
public:
    /// Parses the bytes of a WMF (placeable or standard) or EMF; std::nullopt when they are not a
    /// usable metafile.
    static std::optional<Metafile> parse(const QByteArray& bytes);
    /// Natural size in HiMetric (0.01 mm).
    QSizeF sizeHiMetric() const;
    /// Plays the records into target (device pixels of the painter), scaling the picture's frame to
    /// it.
    void play(QPainter& painter, const QRectF& target) const;
    /// Convenience: an ARGB32_Premultiplied image of that size, transparent where nothing is drawn.
    QImage render(QSize size) const;
    /// The part region of the picture played at size: an image of the region's size, as
    /// render(size).copy(region) would give but made without the whole, so that a frame too big
    /// to render shows any window-sized part of it. The region obeys the render limits; size
    /// does not.
    QImage renderRegion(QSize size, QRect region) const;

private:
    explicit Metafile(std::shared_ptr<const ParsedMetafile> parsed);
    /// Plays into the painter; returns whether a raster operation read what was drawn before.
    bool playInto(QPainter& painter, const QRectF& target) const;

    std::shared_ptr<const ParsedMetafile> parsed_;
};

/// Whether the first bytes look like a WMF or EMF (for format detection by content).
bool looksLikeMetafile(const QByteArray& head);

/// The largest image that render() makes, in pixels; larger sizes give a null image.
constexpr qint64 MaxRenderPixels = 64 * 1024 * 1024;
/// Nor with a side longer than this: the rasteriser's work on curves grows with the number of
/// rows, and a header can claim a strip a million pixels long.
constexpr int MaxRenderSide = 16384;

} // namespace platform::metafile
