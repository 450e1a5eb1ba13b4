// Text output of the device context, in steps: the codes mapped to characters, the opaque box, the
// font made from the logical font at the size the mapping gives (stretched to an explicit width),
// the characters placed by their advances and aligned to the reference point, the baseline turned
// by the escapement, and the glyphs drawn, added to a path or measured.
#include "metafile/gdi_device.h"
#include "metafile/text_encoding.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace platform::metafile {

namespace {

// Fonts are made at a whole pixel size within these bounds and scaled to the exact size, so that
// small and huge text keep their proportions and no glyph cache grows without bound.
constexpr int MinFontPixels = 16;
constexpr int MaxFontPixels = 2048;
// The size, in target pixels, above which text is not drawn at all: it cannot be legible in a
// picture and only costs time.
constexpr double MaxTextPixels = 100000;

double length(QPointF v) {
    return std::hypot(v.x(), v.y());
}

QPointF linear(const QTransform& t, QPointF v) {
    return QPointF(t.m11() * v.x() + t.m21() * v.y(), t.m12() * v.x() + t.m22() * v.y());
}

QFont makeFont(const LogFont& lf, int pixels) {
    // Symbol and the Wingdings are drawn from the Unicode characters their codes stand for, in
    // fonts that have them.
    QFont font = fontForFace(lf.face);
    font.setPixelSize(pixels);
    font.setWeight(QFont::Weight(std::clamp(lf.weight == 0 ? 400 : lf.weight, 100, 900)));
    font.setItalic(lf.italic);
    font.setUnderline(lf.underline);
    font.setStrikeOut(lf.strikeOut);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(false);
    return font;
}

// The average character width, in ems, of a face drawn with a substitute whose own average
// differs widely, so that an explicit width stretches the glyphs as it would stretch the face's.
// Symbol's is 0.576 em (a formula editor gives its brackets a width of 221 at every height so
// that they keep the width of its 384-unit text); OpenSymbol, which stands in for it, has an
// average of 0.705 em over its many wide mathematical signs, and narrowed the brackets by a fifth.
double knownAverageWidth(SymbolFont symbols) {
    return symbols == SymbolFont::Symbol ? 221.0 / 384 : 0;
}

// The characters to draw and their advances in logical units. The codes of Symbol and the
// Wingdings become the Unicode characters they stand for; glyph indices name glyphs of the
// selected font directly and are kept as they are.
struct MappedText {
    QString text;
    QList<double> advances;
};

MappedText mapText(const QString& rawText, const QList<double>& rawAdvances, const QString& face,
                   bool glyphIndices) {
    MappedText mapped{glyphIndices ? rawText : mapSymbolText(rawText, symbolFontOf(face)),
                      rawAdvances};
    // A character beyond the first plane takes two places of the text; its advance goes to the
    // first of them.
    if (mapped.text.size() != rawText.size() && rawAdvances.size() >= rawText.size()) {
        mapped.advances.clear();
        qsizetype k = 0;
        for (const QChar c : mapped.text)
            mapped.advances.append(
                c.isLowSurrogate() || k >= rawAdvances.size() ? 0 : rawAdvances[k++]);
    }
    return mapped;
}

// The font, made at a whole pixel size, and the scales from its pixels to the target's.
struct ScaledFont {
    QFont font;
    QFontMetricsF metrics;
    int basePixels;
    double k;      ///< font pixels to target pixels, across the baseline
    double hScale; ///< and along it, with the stretch of an explicit width
};

// The font for the logical font at the scales of the mapping (logical units to target pixels);
// nothing when the text would be too big to draw. defaultEm is the em of a height of 0.
std::optional<ScaledFont> scaledFont(const LogFont& lf, double xScale, double yScale,
                                     double defaultEm) {
    // The em height in target pixels: a negative height is the character height, a positive
    // one the cell height, which includes the internal leading.
    double em = std::abs(lf.height) * yScale;
    if (lf.height == 0)
        em = defaultEm;
    const int basePixels = std::clamp(int(std::lround(em)), MinFontPixels, MaxFontPixels);
    QFont font = makeFont(lf, basePixels);
    const QFontMetricsF metrics(font);
    if (lf.height > 0 && metrics.height() > 0)
        em *= basePixels / metrics.height();
    if (!(em > 0) || em > MaxTextPixels)
        return std::nullopt;
    const double k = em / basePixels;
    // An explicit average width stretches the font; 0 keeps its own proportions.
    double stretch = 1;
    double averageWidth = metrics.averageCharWidth();
    const double known = knownAverageWidth(symbolFontOf(lf.face));
    if (known > 0 && QFontInfo(font).family().compare(lf.face.trimmed(), Qt::CaseInsensitive) != 0)
        averageWidth = known * basePixels;
    if (lf.width > 0 && averageWidth > 0)
        stretch = std::clamp(lf.width * xScale / (averageWidth * k), 0.05, 20.0);
    return ScaledFont{std::move(font), metrics, basePixels, k, k * stretch};
}

// For glyph indices: the matched font's glyphs and their advances. An index beyond the font's
// glyphs draws nothing and takes no room of its own.
struct IndexedGlyphs {
    QRawFont font;
    QList<quint32> glyphs;
    QList<QPointF> advances;
    quint32 total = 0;

    bool drawn(qsizetype i) const { return glyphs[i] < total; }
};

IndexedGlyphs indexedGlyphs(const QFont& font, const QString& text) {
    IndexedGlyphs g;
    g.font = QRawFont::fromFont(font);
    g.total = g.font.isValid() ? glyphCount(g.font) : 0;
    QList<quint32> measured;
    g.glyphs.reserve(text.size());
    for (const QChar c : text) {
        g.glyphs.append(c.unicode());
        measured.append(c.unicode() < g.total ? c.unicode() : 0);
    }
    g.advances = g.font.advancesForGlyphIndexes(measured);
    for (qsizetype i = 0; i < g.glyphs.size() && i < g.advances.size(); ++i)
        if (!g.drawn(i))
            g.advances[i] = QPointF();
    return g;
}

// The angle of the baseline on the target, in degrees clockwise. Escapement turns the baseline
// counter-clockwise; a rotating world transform turns it too. Escapement turns from the logical
// x axis towards the logical y axis's "up": when the mapping turns the y axis over (as plotting
// programs do, y growing upwards), a quarter turn counter-clockwise on the page is written as
// three quarters.
double baselineAngle(int escapement, const QTransform& toTarget, const QTransform& world) {
    const bool flipped = toTarget.determinant() < 0;
    double angle = (flipped ? 1 : -1) * escapement / 10.0;
    if (world.m12() != 0 || world.m21() != 0) {
        const QPointF axis = linear(toTarget, QPointF(1, 0));
        angle += std::atan2(axis.y(), axis.x()) * 180 / std::numbers::pi;
    }
    return angle;
}

// The text laid out in local coordinates: font pixels along the baseline, with the origin at the
// reference point.
struct TextRun {
    QString text;
    ScaledFont scaled;
    bool glyphIndices = false;
    IndexedGlyphs indexed{};  ///< glyph indices only
    QList<double> offsets{};  ///< where each character starts
    bool useAdvances = false; ///< the record's advances place the characters
    double width = 0;
    QPointF origin{}; ///< where the first character starts, as the alignment puts it

    QRectF cell() const {
        const QFontMetricsF& m = scaled.metrics;
        return QRectF(origin.x(), origin.y() - m.ascent(), width, m.ascent() + m.descent());
    }
    QPointF at(qsizetype i) const { return QPointF(origin.x() + offsets[i], origin.y()); }
};

// Where each character starts and the width of the run: the record's advances (logical units)
// when there are enough of them, else the font's own with the extra space between characters.
void placeCharacters(TextRun& run, const QList<double>& advances, double charExtra, double xScale) {
    const double extra = charExtra * xScale / run.scaled.hScale;
    auto advanceOf = [&](qsizetype i) {
        if (!run.glyphIndices)
            return run.scaled.metrics.horizontalAdvance(run.text[i]);
        return i < run.indexed.advances.size() ? run.indexed.advances[i].x() : 0.0;
    };
    run.offsets.reserve(run.text.size() + 1);
    run.useAdvances = advances.size() >= run.text.size();
    double width = 0;
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        run.offsets.append(width);
        if (run.useAdvances)
            width += advances[i] * xScale / run.scaled.hScale;
        else
            width += advanceOf(i) + extra;
    }
    if (!run.useAdvances && charExtra == 0 && !run.glyphIndices)
        width = run.scaled.metrics.horizontalAdvance(run.text);
    run.width = width;
}

// The start of the first character relative to the reference point, as the alignment asks.
QPointF alignedOrigin(std::uint32_t textAlign, double width, const QFontMetricsF& metrics) {
    double x = 0;
    switch (textAlign & gdi::TaHorizontalMask) {
    case gdi::TaRight:
        x = -width;
        break;
    case gdi::TaCenter:
        x = -width / 2;
        break;
    default:
        break;
    }
    double y = 0;
    switch (textAlign & gdi::TaVerticalMask) {
    case gdi::TaBaseline:
        break;
    case gdi::TaBottom:
        y = -metrics.descent();
        break;
    default:
        y = metrics.ascent();
        break;
    }
    return QPointF(x, y);
}

// The run's glyphs as outlines, in local coordinates.
QPainterPath outlines(const TextRun& run) {
    QPainterPath o;
    for (qsizetype i = 0; i < run.text.size(); ++i) {
        if (!run.glyphIndices)
            o.addText(run.at(i), run.scaled.font, QString(run.text[i]));
        else if (run.indexed.drawn(i))
            o.addPath(run.indexed.font.pathForGlyph(run.indexed.glyphs[i])
                          .translated(run.at(i).x(), run.at(i).y()));
    }
    return o;
}

// Draws the run's glyphs with the painter in local coordinates: from their outlines when they are
// too big for glyph images, the indexed glyphs as they are, the characters one by one where the
// advances place them, or the whole text as the font lays it out.
void drawRun(QPainter& painter, const TextRun& run, const QTransform& local, const LogFont& lf,
             bool oneByOne, QRgb colour) {
    if (tooBigForGlyphImages(local, run.scaled.basePixels)) {
        painter.fillPath(outlines(run), QColor(colour));
    } else if (run.glyphIndices) {
        QList<quint32> shown;
        QList<QPointF> positions;
        for (qsizetype i = 0; i < run.indexed.glyphs.size(); ++i) {
            if (run.indexed.drawn(i)) {
                shown.append(run.indexed.glyphs[i]);
                positions.append(run.at(i));
            }
        }
        drawGlyphs(painter, run.indexed.font, shown, positions, lf.underline, lf.strikeOut);
    } else if (oneByOne) {
        const QString& text = run.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                painter.drawText(run.at(i), text.mid(i, 2));
                ++i;
            } else if (!text[i].isLowSurrogate()) {
                painter.drawText(run.at(i), QString(text[i]));
            }
        }
    } else {
        painter.drawText(run.origin, run.text);
    }
}

} // namespace

// The opaque rectangle of a text record, in logical units, in the background colour.
void GdiDevice::paintTextBox(const QRectF& rect, const QTransform& toTarget) {
    QPainterPath box;
    box.addRect(rect.normalized());
    box = toDevice_.map(box);
    // Upright and a pixel or more, it covers whole pixels as the text cells do: writers tile
    // shadings out of such rectangles, and smoothed edges would show as seams between the tiles.
    // Smaller tiles keep their size, since rounding would drop some of them.
    const QRectF onTarget = deviceToTarget_.mapRect(box.boundingRect());
    if (toTarget.type() <= QTransform::TxScale && deviceToTarget_.isInvertible() &&
        onTarget.width() >= 1 && onTarget.height() >= 1) {
        QPainterPath snapped;
        snapped.addRect(
            QRectF(QPointF(std::round(onTarget.left()), std::round(onTarget.top())),
                   QPointF(std::round(onTarget.right()), std::round(onTarget.bottom()))));
        box = deviceToTarget_.inverted().map(snapped);
    }
    paintWith(box, Qt::NoPen, QBrush(QColor(dc_.bkColor)));
}

void GdiDevice::text(QPointF reference, const QString& rawText, const QList<double>& rawAdvances,
                     std::uint32_t options, const QRectF* rect) {
    if (!budget_.spend(64 * (rawText.size() + 1)))
        return;
    const bool glyphIndices = options & gdi::EtoGlyphIndex;
    MappedText mapped = mapText(rawText, rawAdvances, dc_.font.face, glyphIndices);
    const bool updateCp = dc_.textAlign & gdi::TaUpdateCp;
    if (updateCp)
        reference = dc_.currentPos;
    const QTransform toTarget = toDevice_ * deviceToTarget_;
    const double xScale = length(linear(toTarget, QPointF(1, 0)));
    const double yScale = length(linear(toTarget, QPointF(0, 1)));

    // The opaque rectangle comes first, and is drawn even for an empty string.
    if (rect && (options & gdi::EtoOpaque) && !inPath_)
        paintTextBox(*rect, toTarget);
    if (mapped.text.isEmpty() || !(yScale > 0) || !(xScale > 0))
        return;

    const LogFont& lf = dc_.font;
    std::optional<ScaledFont> scaled =
        scaledFont(lf, xScale, yScale, 12 * devicePixel_ * targetScale());
    if (!scaled)
        return;
    TextRun run{
        .text = std::move(mapped.text), .scaled = std::move(*scaled), .glyphIndices = glyphIndices};
    if (glyphIndices)
        run.indexed = indexedGlyphs(run.scaled.font, run.text);
    placeCharacters(run, mapped.advances, dc_.charExtra, xScale);
    if (!std::isfinite(run.width))
        return;
    run.origin = alignedOrigin(dc_.textAlign, run.width, run.scaled.metrics);
    QTransform local;
    local.translate(toTarget.map(reference).x(), toTarget.map(reference).y());
    local.rotate(baselineAngle(lf.escapement, toTarget, dc_.map.world));
    local.scale(run.scaled.hScale, run.scaled.k);

    if (updateCp) {
        // The current position moves on by the width of the text, along the logical x axis.
        const double logicalWidth = run.width * run.scaled.hScale / xScale;
        const double sign = toTarget.m11() < 0 ? -1 : 1;
        dc_.currentPos = reference + QPointF(sign * logicalWidth, 0);
    }

    const QTransform targetToDevice = deviceToTarget_.inverted();
    if (inPath_) {
        path_.addPath((local * targetToDevice).map(outlines(run)));
        return;
    }
    if (!painter_) {
        measure((local * targetToDevice).mapRect(run.cell()));
        return;
    }
    painter_->save();
    if (rect && (options & gdi::EtoClipped)) {
        painter_->setTransform(toTarget);
        painter_->setClipRect(rect->normalized(), Qt::IntersectClip);
    }
    painter_->setTransform(local);
    if (dc_.bkMode == gdi::Opaque)
        painter_->fillRect(run.cell(), QColor(dc_.bkColor));
    painter_->setFont(run.scaled.font);
    painter_->setPen(QColor(dc_.textColor));
    drawRun(*painter_, run, local, lf, run.useAdvances || dc_.charExtra != 0, dc_.textColor);
    painter_->restore();
}

} // namespace platform::metafile
