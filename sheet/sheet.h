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

/// Re-flows thumbnails 1 to count into rows that fit the viewport's width, from the top; returns
/// where the next thumbnail would go. Missing elements end a row each.
struct SheetPosition {
    std::int32_t x = 0;
    std::int32_t y = 0;
};
SheetPosition RiflussoMiniature(std::int32_t count);

/// The scroll bar's handlers: the sheet follows the value.
void VScroll1_Change();
void VScroll1_Scroll();

} // namespace vistolo
