#pragma once

#include <QByteArray>
#include <QList>

#include <unistd.h>

namespace shell_tests {

/// Removes the fixture entries whose names are not UTF-8 when it goes: QTemporaryDir cannot see
/// them and would leave its folder behind. Entries are removed in reverse order of adding, so a
/// folder's own entries go first.
class RawNames {
public:
    RawNames() = default;
    RawNames(const RawNames&) = delete;
    RawNames& operator=(const RawNames&) = delete;
    ~RawNames() {
        for (auto it = paths_.crbegin(); it != paths_.crend(); ++it)
            if (::unlink(it->constData()) != 0)
                ::rmdir(it->constData());
    }
    /// Returns the host path, to be made by the caller.
    const QByteArray& add(const QByteArray& hostPath) { return paths_.emplace_back(hostPath); }

private:
    QList<QByteArray> paths_;
};

} // namespace shell_tests
