#include "platform/files/hostcalls.h"

#include "platform/core/fscalls.h"

#include <cerrno>
#include <cstdlib>

#include <unistd.h>

namespace platform::hostcalls {

namespace {

// A character 0 would end the path early in the system's calls: such a path names nothing.
bool callable(const QByteArray& hostPath) {
    return !hostPath.isEmpty() && !hostPath.contains('\0');
}

// A status call, stat or lstat, told to the watch first.
std::optional<struct stat> statusBy(int (*call)(const char*, struct stat*),
                                    const QByteArray& hostPath) {
    if (!callable(hostPath))
        return std::nullopt;
    struct stat st {};
    fscalls::before(hostPath.constData());
    if (call(hostPath.constData(), &st) != 0)
        return std::nullopt;
    return st;
}

} // namespace

std::optional<struct stat> status(const QByteArray& hostPath) {
    return statusBy(::stat, hostPath);
}

std::optional<struct stat> linkStatus(const QByteArray& hostPath) {
    return statusBy(::lstat, hostPath);
}

bool isFolder(const QByteArray& hostPath) {
    const std::optional<struct stat> st = status(hostPath);
    return st && S_ISDIR(st->st_mode);
}

QByteArray resolved(const QByteArray& hostPath) {
    if (!callable(hostPath))
        return {};
    fscalls::before(hostPath.constData());
    char* real = ::realpath(hostPath.constData(), nullptr);
    if (!real)
        return {};
    const QByteArray out(real);
    std::free(real);
    return out;
}

QByteArray currentFolder() {
    QByteArray buffer(4096, '\0');
    for (;;) {
        fscalls::before();
        if (::getcwd(buffer.data(), static_cast<size_t>(buffer.size())))
            return QByteArray(buffer.constData());
        // A folder deeper than the buffer: a larger one is tried.
        if (errno != ERANGE)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace platform::hostcalls
