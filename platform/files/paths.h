#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

namespace platform {

/// One drive of the drive table: a letter standing for a host folder.
struct Drive {
    QChar letter;       ///< upper case, A to Z
    QByteArray root;    ///< the host folder, absolute, without trailing '/' (but "/" itself)
    QString volumeName; ///< the label given in VISTOLO_DRIVES or read from the file system
    enum class Kind { Fixed, Removable, Optical, Network } kind = Kind::Fixed;
    bool hidden = false; ///< reachable by translation but not listed (the Windows directory)
};

/// The drive table: by default C: is the host's "/", D:, E:, ... the other mounted real file
/// systems in mount order; VISTOLO_DRIVES ("A=/tmp/floppy;C=/srv/photos|SISTEMA") replaces it.
/// Read once per process.
class DriveTable {
public:
    static const DriveTable& instance();
    /// Builds a table from a VISTOLO_DRIVES text (for tests) or, when empty, from the host's
    /// mounts (fromMounts over /proc/self/mounts and the labels of /dev/disk/by-label).
    static DriveTable fromTable(const QString& table);
    /// The default table from a mount table's text (the lines of /proc/self/mounts: device,
    /// mount point, type, options; blanks escaped as \040) and the file systems' labels by
    /// device path: C: for "/", then D:, E:, ... for the other real file systems in mount order,
    /// up to Z:. The program reads the host's; tests give their own.
    static DriveTable fromMounts(const QByteArray& mountTable,
                                 const QHash<QByteArray, QString>& labelsByDevice);

    /// The listed drives in their fixed order.
    QList<Drive> drives() const;
    const Drive* find(QChar letter) const;

    /// The host path of a Windows-form path ("C:\Foto\mare.jpg"). Throws Error 76 (path not found)
    /// for a path outside every drive, one holding "." or ".." as a component, or one that is not
    /// absolute. A drive that is not ready still translates.
    QByteArray toHost(const QString& windowsPath) const;
    /// The Windows-form path of a host path, if a drive holds it (the most specific root wins).
    std::optional<QString> fromHost(const QByteArray& hostPath) const;

    /// Adds a hidden drive for a host folder that no listed drive holds and returns its letter;
    /// used for the stand-in Windows directory.
    QChar addHiddenDrive(const QByteArray& root);

private:
    QList<Drive> drives_;
};

/// Host names are bytes. Valid UTF-8 is read as such, a byte that is not becomes U+DC80 + byte;
/// a '\' becomes U+FF3C so that Windows-form paths still split at the program's separators (and a
/// real U+FF3C is held as its escaped bytes, so that every name maps back to its own bytes).
QString nameFromHost(const QByteArray& bytes);
QByteArray nameToHost(const QString& name);
/// A name as the user sees it: escaped bytes drawn as the replacement character.
QString displayName(const QString& name);

/// Shorthand for DriveTable::instance().toHost().
QByteArray hostPath(const QString& windowsPath);

/// Whether two Windows-form paths name the same host path ("C:\Foto" and "c:/Foto\" do); false
/// when either lies outside every drive.
bool namesSameHostPath(const QString& a, const QString& b);

} // namespace platform
