#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

/// What a host path given to the program from outside (its command line) names in the program's
/// path world.
struct ArgumentPath {
    enum class Kind {
        Folder,        ///< a folder inside a listed drive
        File,          ///< a file inside a listed drive
        Missing,       ///< nothing is there
        OutsideDrives, ///< no listed drive holds it
        Hidden,        ///< a drive holds it, but a component is a hidden entry (begins with '.')
    };
    Kind kind = Kind::Missing;
    /// The Windows-form path ("C:\Foto\mare.jpg", a drive root "C:\") for every kind but Missing
    /// and OutsideDrives.
    QString windowsPath;

    /// The folder to show: a file's folder ("C:\\" for a file at a drive root), or the folder
    /// itself.
    QString folder() const;
    /// A file's name within its folder; empty for a folder.
    QString name() const;
};

/// Locates a host path, absolute or relative to the current folder. The path as given (its "."
/// and ".." taken away by their names) is looked up in the drive table first, then the path its
/// links resolve to, so that a folder reached through a link that no drive holds is still found.
ArgumentPath locateArgument(const QByteArray& hostPath);

} // namespace platform
