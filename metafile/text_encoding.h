#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

#include <QFont>
#include <QList>
#include <QPointF>
#include <QStringList>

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

/// The installed fonts that draw the Unicode characters a symbol font's codes stand for, in the
/// order they are tried for each character: OpenSymbol for Symbol's Greek and mathematical signs;
/// DejaVu Sans for the Wingdings' and Webdings' arrows, shapes and digits, and Symbola for their
/// pictographs. They are chosen by family name, never by what the system's font matching gives
/// for the symbol font's own name, so that a machine with more fonts draws the same picture; a
/// family that is not installed is left out. Empty for other fonts.
QStringList standInFamilies(SymbolFont font);

/// The font that draws text of a logical font's face: the stand-ins of a symbol font while any of
/// them is installed, otherwise the face as named (Arial when it has no name) for the system to
/// match.
QFont fontForFace(const QString& face);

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
