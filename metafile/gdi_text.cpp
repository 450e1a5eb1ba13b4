// Text output of the device context: the font made from the logical font at the size the mapping
// gives, the alignment to the reference point, the background, and the escapement.
#include "metafile/gdi_device.h"
#include "metafile/text_encoding.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <numbers>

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

} // namespace

void GdiDevice::text(QPointF reference, const QString& rawText, const QList<double>& rawAdvances,
                     std::uint32_t options, const QRectF* rect) {
    if (!budget_.spend(64 * (rawText.size() + 1)))
        return;
    // Glyph indices name glyphs of the selected font directly: they are drawn from the font that
    // the logical font matched, with no mapping of codes to characters.
    const bool glyphIndices = options & gdi::EtoGlyphIndex;
    const QString text =
        glyphIndices ? rawText : mapSymbolText(rawText, symbolFontOf(dc_.font.face));
    // A character beyond the first plane takes two places of the text; its advance goes to the
    // first of them.
    QList<double> advances = rawAdvances;
    if (text.size() != rawText.size() && rawAdvances.size() >= rawText.size()) {
        advances.clear();
        qsizetype k = 0;
        for (const QChar c : text)
            advances.append(c.isLowSurrogate() || k >= rawAdvances.size() ? 0 : rawAdvances[k++]);
    }
    const bool updateCp = dc_.textAlign & gdi::TaUpdateCp;
    if (updateCp)
        reference = dc_.currentPos;
    const QTransform toTarget = toDevice_ * deviceToTarget_;
    const double xScale = length(linear(toTarget, QPointF(1, 0)));
    const double yScale = length(linear(toTarget, QPointF(0, 1)));

    // The opaque rectangle comes first, and is drawn even for an empty string.
    if (rect && (options & gdi::EtoOpaque) && !inPath_) {
        QPainterPath box;
        box.addRect(rect->normalized());
        box = toDevice_.map(box);
        // Upright and a pixel or more, it covers whole pixels as the text cells do: writers
        // tile shadings out of such rectangles, and smoothed edges would show as seams between
        // the tiles. Smaller tiles keep their size, since rounding would drop some of them.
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
    if (text.isEmpty() || !(yScale > 0) || !(xScale > 0))
        return;

    // The em height in target pixels: a negative height is the character height, a positive
    // one the cell height, which includes the internal leading.
    const LogFont& lf = dc_.font;
    double em = std::abs(lf.height) * yScale;
    if (lf.height == 0)
        em = 12 * devicePixel_ * targetScale();
    const int basePixels = std::clamp(int(std::lround(em)), MinFontPixels, MaxFontPixels);
    QFont font = makeFont(lf, basePixels);
    QFontMetricsF metrics(font);
    if (lf.height > 0 && metrics.height() > 0)
        em *= basePixels / metrics.height();
    if (!(em > 0) || em > MaxTextPixels)
        return;
    const double k = em / basePixels;
    // An explicit average width stretches the font; 0 keeps its own proportions.
    double stretch = 1;
    double averageWidth = metrics.averageCharWidth();
    const double known = knownAverageWidth(symbolFontOf(lf.face));
    if (known > 0 && QFontInfo(font).family().compare(lf.face.trimmed(), Qt::CaseInsensitive) != 0)
        averageWidth = known * basePixels;
    if (lf.width > 0 && averageWidth > 0)
        stretch = std::clamp(lf.width * xScale / (averageWidth * k), 0.05, 20.0);
    const double hScale = k * stretch;

    // For glyph indices: the matched font's glyphs and their advances. An index beyond the
    // font's glyphs draws nothing and takes no room of its own.
    QRawFont rawFont;
    QList<quint32> glyphs;
    QList<QPointF> glyphAdvances;
    quint32 glyphTotal = 0;
    if (glyphIndices) {
        rawFont = QRawFont::fromFont(font);
        glyphTotal = rawFont.isValid() ? glyphCount(rawFont) : 0;
        QList<quint32> measured;
        glyphs.reserve(text.size());
        for (const QChar c : text) {
            glyphs.append(c.unicode());
            measured.append(c.unicode() < glyphTotal ? c.unicode() : 0);
        }
        glyphAdvances = rawFont.advancesForGlyphIndexes(measured);
        for (qsizetype i = 0; i < glyphs.size() && i < glyphAdvances.size(); ++i)
            if (glyphs[i] >= glyphTotal)
                glyphAdvances[i] = QPointF();
    }
    auto advanceOf = [&](qsizetype i) {
        if (!glyphIndices)
            return metrics.horizontalAdvance(text[i]);
        return i < glyphAdvances.size() ? glyphAdvances[i].x() : 0.0;
    };

    // Escapement turns the baseline counter-clockwise; a rotating world transform turns it too.
    // Escapement turns from the logical x axis towards the logical y axis's "up": when the
    // mapping turns the y axis over (as plotting programs do, y growing upwards), a quarter
    // turn counter-clockwise on the page is written as three quarters.
    const bool flipped = toTarget.determinant() < 0;
    double angle = (flipped ? 1 : -1) * lf.escapement / 10.0;
    const QTransform& w = dc_.map.world;
    if (w.m12() != 0 || w.m21() != 0) {
        const QPointF axis = linear(toTarget, QPointF(1, 0));
        angle += std::atan2(axis.y(), axis.x()) * 180 / std::numbers::pi;
    }

    // Local coordinates: font units along the baseline, with the origin at the reference point.
    const double charExtra = dc_.charExtra * xScale / hScale;
    QList<double> offsets; // where each character starts, in local units
    offsets.reserve(text.size() + 1);
    double width = 0;
    const bool useAdvances = advances.size() >= text.size();
    for (qsizetype i = 0; i < text.size(); ++i) {
        offsets.append(width);
        if (useAdvances)
            width += advances[i] * xScale / hScale;
        else
            width += advanceOf(i) + charExtra;
    }
    if (!useAdvances && dc_.charExtra == 0 && !glyphIndices)
        width = metrics.horizontalAdvance(text);
    if (!std::isfinite(width))
        return;
    double x = 0;
    switch (dc_.textAlign & gdi::TaHorizontalMask) {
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
    switch (dc_.textAlign & gdi::TaVerticalMask) {
    case gdi::TaBaseline:
        break;
    case gdi::TaBottom:
        y = -metrics.descent();
        break;
    default:
        y = metrics.ascent();
        break;
    }
    QTransform local;
    local.translate(toTarget.map(reference).x(), toTarget.map(reference).y());
    local.rotate(angle);
    local.scale(hScale, k);

    if (updateCp) {
        // The current position moves on by the width of the text, along the logical x axis.
        const double logicalWidth = width * hScale / xScale;
        const double sign = toTarget.m11() < 0 ? -1 : 1;
        dc_.currentPos = reference + QPointF(sign * logicalWidth, 0);
    }

    const QRectF cell(x, y - metrics.ascent(), width, metrics.ascent() + metrics.descent());
    const QTransform targetToDevice = deviceToTarget_.inverted();
    auto outlines = [&] {
        QPainterPath o;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (!glyphIndices)
                o.addText(QPointF(x + offsets[i], y), font, QString(text[i]));
            else if (glyphs[i] < glyphTotal)
                o.addPath(rawFont.pathForGlyph(glyphs[i]).translated(x + offsets[i], y));
        }
        return o;
    };
    if (inPath_) {
        path_.addPath((local * targetToDevice).map(outlines()));
        return;
    }
    if (!painter_) {
        measure((local * targetToDevice).mapRect(cell));
        return;
    }

    painter_->save();
    if (rect && (options & gdi::EtoClipped)) {
        painter_->setTransform(toTarget);
        painter_->setClipRect(rect->normalized(), Qt::IntersectClip);
    }
    painter_->setTransform(local);
    if (dc_.bkMode == gdi::Opaque)
        painter_->fillRect(cell, QColor(dc_.bkColor));
    painter_->setFont(font);
    painter_->setPen(QColor(dc_.textColor));
    // Text too big for glyph images is filled from its outlines, which the clip bounds.
    if (tooBigForGlyphImages(local, basePixels)) {
        painter_->fillPath(outlines(), QColor(dc_.textColor));
    } else if (glyphIndices) {
        QList<quint32> shown;
        QList<QPointF> positions;
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            if (glyphs[i] < glyphTotal) {
                shown.append(glyphs[i]);
                positions.append(QPointF(x + offsets[i], y));
            }
        }
        drawGlyphs(*painter_, rawFont, shown, positions, lf.underline, lf.strikeOut);
    } else if (useAdvances || dc_.charExtra != 0) {
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i].isHighSurrogate() && i + 1 < text.size()) {
                painter_->drawText(QPointF(x + offsets[i], y), text.mid(i, 2));
                ++i;
            } else if (!text[i].isLowSurrogate()) {
                painter_->drawText(QPointF(x + offsets[i], y), QString(text[i]));
            }
        }
    } else {
        painter_->drawText(QPointF(x, y), text);
    }
    painter_->restore();
}

} // namespace platform::metafile
