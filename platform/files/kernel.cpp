#include "platform/files/kernel.h"

#include "platform/files/paths.h"

#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

namespace platform {

namespace {

// The folder of the running executable, from the kernel's link to it (also before the toolkit is
// started, and whatever the current folder is).
QString executableFolder() {
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    return QFileInfo(exe.canonicalFilePath()).absolutePath();
}

} // namespace

QByteArray dataDirectory() {
    static const QByteArray dir = [] {
        // Installed, the data lies in PREFIX/share/vistolo beside PREFIX/bin; in a build tree it
        // is the build's data folder, next to the program or one or two folders above the test
        // and benchmark programs. Both are found from the executable, so an installation can be
        // moved and a build tree needs no path compiled into it.
        const QString bin = executableFolder();
        const QStringList candidates = {
            bin + QStringLiteral("/../share/vistolo"),
            bin + QStringLiteral("/data"),
            bin + QStringLiteral("/../data"),
            bin + QStringLiteral("/../../data"),
        };
        for (const QString& c : candidates) {
            if (QFileInfo::exists(c + QStringLiteral("/windows/explorer.exe")))
                return QFile::encodeName(QFileInfo(c).canonicalFilePath());
        }
        // Nothing found: the Windows directory's icons then draw blank, as a missing file does.
        return QFile::encodeName(QDir::cleanPath(candidates.first()));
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
