/*
 * Gives a test a host folder and a VISTOLO_DRIVES value of its own for the life of an object; the
 * destructors remove the one and restore the other.
 */
#include "support/tempfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <ftw.h>

namespace testing_support {

TempFolder::TempFolder()
    : dir_(QDir::tempPath() + QStringLiteral("/vistolo-test-XXXXXX")) {
    EXPECT_TRUE(dir_.isValid());
}

// FTW_DEPTH visits contents before their folder, so remove() meets folders already emptied.
// FTW_PHYS does not follow links, so a link goes and its target stays.
TempFolder::~TempFolder() {
    ::nftw(
        hostPath().constData(),
        [](const char* path, const struct stat*, int, struct FTW*) { return std::remove(path); },
        16, FTW_DEPTH | FTW_PHYS);
}

QString TempFolder::write(const QString& relative, const QByteArray& bytes) const {
    const QString full = path() + QLatin1Char('/') + relative;
    QDir().mkpath(QFileInfo(full).absolutePath());
    QFile f(full);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << full.toStdString();
    f.write(bytes);
    return full;
}

QString TempFolder::mkdir(const QString& relative) const {
    const QString full = path() + QLatin1Char('/') + relative;
    QDir().mkpath(full);
    return full;
}

// qgetenv gives an empty array for an unset variable and for an empty one; hadPrevious_ tells them
// apart.
DriveTableOverride::DriveTableOverride(const QString& drives)
    : previous_(qgetenv("VISTOLO_DRIVES"))
    , hadPrevious_(qEnvironmentVariableIsSet("VISTOLO_DRIVES")) {
    qputenv("VISTOLO_DRIVES", drives.toUtf8());
}

DriveTableOverride::~DriveTableOverride() {
    if (hadPrevious_)
        qputenv("VISTOLO_DRIVES", previous_);
    else
        qunsetenv("VISTOLO_DRIVES");
}

} // namespace testing_support
