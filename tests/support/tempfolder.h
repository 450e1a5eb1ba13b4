#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace testing_support {

/// A temporary folder for one test's fixture files, removed with it.
class TempFolder {
public:
    TempFolder();
    /// Removes everything below by the names' bytes, also names that are not valid UTF-8
    /// (which Qt's own removal cannot see).
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    /// The host path of the folder, without trailing '/'.
    QString path() const { return dir_.path(); }
    QByteArray hostPath() const { return dir_.path().toUtf8(); }
    /// Writes a file (creating folders on the way) and returns its host path.
    QString write(const QString& relative, const QByteArray& bytes) const;
    /// Creates a folder (and its parents) and returns its host path.
    QString mkdir(const QString& relative) const;

private:
    QTemporaryDir dir_;
};

/// Sets VISTOLO_DRIVES for the life of the object and puts the previous value back.
class DriveTableOverride {
public:
    explicit DriveTableOverride(const QString& drives);
    ~DriveTableOverride();

private:
    QByteArray previous_;
    bool hadPrevious_;
};

} // namespace testing_support
