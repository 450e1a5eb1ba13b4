/*
 * Finds the program's data folder on the host and, through the drive table, gives its windows
 * subfolder a Windows-form path; a thread sleep stands beside them.
 */
#include "platform/kernel.h"

#include "platform/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <chrono>
#include <thread>

#ifndef VISTOLO_BUILD_DATA_DIR
#define VISTOLO_BUILD_DATA_DIR ""
#endif

namespace platform {

// The first call settles the answer for the process: made before a QCoreApplication exists, it
// tries only the build folder. The drive table must not be used here, since instance() calls this
// while holding its lock.
QByteArray dataDirectory() {
    static const QByteArray dir = [] {
        QStringList candidates;
        if (QCoreApplication::instance()) {
            const QString app = QCoreApplication::applicationDirPath();
            candidates << app + QStringLiteral("/data") << app + QStringLiteral("/../data")
                       << app + QStringLiteral("/../share/vistolo/data");
        }
        candidates << QString::fromUtf8(VISTOLO_BUILD_DATA_DIR);
        for (const QString& c : candidates) {
            // The canonical path drops the candidates' "..", which fromHost() refuses.
            if (!c.isEmpty() && QFileInfo::exists(c + QStringLiteral("/windows/explorer.exe")))
                return QFile::encodeName(QFileInfo(c).canonicalFilePath());
        }
        return QFile::encodeName(QString::fromUtf8(VISTOLO_BUILD_DATA_DIR));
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
    // "Z:\windows" has 10 characters: with room for 10, 11 is returned. When no drive holds the
    // directory, n is 0.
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
