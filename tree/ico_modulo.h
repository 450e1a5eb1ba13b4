#pragma once

#include <QString>

#include <cstdint>

// The module that supplies the pictures of the folder tree: the small shell icons of drives and
// folders, kept once per distinct icon in the tree's image list, and the icons of a file.
namespace vistolo::ICO_MODULO {

/// The index in ImageList1 of an image of the path's small shell icon: found again by its key
/// "A" + system icon index, or drawn through PicSmall and appended. Unguarded.
std::int16_t IconaFile(const QString& path);

/// Looks up the shell's icon of a folder, adding no image: IconaCorrente gets its system icon
/// index (3 the plain folder, 0 a path that the shell cannot resolve). Unguarded.
void IconaCartella(const QString& path);

/// Appends icon n (0-based) of a file to ImageList1, drawn through Pic at the size the caller
/// gave it, and returns the number of images after the add. No icon draws a blank white image.
/// Unguarded.
std::int16_t IconaDaFile(const QString& file, std::int32_t n);

} // namespace vistolo::ICO_MODULO
