#pragma once

#include <QString>

#include <exception>
#include <string>

namespace platform {

// The toolkit's error numbers that the program meets.
namespace err {
constexpr int InvalidProcedureCall = 5;
constexpr int Overflow = 6;
constexpr int OutOfMemory = 7;
constexpr int SubscriptOutOfRange = 9;
constexpr int FileNotFound = 53;
constexpr int InternalError = 51;
constexpr int PermissionDenied = 70;
constexpr int DiskNotReady = 71;
constexpr int ObjectNotSet = 91;
constexpr int DeviceUnavailable = 68;
constexpr int DeviceIoError = 57;
constexpr int BadFileNameOrNumber = 52;
constexpr int PathNotFound = 76;
constexpr int ElementDoesNotExist = 340;
constexpr int ObjectAlreadyLoaded = 360;
constexpr int CannotUnloadDesignControl = 362;
constexpr int InvalidPropertyValue = 380;
constexpr int InvalidPropertyArrayIndex = 381;
constexpr int CannotSizeMinimized = 384;
constexpr int InvalidPicture = 481;
constexpr int IndexOutOfBounds = 35600;
constexpr int ElementNotFound = 35601;
constexpr int KeyNotUnique = 35602;
} // namespace err

/// A failed platform call: the toolkit's error number and its description.
class Error : public std::exception {
public:
    explicit Error(int number);
    Error(int number, QString description);

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }
    const char* what() const noexcept override { return what_.c_str(); }

    /// The toolkit's standard description of an error number.
    static QString describe(int number);

private:
    int number_;
    QString description_;
    std::string what_;
};

/// The last failure that a guarded step swallowed (the toolkit's error object).
int lastErrorNumber();
void setLastError(const Error& e);
void clearLastError();

} // namespace platform
