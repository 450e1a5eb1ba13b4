#pragma once

#include <QByteArray>

namespace imagefiles {

/// A JPEG file with a colour profile put in after its start marker, in APP2 ICC_PROFILE
/// segments numbered in order, as cameras and editors embed one.
QByteArray withIccProfile(const QByteArray& jpeg, const QByteArray& icc);

} // namespace imagefiles
