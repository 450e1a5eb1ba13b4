#include "platform/files/argumentpath.h"

#include "platform/files/hostcalls.h"
#include "platform/files/paths.h"

#include <QList>

#include <optional>

namespace platform {

namespace {

// The absolute form of a path, "." dropped and ".." taking away the name before it.
QByteArray lexicallyAbsolute(const QByteArray& path) {
    QByteArray absolute = path;
    if (!path.startsWith('/')) {
        const QByteArray current = hostcalls::currentFolder();
        if (current.isEmpty())
            return {};
        absolute = current + '/' + path;
    }
    QList<QByteArray> parts;
    for (const QByteArray& part : absolute.split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (!parts.isEmpty())
                parts.removeLast();
            continue;
        }
        parts << part;
    }
    return '/' + parts.join('/');
}

// The Windows-form path of a host path in a drive that the tree lists; the stand-in Windows
// directory's hidden drive is not one.
std::optional<QString> inListedDrive(const QByteArray& host) {
    const DriveTable& table = DriveTable::instance();
    const std::optional<QString> path = table.fromHost(host);
    if (!path)
        return std::nullopt;
    const Drive* drive = table.find(path->at(0));
    if (!drive || drive->hidden)
        return std::nullopt;
    return path;
}

bool holdsHiddenEntry(const QString& windowsPath) {
    // The names behind "C:\"; hidden entries are not listed, so the tree has no node for them.
    for (const QString& name : windowsPath.mid(3).split(QLatin1Char('\\'), Qt::SkipEmptyParts))
        if (name.startsWith(QLatin1Char('.')))
            return true;
    return false;
}

} // namespace

QString ArgumentPath::folder() const {
    if (kind != Kind::File)
        return windowsPath;
    const qsizetype slash = windowsPath.lastIndexOf(QLatin1Char('\\'));
    return slash == 2 ? windowsPath.left(3) : windowsPath.left(slash);
}

QString ArgumentPath::name() const {
    if (kind != Kind::File)
        return {};
    return windowsPath.mid(windowsPath.lastIndexOf(QLatin1Char('\\')) + 1);
}

ArgumentPath locateArgument(const QByteArray& hostPath) {
    ArgumentPath out;
    const std::optional<struct stat> st = hostcalls::status(hostPath);
    if (!st)
        return out;
    // The names as given are taken when they still name the same file ("link/.." need not be
    // the folder that holds the link).
    std::optional<QString> path;
    const QByteArray given = lexicallyAbsolute(hostPath);
    const std::optional<struct stat> same = hostcalls::status(given);
    if (same && same->st_dev == st->st_dev && same->st_ino == st->st_ino)
        path = inListedDrive(given);
    if (!path)
        path = inListedDrive(hostcalls::resolved(hostPath));
    if (!path) {
        out.kind = ArgumentPath::Kind::OutsideDrives;
        return out;
    }
    out.windowsPath = *path;
    if (holdsHiddenEntry(*path))
        out.kind = ArgumentPath::Kind::Hidden;
    else
        out.kind = S_ISDIR(st->st_mode) ? ArgumentPath::Kind::Folder : ArgumentPath::Kind::File;
    return out;
}

} // namespace platform
