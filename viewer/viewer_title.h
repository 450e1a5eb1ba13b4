#pragma once

#include <QString>

#include <cstdint>

namespace vistolo {

/// The viewer's title for picture index of the folder path (a drive root ends with "\", no other
/// folder does) and the picture's file name: "Immagine n°  ", the index in the sign-blank form,
/// three blanks, the folder, a "\" unless the folder ends with one, and the file name.
QString viewerTitle(std::int32_t index, const QString& folder, const QString& fileName);

} // namespace vistolo
