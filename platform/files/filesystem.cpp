/*
 * Turns Windows-form paths into checked folder values and lists drives and subfolders through the
 * shared drive table. GetFolder does the checking, and SubFolders then extends the Windows and
 * host paths side by side, so a child needs no second translation. A drive's readiness is probed
 * by opening its root, afresh on each question until readAhead stores an answer.
 */
#include "platform/files/filesystem.h"

#include "platform/core/error.h"
#include "platform/core/fscalls.h"
#include "platform/files/folderlisting.h"
#include "platform/files/hostcalls.h"

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {

namespace {

bool isSeparator(QChar c) {
    return c == QLatin1Char('\\') || c == QLatin1Char('/');
}

// A drive is ready when its root folder can be opened for reading.
bool rootReadable(const QByteArray& root) {
    fscalls::before(root.constData());
    DIR* dir = ::opendir(root.constData());
    if (!dir)
        return false;
    ::closedir(dir);
    return true;
}

Error diskNotReady() {
    return Error(err::DiskNotReady);
}

// The path in its one form: the letter in upper case, ":\", the components joined by "\".
QString canonicalPath(const QString& windowsPath) {
    // Empty components vanish here: "c:/Foto//Bar/" becomes "C:\Foto\Bar", and "c:" alone becomes
    // "C:\".
    const QStringList parts = QString(windowsPath.mid(2))
                                  .replace(QLatin1Char('/'), QLatin1Char('\\'))
                                  .split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    return windowsPath.at(0).toUpper() + QStringLiteral(":\\") + parts.join(QLatin1Char('\\'));
}

} // namespace

DriveInfo::DriveInfo(Drive drive)
    : drive_(std::move(drive)) {}

QString DriveInfo::DriveLetter() const {
    return QString(drive_.letter);
}

bool DriveInfo::IsReady() const {
    return ready_ ? *ready_ : rootReadable(drive_.root);
}

void DriveInfo::readAhead() {
    // Nothing locks ready_, so this must finish before another thread reads the same object.
    ready_ = rootReadable(drive_.root);
}

QString DriveInfo::VolumeName() const {
    if (!IsReady())
        throw diskNotReady();
    return drive_.volumeName;
}

Folder::Folder(QString path, QByteArray host)
    : path_(std::move(path))
    , host_(std::move(host)) {}

QString Folder::Name() const {
    // For "C:\Foto" the last backslash is at 2, so the name starts at 3; for "C:\" nothing is left
    // from there.
    return path_.mid(path_.lastIndexOf(QLatin1Char('\\')) + 1);
}

QList<Folder> Folder::SubFolders() const {
    const QList<FolderEntry> entries = listFolder(host_, FolderFilter::Folders);
    const QString pathPrefix =
        path_.endsWith(QLatin1Char('\\')) ? path_ : path_ + QLatin1Char('\\');
    // The host root "/" already ends in a slash, while a root such as "/media/usb" needs one
    // added.
    const QByteArray hostPrefix = host_.endsWith('/') ? host_ : host_ + '/';
    QList<Folder> folders;
    folders.reserve(entries.size());
    for (const FolderEntry& e : entries)
        folders.append(Folder(pathPrefix + e.name, hostPrefix + e.hostName));
    return folders;
}

QList<DriveInfo> FileSystem::Drives() const {
    QList<DriveInfo> drives;
    // Hidden drives are left out here, yet GetFolder still reaches them by letter.
    for (const Drive& d : DriveTable::instance().drives())
        drives.append(DriveInfo(d));
    return drives;
}

Folder FileSystem::GetFolder(const QString& windowsPath) const {
    if (windowsPath.isEmpty())
        throw Error(err::InvalidProcedureCall);
    // Only absolute paths name a folder: "C:Foto" would be relative to a current folder.
    if (windowsPath.size() > 2 && !isSeparator(windowsPath.at(2)))
        throw Error(err::PathNotFound);
    const DriveTable& table = DriveTable::instance();
    // Throws 76 for an unknown letter or a ".." component, before any disk is touched.
    QByteArray host = table.toHost(windowsPath);
    const Drive* drive = table.find(windowsPath.at(0));
    // Tested before the folder itself, so an unreadable root reports 71 rather than 76 or 70.
    if (!drive || !rootReadable(drive->root))
        throw diskNotReady();
    const std::optional<struct stat> st = hostcalls::status(host);
    // errno still belongs to the failed stat, so no other call may come between.
    if (!st)
        throw Error(errorNumberOfErrno(errno));
    if (!S_ISDIR(st->st_mode))
        throw Error(err::PathNotFound);
    return Folder(canonicalPath(windowsPath), std::move(host));
}

} // namespace platform
