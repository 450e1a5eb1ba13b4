/*
 * Checks how the session bus address, the runtime folder and the temporary folder are turned into
 * values that start no bus process and give Qt a runtime folder it accepts. Most tests pass a
 * SessionEnvironment and a list of candidate folders to quietSessionEnvironment and compare the
 * result, with real folders, links and sockets in a temporary folder as input. The last test does
 * the same through the variables of the process, which prepareSessionEnvironment reads and
 * rewrites.
 */
#include "platform/files/environment.h"
#include "support/environment_override.h"
#include "support/printers.h"
#include "support/tempfolder.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
// It stands in the namespace of the type because GoogleTest finds PrintTo by argument-dependent
// lookup.
void PrintTo(const SessionEnvironment& e, std::ostream* os) {
    *os << "{bus \"" << e.sessionBusAddress.toStdString() << "\", runtime \""
        << e.runtimeDirectory.toStdString() << "\", temp \"" << e.tempDirectory.toStdString()
        << "\"}";
}
} // namespace platform

namespace {

using platform::escapeBusAddressValue;
using platform::quietSessionEnvironment;
using platform::SessionEnvironment;
using testing_support::EnvironmentOverride;
using testing_support::TempFolder;

/// A folder of the fixture with the mode given.
QByteArray folder(const TempFolder& temp, const char* name, mode_t mode) {
    const QByteArray path = temp.mkdir(QString::fromUtf8(name)).toUtf8();
    // The mode is set by chmod after the folder is made, so the umask of the process cannot change
    // it; the tests depend on the exact 0700 or 0755.
    EXPECT_EQ(::chmod(path.constData(), mode), 0);
    return path;
}

/// A listening Unix socket at the path, as a running bus leaves it; closed with the object.
class SocketFile {
public:
    explicit SocketFile(const QByteArray& path)
        : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        // The address starts zeroed, so the path copied in without its terminator still ends in a
        // null byte; the strict size check below keeps room for it.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        EXPECT_LT(path.size(), int(sizeof address.sun_path));
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        // Binding is what makes the socket's file appear at the path.
        EXPECT_EQ(::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    }
    // Closing the descriptor does not remove the socket's file from its folder.
    ~SocketFile() { ::close(fd_); }
    // A copy would close the same descriptor a second time.
    SocketFile(const SocketFile&) = delete;
    SocketFile& operator=(const SocketFile&) = delete;

private:
    int fd_;
};

TEST(BusAddressValue, EscapesEveryByteButTheOptionallyEscapedOnes) {
    EXPECT_EQ(escapeBusAddressValue("/run/user/1000/bus"), "/run/user/1000/bus");
    EXPECT_EQ(escapeBusAddressValue("AZaz09-_/.\\*"), "AZaz09-_/.\\*");
    EXPECT_EQ(escapeBusAddressValue("a b;c,d=e%f:"), "a%20b%3bc%2cd%3de%25f%3a");
    // Escaping works on bytes, not characters: a two-byte UTF-8 letter becomes two escapes, and a
    // byte that is not UTF-8 is kept as %ff.
    EXPECT_EQ(escapeBusAddressValue("\xc3\xa8\xff"), "%c3%a8%ff");
}

// The session bus address that comes out of the one given, with a runtime folder Qt accepts and
// no bus socket in it.
TEST(SessionEnvironment, KeepsAGivenBusAddressWithoutTheEntriesThatStartAProcess) {
    TempFolder temp;
    const QByteArray runtime = folder(temp, "run", 0700);
    struct Case {
        QByteArray given;
        QByteArray expected;
    };
    // An address is a list of entries separated by semicolons. Those of autolaunch and unixexec
    // are dropped wherever they stand and the others stay as written, so
    // "unix:path=/a;autolaunch:" leaves "unix:path=/a". When no entry is left, the result is
    // "disabled:".
    const Case cases[] = {
        {"", "disabled:"},
        {"unix:path=/run/user/1000/bus", "unix:path=/run/user/1000/bus"},
        {"unix:abstract=/tmp/dbus-Xq2,guid=0123abcd", "unix:abstract=/tmp/dbus-Xq2,guid=0123abcd"},
        {"tcp:host=localhost,port=4000", "tcp:host=localhost,port=4000"},
        {"autolaunch:", "disabled:"},
        {"unix:path=/a;autolaunch:", "unix:path=/a"},
        {"autolaunch:scope=*user;unix:path=/b", "unix:path=/b"},
        {"unixexec:path=/bin/dbus-daemon,argv1=--session;unix:path=/c", "unix:path=/c"},
        {"unixexec:path=/bin/sh", "disabled:"},
    };
    for (const Case& c : cases) {
        const SessionEnvironment quiet = quietSessionEnvironment({c.given, runtime, "/tmp"}, {});
        EXPECT_EQ(quiet, (SessionEnvironment{c.expected, runtime, "/tmp"})) << c.given.constData();
    }
}

TEST(SessionEnvironment, FindsTheUserBusWhereLibdbusLooksForIt) {
    TempFolder temp;
    // The blank and the percent sign in the name make the test cover escaping too: they must come
    // out as %20 and %25 in the address.
    const QByteArray runtime = folder(temp, "run time%", 0700);
    const QByteArray expected =
        "unix:path=" + escapeBusAddressValue(temp.hostPath()) + "/run%20time%25/bus";
    // Asked before the socket exists, the same folder gives no bus, so the address found after the
    // bind can only come from the socket.
    EXPECT_EQ(quietSessionEnvironment({"", runtime, ""}, {}).sessionBusAddress, "disabled:");
    SocketFile bus(runtime + "/bus");
    EXPECT_EQ(quietSessionEnvironment({"", runtime, ""}, {}).sessionBusAddress, expected);
    // A given address wins, as it does in libdbus.
    EXPECT_EQ(quietSessionEnvironment({"unix:path=/x", runtime, ""}, {}).sessionBusAddress,
              "unix:path=/x");
    // The bus of the runtime folder given is found even when Qt would not accept the folder,
    // which then gives way to a candidate.
    ASSERT_EQ(::chmod(runtime.constData(), 0755), 0);
    // Bus and runtime folder are settled separately: the address still points into the refused
    // folder, while the runtime folder becomes this one.
    const QByteArray other = folder(temp, "other", 0700);
    EXPECT_EQ(quietSessionEnvironment({"", runtime, ""}, {other}),
              (SessionEnvironment{expected, other, ""}));
}

// A file with the right name is not enough; it has to be a socket.
TEST(SessionEnvironment, ABusFileThatIsNoSocketIsNoBus) {
    TempFolder temp;
    const QByteArray runtime = folder(temp, "run", 0700);
    temp.write(QStringLiteral("run/bus"), "not a socket");
    EXPECT_EQ(quietSessionEnvironment({"", runtime, ""}, {}).sessionBusAddress, "disabled:");
}

// The runtime folder (and the temporary folder) that come out of the ones given and the
// candidates, with a bus address given.
TEST(SessionEnvironment, ReplacesARuntimeFolderQtWouldMakeOrRefuse) {
    TempFolder temp;
    const QByteArray good = folder(temp, "good", 0700);
    const QByteArray second = folder(temp, "second", 0700);
    const QByteArray open = folder(temp, "open", 0755);
    const QByteArray missing = temp.hostPath() + "/missing";
    const QByteArray file = temp.write(QStringLiteral("file"), "").toUtf8();
    // With mode 0700 the file can be refused only for not being a folder, not for its permissions.
    ASSERT_EQ(::chmod(file.constData(), 0700), 0);
    const QByteArray link = temp.hostPath() + "/link";
    // The link leads to a folder that is accepted under its own name, so a refusal is due to the
    // link itself.
    ASSERT_EQ(::symlink(good.constData(), link.constData()), 0);
    struct Case {
        const char* what;
        QByteArray given;
        QByteArrayList candidates;
        QByteArray runtime;
        QByteArray tempFolder;
    };
    // A given folder that is accepted wins over the candidates; otherwise the first accepted
    // candidate is taken, so the unset case passes over the missing and the open folder and ends
    // at the second. With none accepted, both the runtime and the temporary folder become
    // /dev/null, though /tmp was given.
    const Case cases[] = {
        {"accepted as it is", good, {second}, good, "/tmp"},
        {"unset", "", {missing, open, second}, second, "/tmp"},
        {"missing", missing, {good}, good, "/tmp"},
        {"open to others", open, {missing, good, second}, good, "/tmp"},
        {"a file", file, {good}, good, "/tmp"},
        {"a link to a good folder", link, {second}, second, "/tmp"},
        {"no candidate", "", {}, "/dev/null", "/dev/null"},
        {"no candidate accepted", missing, {missing, open, file, link}, "/dev/null", "/dev/null"},
    };
    for (const Case& c : cases) {
        const SessionEnvironment quiet =
            quietSessionEnvironment({"unix:path=/b", c.given, "/tmp"}, c.candidates);
        EXPECT_EQ(quiet, (SessionEnvironment{"unix:path=/b", c.runtime, c.tempFolder})) << c.what;
    }
    // Looking at a missing folder must not create it.
    EXPECT_FALSE(QFileInfo::exists(QString::fromUtf8(missing)));
}

TEST(SessionEnvironment, PreparedInTheProcessEnvironment) {
    TempFolder temp;
    const QByteArray runtime = folder(temp, "run", 0700);
    {
        EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS");
        EnvironmentOverride xdg("XDG_RUNTIME_DIR", runtime);
        EnvironmentOverride tmp("TMPDIR", temp.hostPath());
        platform::prepareSessionEnvironment();
        // The runtime folder holds no bus socket, so no address can be found there; the folder
        // itself is accepted, which is why it and TMPDIR stay as they were.
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "disabled:");
        EXPECT_EQ(qgetenv("XDG_RUNTIME_DIR"), runtime);
        EXPECT_EQ(qgetenv("TMPDIR"), temp.hostPath());
    }
    {
        EnvironmentOverride bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/b;autolaunch:");
        EnvironmentOverride xdg("XDG_RUNTIME_DIR", runtime);
        platform::prepareSessionEnvironment();
        // The process variable goes through the same filter: the autolaunch entry is gone and the
        // other is kept.
        EXPECT_EQ(qgetenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/b");
    }
}

} // namespace
