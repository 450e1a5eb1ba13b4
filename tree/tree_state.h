#pragma once

#include "platform/controls/treeview.h"

#include <QString>

#include <cstdint>

// The folder tree's own state: variables that only the tree's modules and handlers read and
// write, kept for the whole run.
namespace vistolo {

/// System icon index of the folder last looked up; 3 is the plain folder, 0 an unresolved path.
inline std::int32_t IconaCorrente = 0;
/// Index of the node under which the first level of folders is added.
inline std::int32_t IndiceGenitore = 0;
/// Image index for the node being added.
inline std::int16_t IndiceIcona = 0;
/// Node indices not above this load nothing on expand.
inline std::uint8_t LimiteEspansione = 0;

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

/// Puts the tree's variables back to their values at program start (a test starts from there).
void resetTreeState();

} // namespace vistolo
