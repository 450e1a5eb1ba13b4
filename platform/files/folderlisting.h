#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace platform {

/// One entry of a host folder.
struct FolderEntry {
    QString name;               ///< the name as the program holds it: nameFromHost(hostName)
    QByteArray hostName;        ///< the name's bytes on the host
    bool isDirectory = false;   ///< a folder, symbolic links followed
    bool isRegularFile = false; ///< a regular file, symbolic links followed
};

/// Which entries a listing keeps. A dangling symbolic link is neither a file nor a folder.
enum class FolderFilter { All, Files, Folders };

/// The entries of a host folder, read with the system's own calls so that names that are not
/// valid UTF-8 are kept, in the one stable order (listedBefore). Names beginning with '.' are the
/// host's hidden entries and are left out. Throws Error 76 (path not found) for a folder that does
/// not exist or is not a folder, 70 (permission denied) for one that may not be read, 57 (device
/// I/O error) when reading fails.
QList<FolderEntry> listFolder(const QByteArray& hostFolder,
                              FolderFilter filter = FolderFilter::All);

/// The entries of the folder at a Windows-form path, as listFolder gives them; a path outside every
/// drive throws 76 (path not found), like a folder that is not there.
QList<FolderEntry> listFolderAt(const QString& windowsFolder,
                                FolderFilter filter = FolderFilter::All);

/// Whether a Windows-form path names a folder, links followed; false for one outside every drive.
/// Never throws.
bool isFolderAt(const QString& windowsPath);

/// The listing order: alphabetical ignoring case, names equal but for case ordered by their
/// bytes, so that the order is total and the same on every run.
bool listedBefore(const FolderEntry& a, const FolderEntry& b);

/// The toolkit's error number for a failed system call's errno.
int errorNumberOfErrno(int errnoValue);

} // namespace platform
