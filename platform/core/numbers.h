#pragma once

#include <QString>

#include <cstdint>

namespace platform {

/// Flags are 16-bit integers: -1 for true, 0 for false.
using Flag = std::int16_t;
constexpr Flag True = -1;
constexpr Flag False = 0;
constexpr Flag flag(bool b) {
    return b ? True : False;
}

/// Conversions to whole numbers round to the nearest, ties to even, and throw error 6 (overflow)
/// when the result falls outside the target's range (NaN included).
std::int16_t toInt16(double v);
std::int32_t toInt32(double v);
std::uint8_t toByte(double v);

/// The number-with-sign-blank text form: a blank (or "-" when negative) then the digits.
QString signBlank(long long v);

/// The leading number of a text: blanks skipped, "." as the decimal point in every locale, an
/// optional sign and exponent, reading stopped at the first character that cannot continue the
/// number; 0 when the text does not begin with one.
double leadingNumber(const QString& text);

} // namespace platform
