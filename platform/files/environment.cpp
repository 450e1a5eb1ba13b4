#include "platform/files/environment.h"

#include "platform/files/hostcalls.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

#include <vector>

namespace platform {

namespace {

/// Where nothing can be made: every path below it fails with "not a directory".
constexpr char nowhere[] = "/dev/null";

/// Qt's own test of a runtime folder: a folder (not a link) of this user with mode 0700. Qt makes
/// the folder when it is missing, so a missing one is not accepted here.
bool acceptedAsRuntimeFolder(const QByteArray& path) {
    const std::optional<struct stat> info = hostcalls::linkStatus(path);
    return info && S_ISDIR(info->st_mode) && info->st_uid == ::geteuid() &&
           (info->st_mode & 0777) == 0700;
}

/// The user bus libdbus finds without an address: a socket of this user named bus in the runtime
/// folder.
QByteArray userBusAddress(const QByteArray& runtimeDirectory) {
    if (runtimeDirectory.isEmpty())
        return {};
    const QByteArray socket = runtimeDirectory + "/bus";
    const std::optional<struct stat> info = hostcalls::status(socket);
    if (!info || !S_ISSOCK(info->st_mode) || info->st_uid != ::getuid())
        return {};
    return "unix:path=" + escapeBusAddressValue(socket);
}

/// The address without the entries whose transport starts a process: autolaunch: runs
/// dbus-launch, unixexec: runs the program it names.
QByteArray withoutLaunchingEntries(const QByteArray& address) {
    QByteArrayList kept;
    for (const QByteArray& entry : address.split(';')) {
        const QByteArray transport = entry.left(entry.indexOf(':')).trimmed();
        if (!entry.trimmed().isEmpty() && transport != "autolaunch" && transport != "unixexec")
            kept.append(entry);
    }
    return kept.join(';');
}

QByteArray userName() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QByteArray(found->pw_name);
}

} // namespace

QByteArray escapeBusAddressValue(const QByteArray& value) {
    static constexpr char hex[] = "0123456789abcdef";
    QByteArray escaped;
    for (char c : value) {
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z') || byte == '-' || byte == '_' ||
                           byte == '/' || byte == '.' || byte == '\\' || byte == '*';
        if (plain) {
            escaped.append(c);
        } else {
            escaped.append('%');
            escaped.append(hex[byte >> 4]);
            escaped.append(hex[byte & 15]);
        }
    }
    return escaped;
}

SessionEnvironment quietSessionEnvironment(const SessionEnvironment& given,
                                           const QByteArrayList& runtimeCandidates) {
    SessionEnvironment quiet = given;

    // The bus first: libdbus looks for the user bus in the runtime folder it is given, which may
    // be replaced below.
    if (!given.sessionBusAddress.isEmpty())
        quiet.sessionBusAddress = withoutLaunchingEntries(given.sessionBusAddress);
    else
        quiet.sessionBusAddress = userBusAddress(given.runtimeDirectory);
    if (quiet.sessionBusAddress.isEmpty())
        quiet.sessionBusAddress = "disabled:";

    if (!acceptedAsRuntimeFolder(given.runtimeDirectory)) {
        quiet.runtimeDirectory.clear();
        for (const QByteArray& candidate : runtimeCandidates) {
            if (acceptedAsRuntimeFolder(candidate)) {
                quiet.runtimeDirectory = candidate;
                break;
            }
        }
        if (quiet.runtimeDirectory.isEmpty()) {
            quiet.runtimeDirectory = nowhere;
            quiet.tempDirectory = nowhere;
        }
    }
    return quiet;
}

void prepareSessionEnvironment() {
    const SessionEnvironment given{qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR"),
                                   qgetenv("TMPDIR")};
    // Qt's fallback is QDir::tempPath() + "/runtime-" + the user's name; the login manager's
    // folder comes first, for a session that merely lost the variable (su, cron, ssh).
    const QByteArrayList candidates{
        "/run/user/" + QByteArray::number(::geteuid()),
        QFile::encodeName(QDir::tempPath()) + "/runtime-" + userName(),
    };
    const SessionEnvironment quiet = quietSessionEnvironment(given, candidates);
    if (quiet.sessionBusAddress != given.sessionBusAddress)
        qputenv("DBUS_SESSION_BUS_ADDRESS", quiet.sessionBusAddress);
    if (quiet.runtimeDirectory != given.runtimeDirectory)
        qputenv("XDG_RUNTIME_DIR", quiet.runtimeDirectory);
    if (quiet.tempDirectory != given.tempDirectory)
        qputenv("TMPDIR", quiet.tempDirectory);
}

} // namespace platform
