/*
 * Checks the conversions from floating point to narrower integers, the reading and writing of
 * numbers as text, and the guards that swallow a platform error. Rounding and reading run from
 * tables, one test for each row, while the overflow cases go through a helper that turns a thrown
 * error into its number. The guards leave the number of the error they swallowed in a shared last
 * error, so that test clears it before its first step.
 */
#include "platform/core/error.h"
#include "platform/core/guard.h"
#include "platform/core/numbers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using platform::Error;

// PrintTo gives GoogleTest a readable form of the row for its messages.
struct RoundCase {
    double in;
    int out;
    friend void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.in << " -> " << c.out; }
};

class ToInt16 : public ::testing::TestWithParam<RoundCase> {};

// Both widths are held to the same expected value, so a row may only have a result that fits 16
// bits.
TEST_P(ToInt16, RoundsToNearestTiesToEven) {
    EXPECT_EQ(platform::toInt16(GetParam().in), GetParam().out);
    EXPECT_EQ(platform::toInt32(GetParam().in), GetParam().out);
}

// A half goes to the even neighbour: 1.5 and 2.5 both give 2. The range applies to the rounded
// value: -32768.5 lies below the 16-bit minimum but rounds to -32768 and passes.
INSTANTIATE_TEST_SUITE_P(Table, ToInt16,
                         ::testing::Values(RoundCase{0.5, 0}, RoundCase{1.5, 2}, RoundCase{2.5, 2},
                                           RoundCase{-0.5, 0}, RoundCase{-1.5, -2},
                                           RoundCase{-2.5, -2}, RoundCase{2.4999, 2},
                                           RoundCase{1665.0, 1665}, RoundCase{32767.4, 32767},
                                           RoundCase{-32768.5, -32768}));

TEST(Conversions, OverflowAtEachWidthIsError6) {
    const auto number = [](auto f) {
        try {
            f();
        } catch (const Error& e) {
            return e.number();
        }
        // No platform error has number 0 in these checks, so 0 here means that nothing was thrown
        // and the comparison with 6 fails.
        return 0;
    };
    EXPECT_EQ(number([] { platform::toInt16(32767.5); }), 6); // ties to even: 32768
    EXPECT_EQ(number([] { platform::toInt16(-32769); }), 6);
    // Halfway between 2147483647 and 2147483648, the tie goes to the even one, which is one above
    // the 32-bit maximum.
    EXPECT_EQ(number([] { platform::toInt32(2147483647.5); }), 6);
    EXPECT_EQ(number([] { platform::toInt32(std::nan("")); }), 6);
    EXPECT_EQ(number([] { platform::toByte(-1); }), 6);
    EXPECT_EQ(number([] { platform::toByte(255.5); }), 6); // ties to even: 256
    // The tie goes down to 254 here, whereas 255.5 goes up to 256 and out of range.
    EXPECT_EQ(platform::toByte(254.5), 254);
    EXPECT_EQ(platform::toInt32(-2147483648.0), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(platform::toInt32(40000), 40000);
}

// A number that is not negative, zero included, gets a blank where the minus sign would stand.
TEST(Conversions, SignBlankText) {
    EXPECT_EQ(platform::signBlank(12), QStringLiteral(" 12"));
    EXPECT_EQ(platform::signBlank(1), QStringLiteral(" 1"));
    EXPECT_EQ(platform::signBlank(0), QStringLiteral(" 0"));
    EXPECT_EQ(platform::signBlank(-3), QStringLiteral("-3"));
}

struct LeadingCase {
    const char* text;
    double value;
    friend void PrintTo(const LeadingCase& c, std::ostream* os) {
        *os << '"' << c.text << "\" -> " << c.value;
    }
};

class LeadingNumber : public ::testing::TestWithParam<LeadingCase> {};

TEST_P(LeadingNumber, ReadsTheNumberAtTheStart) {
    EXPECT_DOUBLE_EQ(platform::leadingNumber(QString::fromUtf8(GetParam().text)), GetParam().value);
}

// Blanks are skipped even between digits, so "1 2" reads as 12. Reading stops at the first
// character that cannot continue the number: the comma in "1,5", the second point in "1.2.3", an
// exponent without digits in "2e". Text with no number at the start gives 0.
INSTANTIATE_TEST_SUITE_P(Table, LeadingNumber,
                         ::testing::Values(LeadingCase{"1.5", 1.5}, LeadingCase{"1,5", 1.0},
                                           LeadingCase{" 2 ", 2.0}, LeadingCase{"abc", 0.0},
                                           LeadingCase{"-3", -3.0}, LeadingCase{"0.0004", 0.0004},
                                           LeadingCase{"", 0.0}, LeadingCase{"  12abc", 12.0},
                                           LeadingCase{"1 2", 12.0}, LeadingCase{".5", 0.5},
                                           LeadingCase{"2e3", 2000.0}, LeadingCase{"2e", 2.0},
                                           LeadingCase{"+7", 7.0}, LeadingCase{"-", 0.0},
                                           LeadingCase{"1.2.3", 1.2}));

TEST(Guarded, StepTestAndValueOrSwallowOnlyPlatformFailures) {
    platform::clearLastError();
    bool after = false;
    EXPECT_FALSE(platform::guarded::step([] { throw Error(76); }));
    after = true;
    EXPECT_TRUE(after);
    EXPECT_EQ(platform::lastErrorNumber(), 76);
    // A failing test of a conditional enters the branch.
    EXPECT_TRUE(platform::guarded::test([]() -> bool { throw Error(340); }));
    EXPECT_FALSE(platform::guarded::test([] { return false; }));
    // The fallback 7 comes back only because the call throws; the next check returns its own 3.
    EXPECT_EQ(platform::guarded::valueOr([]() -> int { throw Error(9); }, 7), 7);
    EXPECT_EQ(platform::guarded::valueOr([] { return 3; }, 7), 3);
    EXPECT_THROW(platform::guarded::step([] { throw std::runtime_error("not ours"); }),
                 std::runtime_error);
}

} // namespace
