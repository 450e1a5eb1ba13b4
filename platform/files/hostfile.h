#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>
#include <optional>

// Files of the host named by their bytes, read safely: only regular files are read, a pipe or a
// device under the name never blocks the reader, and nothing is read past a limit the caller
// sets.
namespace platform {

/// What tells one state of a file from another: its size and its modification time.
struct FileIdentity {
    qint64 size = -1;
    qint64 mtimeNs = 0;
    bool operator==(const FileIdentity&) const = default;
};

/// The identity of the file at a host path as it is now, without opening it; size -1 when there
/// is no regular file there (gone, a folder, a device).
FileIdentity identityOf(const QByteArray& hostPath);

/// A regular file open for reading, named by its host bytes (which need not be UTF-8).
class HostFile {
public:
    /// Throws Error 53 when the file does not exist or is a folder, 70 when it may not be read,
    /// 481 when it is not a regular file (a device or a pipe is never read: it could block).
    explicit HostFile(const QByteArray& hostPath);
    ~HostFile();
    HostFile(const HostFile&) = delete;
    HostFile& operator=(const HostFile&) = delete;

    FileIdentity identity() const { return identity_; }
    qint64 size() const { return identity_.size; }

    /// Reads up to n bytes at offset, fewer at the end of the file; returns how many it read.
    qint64 readAt(qint64 offset, char* into, qint64 n) const;
    QByteArray readAt(qint64 offset, qint64 n) const;

    /// A device over the whole file for Qt's decoders; it does not own the descriptor. It reads
    /// nothing more once the decode on the reading thread is cancelled (decodecancel.h).
    std::unique_ptr<QIODevice> device() const;

private:
    int fd_ = -1;
    FileIdentity identity_;
};

/// The whole content of a regular file at a host path, or nothing when there is no such file,
/// it cannot be read, or it is larger than limit bytes. Never throws.
std::optional<QByteArray> readHostFile(const QByteArray& hostPath, qint64 limit);

} // namespace platform
