#pragma once

#include <QString>

#include <cstdint>

// The thumbnail sheet of the main window: one captioned thumbnail per picture file of a folder,
// in rows, with its scroll bar.
namespace vistolo {

/// Fills the sheet with the pictures of a folder (a drive root ends with "\", other folders do
/// not). Each step is guarded. It lets events run through the folder requests' yield (an
/// expansion of the tree may run there), and ends at its next yield once it is overtaken: by a
/// folder click waiting in the folder requests, or by a newer fill started inside this one.
void MostraCartella(QString path);

/// Sets the scroll bar's range from the sheet's height, in units of 50 twips, and puts the sheet
/// back at its top. Unguarded.
void AggiornaScorrimento();

/// A place on the sheet, in twips from its top left corner.
struct SheetPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

/// The thumbnails that a re-flow walks: one per entry of the file list, or, while a fill runs,
/// those it has placed so far (the others have no place yet).
std::int32_t thumbnailsOnSheet();

/// Re-flows thumbnails 1 to count into rows that fit the viewport's width, from the top; returns
/// where the next thumbnail would go. Missing elements end a row each. Run while a fill runs, on
/// the thumbnails it has placed, it moves the fill's next place there too, so that the thumbnails
/// still to come follow on from the last one.
SheetPosition RiflussoMiniature(std::int32_t count);

/// The scroll bar's handlers: the sheet follows the value.
void VScroll1_Change();
void VScroll1_Scroll();

} // namespace vistolo
