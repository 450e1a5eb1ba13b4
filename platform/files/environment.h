#pragma once

#include <QByteArray>
#include <QByteArrayList>

namespace platform {

/// The environment variables through which Qt and the libraries it loads would start a process or
/// make a folder when the session lacks them. An empty value stands for an unset variable.
struct SessionEnvironment {
    QByteArray sessionBusAddress; ///< DBUS_SESSION_BUS_ADDRESS
    QByteArray runtimeDirectory;  ///< XDG_RUNTIME_DIR
    QByteArray tempDirectory;     ///< TMPDIR

    bool operator==(const SessionEnvironment&) const = default;
};

/// The values that start nothing and make nothing, from the ones given:
/// - D-Bus: without a session bus address, libdbus (and GLib) "autolaunch" a bus: they run
///   dbus-launch, which writes a file under the home folder and leaves a dbus-daemon running.
///   A given address is kept without its autolaunch: and unixexec: entries (both start a
///   process); an unset one becomes the user bus in the given runtime folder when there is one
///   (where libdbus itself would look), else "disabled:", an address no library can connect to,
///   so there is no bus and no accessibility bridge over it, as in any session without a bus.
/// - The runtime folder: Qt checks it at start by creating it (mkdir), and without a usable one
///   falls back to creating TMPDIR/runtime-<user>. A given folder that Qt accepts (a folder of
///   this user, mode 0700) is kept; else the first of the candidates that Qt accepts takes its
///   place; with none, XDG_RUNTIME_DIR and TMPDIR name /dev/null, below which no folder can be
///   made, so Qt finds no runtime folder (and says so) instead of making one.
SessionEnvironment quietSessionEnvironment(const SessionEnvironment& given,
                                           const QByteArrayList& runtimeCandidates);

/// Puts quietSessionEnvironment's values into this process's environment, from its own values and
/// the candidates that exist where no runtime folder is set: the login manager's
/// /run/user/<uid>, then the TMPDIR/runtime-<user> that Qt would make. Called first at start,
/// before the application object exists, so that Qt and its libraries read the values.
void prepareSessionEnvironment();

/// A value written into a D-Bus address: every byte but [-0-9A-Za-z_/.\*] as %XX.
QByteArray escapeBusAddressValue(const QByteArray& value);

} // namespace platform
