#include "platform/files/kernel.h"

#include "platform/files/hostcalls.h"
#include "platform/files/paths.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace platform {

namespace {

// The folder of the running executable, from the kernel's link to it (also before the toolkit is
// started, and whatever the current folder is).
QByteArray executableFolder() {
    const QByteArray exe = hostcalls::resolved("/proc/self/exe");
    return exe.left(std::max<qsizetype>(exe.lastIndexOf('/'), 1));
}

} // namespace

QByteArray dataDirectory() {
    static const QByteArray dir = [] {
        // Installed, the data lies in PREFIX/share/vistolo beside PREFIX/bin; in a build tree it
        // is the build's data folder, next to the program or one or two folders above the test
        // and benchmark programs. Both are found from the executable, so an installation can be
        // moved and a build tree needs no path compiled into it.
        const QByteArray bin = executableFolder();
        const QByteArrayList candidates = {
            bin + "/../share/vistolo",
            bin + "/data",
            bin + "/../data",
            bin + "/../../data",
        };
        for (const QByteArray& c : candidates) {
            if (hostcalls::status(c + "/windows/explorer.exe")) {
                const QByteArray found = hostcalls::resolved(c);
                if (!found.isEmpty())
                    return found;
            }
        }
        // Nothing found: the Windows directory's icons then draw blank, as a missing file does.
        return candidates.first();
    }();
    return dir;
}

QByteArray windowsDirectoryHost() {
    return dataDirectory() + "/windows";
}

std::uint32_t GetWindowsDirectoryA(QString& buffer, std::uint32_t size) {
    const std::optional<QString> path = DriveTable::instance().fromHost(windowsDirectoryHost());
    const QString text = path.value_or(QString());
    const auto n = static_cast<std::uint32_t>(text.size());
    const auto room = std::min<std::uint32_t>(size, static_cast<std::uint32_t>(buffer.size()));
    if (n + 1 > room)
        return n + 1;
    buffer.replace(0, static_cast<int>(n + 1), text + QChar(0));
    return n;
}

void Sleep(std::int32_t milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace platform
