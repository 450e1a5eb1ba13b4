#pragma once

#include "platform/numbers.h"
#include "platform/treeview.h"

#include <QString>

#include <cstdint>

// The program's shared state: global variables owned by the program for its whole run. Each is
// written and read by the modules and forms named beside it.
namespace vistolo {

/// Folder path of the last drive or folder node whose path was worked out; a drive root ends
/// with "\", no other path does.
inline QString PercorsoCorrente;
/// System icon index of the folder last looked up; 3 is the plain folder, 0 an unresolved path.
inline std::int32_t IconaCorrente = 0;
/// Index of the current picture: its thumbnail's index, 1 to the number of entries; 0 is the
/// hidden template. 32-bit: folders hold more than 32,767 pictures.
inline std::int32_t FotoCorrente = 0;
/// Stop request for the slideshow.
inline platform::Flag Interrompi = platform::False;
/// A slideshow has been started and not yet asked to stop.
inline platform::Flag InRipetizione = platform::False;
/// Index of the node under which the first level of folders is added.
inline std::int32_t IndiceGenitore = 0;
/// Image index for the node being added.
inline std::int16_t IndiceIcona = 0;
/// Node indices not above this load nothing on expand.
inline std::uint8_t LimiteEspansione = 0;
/// The Windows directory followed by "\explorer.exe".
inline QString PercorsoExplorer;
/// The 200-character buffer that receives the Windows directory.
inline QString CartellaWindows;

/// The shell's file information record, as the program holds it; the shell query takes it in its
/// single-byte form (platform::SHFILEINFOA) and gives it back.
struct SHFILEINFO {
    std::uint32_t hIcon = 0;
    std::int32_t iIcon = 0; ///< the path's index in the system image list; the only field read
    std::uint32_t dwAttributes = 0;
    QString szDisplayName; ///< at most 260 characters
    QString szTypeName;    ///< at most 80 characters
};
/// The result of the last shell icon query.
inline SHFILEINFO InfoFile;
/// The node last added to the tree, or last clicked.
inline platform::Node NodoPrecedente;

/// Puts every variable back to its value at program start (a test starts from there).
void resetSharedState();

} // namespace vistolo
