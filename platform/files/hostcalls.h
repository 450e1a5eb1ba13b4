#pragma once

#include <QByteArray>

#include <optional>

#include <sys/stat.h>

// The platform's plain calls to the file system on host paths, each telling the watch on them
// (fscalls.h) first: what a file is, where a path leads, the running program's own file. Opening
// and reading go through hostfile.h, listings through folderlisting.h.
namespace platform::hostcalls {

/// The status of what a host path names, links followed; nothing when it cannot be examined, and
/// errno then tells why.
std::optional<struct stat> status(const QByteArray& hostPath);

/// The status of the entry itself, a link not followed.
std::optional<struct stat> linkStatus(const QByteArray& hostPath);

/// Whether a host path names a folder, links followed.
bool isFolder(const QByteArray& hostPath);

/// The absolute path with every link resolved, or empty when a part of it does not exist.
QByteArray resolved(const QByteArray& hostPath);

/// The process's current folder, or empty when it cannot be told.
QByteArray currentFolder();

} // namespace platform::hostcalls
