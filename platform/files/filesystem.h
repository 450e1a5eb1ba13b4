#pragma once

#include "platform/files/paths.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// The file-system service: the machine's drives and its folders, in Windows-form paths, over the
// drive table. Every object is a small value; nothing is read before a member asks for it.
namespace platform {

/// One drive of the service's collection.
class DriveInfo {
public:
    explicit DriveInfo(Drive drive);

    /// The letter alone, without colon: "C".
    QString DriveLetter() const;
    /// The volume label, possibly empty. Throws 71 (disk not ready) for a drive that is not ready.
    QString VolumeName() const;
    /// Whether the drive's root folder exists and can be read.
    bool IsReady() const;
    /// Asks now whether the drive is ready and keeps the answer, which IsReady and VolumeName
    /// then give without asking again: a load asks it of all drives together, off the GUI
    /// thread.
    void readAhead();
    Drive::Kind kind() const { return drive_.kind; }

private:
    Drive drive_;
    std::optional<bool> ready_;
};

/// A folder, known by its Windows-form path.
class Folder {
public:
    /// The full path: the parent's path, a "\" unless the parent is a drive root, and the name;
    /// a drive root is "C:\".
    QString Path() const { return path_; }
    /// The last part of the path; a drive root's name is empty.
    QString Name() const;
    /// The direct subfolders, in the listing's order (alphabetical ignoring case, names beginning
    /// with '.' left out). Throws when the folder cannot be listed: 76 when it is gone, 70 when
    /// it may not be read.
    QList<Folder> SubFolders() const;
    /// The folder's host path.
    const QByteArray& hostPath() const { return host_; }

private:
    friend class FileSystem;
    Folder(QString path, QByteArray host);

    QString path_;
    QByteArray host_;
};

/// The service object, made afresh where it is used.
class FileSystem {
public:
    /// The listed drives of the drive table, in its fixed order.
    QList<DriveInfo> Drives() const;
    /// The folder at a Windows-form path ("C:\Foto", "C:\", '/' also separating, a trailing
    /// separator ignored). Throws 76 (path not found) for a folder that does not exist, a path
    /// outside every drive, one that is not absolute or holds a "." or ".." component, and a file;
    /// 5 for the empty path, 71 for a drive that is not ready, 70 when a folder on the way may not
    /// be searched.
    Folder GetFolder(const QString& windowsPath) const;
};

} // namespace platform
