// Fixture helpers of the tests of paths, listings and the file list: files and links made by
// their host bytes, since names that are not valid UTF-8 cannot pass through QString.
#pragma once

#include <QByteArray>
#include <QString>

#include "support/printers.h"
#include "support/tempfolder.h"

#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace files_test {

inline QString text(const char* utf8) {
    return QString::fromUtf8(utf8);
}

inline void writeHost(const QByteArray& path, const QByteArray& bytes = "x") {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

inline QByteArray readHost(const QByteArray& path) {
    QByteArray out;
    const int fd = ::open(path.constData(), O_RDONLY);
    if (fd < 0)
        return out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        out.append(buffer, n);
    ::close(fd);
    return out;
}

inline void mkdirHost(const QByteArray& path) {
    ASSERT_EQ(::mkdir(path.constData(), 0755), 0) << path.constData();
}

inline void symlinkHost(const QByteArray& target, const QByteArray& link) {
    ASSERT_EQ(::symlink(target.constData(), link.constData()), 0) << link.constData();
}

using HostTempFolder = testing_support::TempFolder;

/// Changes the working folder for the life of the object.
class WorkingFolder {
public:
    explicit WorkingFolder(const QByteArray& path) {
        char buffer[4096];
        if (::getcwd(buffer, sizeof buffer))
            previous_ = buffer;
        EXPECT_EQ(::chdir(path.constData()), 0) << path.constData();
    }
    ~WorkingFolder() {
        if (!previous_.isEmpty() && ::chdir(previous_.constData()) != 0)
            ADD_FAILURE() << "could not go back to " << previous_.constData();
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    QByteArray previous_;
};

} // namespace files_test
