/*
 * Turns doubles into whole numbers with a range check, and numbers into text and back. The three
 * integer conversions share one template, which rounds first and throws on overflow. Reading a
 * text copies the characters that belong to the number into a plain buffer, without blanks, and
 * has that buffer parsed at the end; text that yields no number gives 0 rather than an error.
 */
#include "platform/core/numbers.h"

#include "platform/core/error.h"

#include <cmath>
#include <limits>

namespace platform {

namespace {

template <typename T> T roundChecked(double v) {
    // nearbyint rounds in the current rounding mode, which is to-nearest-even by default.
    const double r = std::nearbyint(v);
    // The range is tested after rounding: for 16 bits 32767.4 passes as 32767, while 32767.5
    // becomes 32768 and throws. The test is negated because every comparison with NaN is false, so
    // NaN throws too. The cast below would be undefined for such values.
    if (!(r >= static_cast<double>(std::numeric_limits<T>::min()) &&
          r <= static_cast<double>(std::numeric_limits<T>::max())))
        throw Error(err::Overflow);
    return static_cast<T>(r);
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

} // namespace

std::int16_t toInt16(double v) {
    return roundChecked<std::int16_t>(v);
}

std::int32_t toInt32(double v) {
    return roundChecked<std::int32_t>(v);
}

std::uint8_t toByte(double v) {
    return roundChecked<std::uint8_t>(v);
}

// Zero counts as not negative: 0 gives " 0", -5 gives "-5".
QString signBlank(long long v) {
    if (v < 0)
        return QString::number(v);
    return QLatin1Char(' ') + QString::number(v);
}

double leadingNumber(const QString& text) {
    // Blanks are skipped anywhere inside the number, as the toolkit's reading does ("1 2" is 12).
    QByteArray digits;
    int i = 0;
    const int n = text.size();
    auto skipBlanks = [&] {
        while (i < n && isBlank(text.at(i)))
            ++i;
    };
    skipBlanks();
    if (i < n && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+'))) {
        digits += static_cast<char>(text.at(i).unicode());
        ++i;
    }
    bool seenDigit = false;
    bool seenPoint = false;
    for (; i < n; ++i) {
        const QChar c = text.at(i);
        if (isBlank(c))
            continue;
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            digits += static_cast<char>(c.unicode());
            seenDigit = true;
        } else if (c == QLatin1Char('.') && !seenPoint) {
            digits += '.';
            seenPoint = true;
        } else {
            // A second point ends the number as well: "1.5.2" reads as 1.5.
            break;
        }
    }
    if (!seenDigit)
        return 0.0;
    // An exponent continues the number only when digits follow it.
    if (i < n && (text.at(i) == QLatin1Char('e') || text.at(i) == QLatin1Char('E') ||
                  text.at(i) == QLatin1Char('d') || text.at(i) == QLatin1Char('D'))) {
        // Looks ahead with j, and the exponent joins digits only once complete: "12e+" stays 12. A
        // "d" marker is written as "e", which the parser knows, so "1d3" is 1000. Blanks are not
        // skipped from here on.
        int j = i + 1;
        QByteArray exponent("e");
        if (j < n && (text.at(j) == QLatin1Char('-') || text.at(j) == QLatin1Char('+')))
            exponent += static_cast<char>(text.at(j++).unicode());
        bool expDigit = false;
        while (j < n && text.at(j) >= QLatin1Char('0') && text.at(j) <= QLatin1Char('9')) {
            exponent += static_cast<char>(text.at(j++).unicode());
            expDigit = true;
        }
        if (expDigit)
            digits += exponent;
    }
    bool ok = false;
    const double v = digits.toDouble(&ok);
    // A number too large for a double, such as "1e999", fails to parse and gives 0.
    return ok ? v : 0.0;
}

} // namespace platform
