#pragma once

#include <cstdint>

// The arithmetic of the thumbnail sheet, in twips, as plain functions over numbers: the fill and
// the re-flow place thumbnails with them, and the scroll bar's range comes from them.
namespace vistolo::sheet_geometry {

/// Between two thumbnails of a row, between a thumbnail and its caption, and under the caption.
constexpr float Gap = 10;
/// Twips of sheet per unit of the scroll bar's value.
constexpr float ScrollUnit = 50;

/// The running column after a thumbnail of the given width placed at column x, rounded to a
/// whole twip. 32-bit: a viewport can be wider than 32,767 twips. Error 6 beyond that range.
std::int32_t nextColumn(std::int32_t x, float width);

/// The wrap rule, asked after a thumbnail has been placed and the column advanced to nextX:
/// would one more thumbnail as wide still fit in the viewport? Equal is still a fit, so the last
/// thumbnail of a row is placed before the row is closed.
bool rowIsFull(std::int32_t nextX, float width, float viewportWidth);

/// How many thumbnails of the given width a viewport shows at the sheet's top: the columns a row
/// holds by the wrap rule, times the rows begun in the viewport's height; at least one.
std::int32_t thumbnailsInSight(float width, std::int16_t rowStep, float viewportWidth,
                               float viewportHeight);

/// The top of a caption under an image of the given height whose top is y.
float captionTop(float imageHeight, std::int32_t y);

/// The top of the row after the one at y: the image, the gap, the caption and the gap under it.
std::int32_t nextRow(std::int32_t y, float imageHeight, float captionHeight);

/// The row step: the same sum as nextRow's, from the templates' sizes.
std::int16_t rowStep(float imageHeight, float captionHeight);

/// The sheet's height when its last row holding a thumbnail starts at y.
float sheetHeight(std::int16_t rowStep, std::int32_t y);

/// The scroll bar's maximum for a sheet in a viewport: units of ScrollUnit, ties to even;
/// negative when the sheet is shorter than the viewport. Error 6 outside 32 bits.
std::int32_t scrollMaximum(float sheetHeight, float viewportInnerHeight);

/// The scroll bar's small and large change: just under a row, in units of ScrollUnit.
std::int16_t scrollChange(float imageHeight, float captionHeight);

/// The sheet's top for a scroll value: the sheet moves up by ScrollUnit twips a unit.
float sheetTop(std::int32_t scrollValue);

} // namespace vistolo::sheet_geometry
