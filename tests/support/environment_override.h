#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace testing_support {

/// Sets (or unsets) an environment variable for the life of the object and puts the previous
/// state back.
class EnvironmentOverride {
public:
    EnvironmentOverride(const char* name, const QByteArray& value)
        : name_(name)
        , previous_(qgetenv(name))
        , had_(qEnvironmentVariableIsSet(name)) {
        qputenv(name, value);
    }
    explicit EnvironmentOverride(const char* name)
        : name_(name)
        , previous_(qgetenv(name))
        , had_(qEnvironmentVariableIsSet(name)) {
        qunsetenv(name);
    }
    ~EnvironmentOverride() {
        if (had_)
            qputenv(name_, previous_);
        else
            qunsetenv(name_);
    }
    EnvironmentOverride(const EnvironmentOverride&) = delete;
    EnvironmentOverride& operator=(const EnvironmentOverride&) = delete;

private:
    const char* name_;
    QByteArray previous_;
    bool had_;
};

} // namespace testing_support
