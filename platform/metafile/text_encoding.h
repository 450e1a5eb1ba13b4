#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform::metafile {

/// The characters of an 8-bit string in a font's character set (the Windows code page that the
/// set stands for; Western when the set is unknown).
QString decodeAnsi(const QByteArray& bytes, std::uint8_t charSet);

/// Text set in the Symbol font names its characters by the font's own codes (0x20-0xFF, or the
/// same codes in the private-use area U+F020-U+F0FF); this gives their Unicode characters, so
/// that any font with Greek and mathematical signs can show them. Other text is returned as is.
QString mapSymbolText(const QString& text);

/// Whether a face name is the Symbol font, whose codes mapSymbolText translates.
bool isSymbolFace(const QString& face);

} // namespace platform::metafile
