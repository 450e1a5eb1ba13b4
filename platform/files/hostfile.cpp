#include "platform/files/hostfile.h"

#include "platform/core/decodecancel.h"
#include "platform/core/error.h"
#include "platform/core/fscalls.h"
#include "platform/files/hostcalls.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

FileIdentity identityOfStat(const struct stat& st) {
    // Seconds and nanoseconds become one number: 2 s and 5 ns give 2000000005.
    return FileIdentity{qint64(st.st_size),
                        qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The file as Qt's decoders read it: it gives no more bytes once the decode running on this
// thread is cancelled, so the decoder takes the end of its data and ends.
class CancellableFile final : public QFile {
protected:
    qint64 readData(char* data, qint64 maxSize) override {
        if (decodecancel::requested())
            return -1;
        const qint64 got = QFile::readData(data, maxSize);
        fscalls::read(got);
        return got;
    }
};

} // namespace

FileIdentity identityOf(const QByteArray& hostPath) {
    const std::optional<struct stat> st = hostcalls::status(hostPath);
    if (!st || !S_ISREG(st->st_mode))
        return {};
    return identityOfStat(*st);
}

HostFile::HostFile(const QByteArray& hostPath) {
    if (hostPath.isEmpty() || hostPath.contains('\0'))
        throw Error(err::FileNotFound);
    // O_NONBLOCK: opening a pipe for reading must not wait for a writer; it is refused below.
    fscalls::before(hostPath.constData());
    fd_ = ::open(hostPath.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0)
        throw Error(errno == EACCES || errno == EPERM ? err::PermissionDenied : err::FileNotFound);
    struct stat st {};
    const bool statted = ::fstat(fd_, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
        ::close(fd_);
        throw Error(!statted || S_ISDIR(st.st_mode) ? err::FileNotFound : err::InvalidPicture);
    }
    identity_ = identityOfStat(st);
}

HostFile::~HostFile() {
    ::close(fd_);
}

qint64 HostFile::readAt(qint64 offset, char* into, qint64 n) const {
    qint64 done = 0;
    while (done < n && offset >= 0) {
        const ssize_t got = ::pread(fd_, into + done, size_t(n - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    fscalls::read(done);
    return done;
}

QByteArray HostFile::readAt(qint64 offset, qint64 n) const {
    if (offset < 0 || n <= 0 || offset >= size())
        return {};
    // Sized by the length taken at opening: 20 bytes asked at 90 of 100 reserve 10. If the file
    // has shrunk since, truncate drops the unfilled rest.
    QByteArray out(qsizetype(std::min(n, size() - offset)), Qt::Uninitialized);
    out.truncate(qsizetype(readAt(offset, out.data(), out.size())));
    return out;
}

std::unique_ptr<QIODevice> HostFile::device() const {
    auto f = std::make_unique<CancellableFile>();
    // The descriptor is only lent, so the device must not outlive this HostFile.
    if (!f->open(fd_, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
        return nullptr;
    return f;
}

std::optional<QByteArray> readHostFile(const QByteArray& hostPath, qint64 limit) {
    try {
        const HostFile file(hostPath);
        if (file.size() > limit)
            return std::nullopt;
        // The kernel's own files (/proc, /sys) tell a size of 0 or of a page whatever they hold:
        // the file is read to its end, one more byte than the limit at the most.
        QByteArray out;
        qint64 room = std::clamp<qint64>(file.size() + 1, 4096, limit + 1);
        for (;;) {
            out.resize(qsizetype(room));
            const qint64 got = file.readAt(0, out.data(), room);
            if (got > limit)
                return std::nullopt;
            if (got < room) {
                out.truncate(qsizetype(got));
                return out;
            }
            room = std::min(room * 2, limit + 1);
        }
    } catch (const Error&) {
        return std::nullopt;
    }
}

} // namespace platform
