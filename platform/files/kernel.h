#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace platform {

/// The installation's data folder (the design images, the stand-in Windows directory), as a host
/// path, found from the executable: PREFIX/share/vistolo when installed in PREFIX/bin, else the
/// build tree's data folder next to the program or above the test programs.
QByteArray dataDirectory();

/// The stand-in Windows directory: data/windows, whose explorer.exe is an icon file of ours.
QByteArray windowsDirectoryHost();

/// Writes the Windows directory's Windows-form path and a character 0 into the buffer's first
/// characters, keeping its length, and returns the path's length. When the buffer is too small,
/// nothing is written and the length needed (with the terminating 0) is returned.
std::uint32_t GetWindowsDirectoryA(QString& buffer, std::uint32_t size);

/// Blocks the calling thread for the given milliseconds (0 or less returns at once).
void Sleep(std::int32_t milliseconds);

} // namespace platform
