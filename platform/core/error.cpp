/*
 * Builds the exception for a failed platform call and remembers the number of the last failure
 * that was swallowed. An error made from a number alone takes its text from a switch, then goes
 * through the same constructor as one with a text of its own. The remembered number lives apart
 * from the exceptions, in one variable shared by all callers, where 0 stands for no failure.
 */
#include "platform/core/error.h"

namespace platform {

namespace {
int lastError = 0;
}

Error::Error(int number)
    : Error(number, describe(number)) {}

// Members are initialised in the order the class declares them, so what_ must stay declared after
// description_: it reads the member, as the parameter has been moved from by then. Error(53) gives
// "53: File not found".
Error::Error(int number, QString description)
    : number_(number)
    , description_(std::move(description))
    , what_(QString(QString::number(number_) + QStringLiteral(": ") + description_).toStdString()) {
}

QString Error::describe(int number) {
    switch (number) {
    case err::InvalidProcedureCall:
        return QStringLiteral("Invalid procedure call or argument");
    case err::OutOfMemory:
        return QStringLiteral("Out of memory");
    case err::InternalError:
        return QStringLiteral("Internal error");
    case err::DiskNotReady:
        return QStringLiteral("Disk not ready");
    case err::ObjectNotSet:
        return QStringLiteral("Object variable or With block variable not set");
    case err::CannotUnloadDesignControl:
        return QStringLiteral("Can't unload controls created at design time");
    case err::InvalidPropertyArrayIndex:
        return QStringLiteral("Invalid property array index");
    case err::CannotSizeMinimized:
        return QStringLiteral("A form can't be moved or sized while minimized or maximized");
    case err::IndexOutOfBounds:
        return QStringLiteral("Index out of bounds");
    case err::Overflow:
        return QStringLiteral("Overflow");
    case err::SubscriptOutOfRange:
        return QStringLiteral("Subscript out of range");
    case err::BadFileNameOrNumber:
        return QStringLiteral("Bad file name or number");
    case err::FileNotFound:
        return QStringLiteral("File not found");
    case err::DeviceIoError:
        return QStringLiteral("Device I/O error");
    case err::DeviceUnavailable:
        return QStringLiteral("Device unavailable");
    case err::PermissionDenied:
        return QStringLiteral("Permission denied");
    case err::PathNotFound:
        return QStringLiteral("Path not found");
    case err::ElementDoesNotExist:
        return QStringLiteral("Control array element does not exist");
    case err::ObjectAlreadyLoaded:
        return QStringLiteral("Object already loaded");
    case err::InvalidPropertyValue:
        return QStringLiteral("Invalid property value");
    case err::InvalidPicture:
        return QStringLiteral("Invalid picture");
    case err::ElementNotFound:
        return QStringLiteral("Element not found");
    case err::KeyNotUnique:
        return QStringLiteral("Key is not unique in collection");
    default:
        // Numbers without a case, such as 1000, end here, so a lookup never fails.
        return QStringLiteral("Application-defined or object-defined error");
    }
}

int lastErrorNumber() {
    return lastError;
}

// Keeps the number alone; a custom description is lost with the exception.
void setLastError(const Error& e) {
    lastError = e.number();
}

// guarded::step writes the number on failure and leaves it alone on success, so clear it before a
// step whose outcome is read from it.
void clearLastError() {
    lastError = 0;
}

} // namespace platform
