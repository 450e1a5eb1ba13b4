#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <QList>
#include <QPointF>

class QPainter;
class QRawFont;
class QTransform;

namespace platform::metafile {

/// The characters of an 8-bit string in a font's character set (the Windows code page that the
/// set stands for; Western when the set is unknown).
QString decodeAnsi(const QByteArray& bytes, std::uint8_t charSet);

/// The fonts that name their characters by codes of their own (0x20-0xFF, or the same codes in
/// the private-use area U+F020-U+F0FF) rather than by Unicode.
enum class SymbolFont { None, Symbol, Wingdings, Wingdings2, Webdings };

/// Which of those fonts a face name is.
SymbolFont symbolFontOf(const QString& face);

/// Text set in one of those fonts, as the Unicode characters its codes stand for, so that any
/// font with those characters can show them (Greek and mathematical signs for Symbol; arrows,
/// shapes, digits in circles and pictographs for the Wingdings). A code with no equivalent, and
/// text in other fonts, is returned as is.
QString mapSymbolText(const QString& text, SymbolFont font);

/// The number of glyphs in a font, from its maximum profile table (0 when it has none): glyph
/// indices from this number on name no glyph.
std::uint32_t glyphCount(const QRawFont& font);

/// Whether text of an em this many pixels big, drawn under this transform, is too big for Qt's
/// glyph images and is to be filled from its outlines: Qt keeps each glyph it draws as an image,
/// and a glyph hundreds of pixels big, stretched, took gigabytes.
bool tooBigForGlyphImages(const QTransform& t, double emPixels);

/// Draws glyphs of a font at their positions (painter units) in the pen's colour, with the
/// decorations asked; from their outlines when they are too big for glyph images.
void drawGlyphs(QPainter& p, const QRawFont& font, const QList<quint32>& glyphs,
                const QList<QPointF>& positions, bool underline, bool strikeOut);

} // namespace platform::metafile
