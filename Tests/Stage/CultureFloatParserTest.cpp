/*
 * Turns short texts into floats through a number format and checks both the accepted values and
 * the refusals. A table of cases runs against four formats, each a decimal separator with a group
 * separator, and an empty expectation means that the text must be refused. Separate tests cover
 * the sign of zero, the overload that takes a runtime and reads with the format set for it, and
 * formats built from a system locale.
 */
#include "Scripts/Infrastructure/CultureFloatParser.h"
#include "Engine/Core/Runtime.h"
#include "Scripts/Infrastructure/NumberCulture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

namespace {

const NumberFormat english{".", ","};
const NumberFormat german{",", "."};
const NumberFormat french{",", "\xE2\x80\xAF"}; // narrow no-break space
const NumberFormat swiss{".", "'"};

// Points at one of the formats above, which are namespace constants and so outlive the table.
struct Case {
    const NumberFormat* format;
    std::string text;
    std::optional<float> expected;
};

std::string Describe(const Case& c) {
    return "text \"" + c.text + "\" with decimal \"" + c.format->decimalSeparator + "\" group \"" +
           c.format->groupSeparator + "\"";
}

} // namespace

TEST(CultureFloatParser, ReadsTheCulturesNumbersAndRejectsEverythingElse) {
    const std::optional<float> no;
    // Group separators are dropped wherever they stand between two integer digits, so 1,2,3 reads
    // as 123; the same rule turns 0.5 into 5 under the German format, where the point groups.
    const Case cases[] = {
        // plain forms
        {&english, "0.5", 0.5f},
        {&english, "0.3", 0.3f},
        {&english, "0", 0.0f},
        {&english, "00012", 12.0f},
        {&english, ".5", 0.5f},
        {&english, "5.", 5.0f},
        {&english, "1.5", 1.5f},
        {&english, "-0.2", -0.2f},
        {&english, "+1.5", 1.5f},
        // white space around, nowhere else
        {&english, " 0.5 ", 0.5f},
        {&english, "\t-0.2\r\n", -0.2f},
        {&english, "- 1", no},
        {&english, "1 .5", no},
        // group separators between integer digits only; group sizes are not checked
        {&english, "1,000.25", 1000.25f},
        {&english, "1,2,3", 123.0f},
        {&english, "12,34.5", 1234.5f},
        {&english, "1,", no},
        {&english, ",1", no},
        {&english, "1,,000", no},
        {&english, "1.000,5", no},
        {&english, "1 000", no},
        // exponent
        {&english, "1e3", 1000.0f},
        {&english, "1.5E-2", 0.015f},
        {&english, "-1e+2", -100.0f},
        {&english, "1e", no},
        {&english, "1e+", no},
        {&english, "e5", no},
        // beyond single precision: overflow is refused, underflow reads as zero
        {&english, "3.4e38", 3.4e38f},
        {&english, "1e39", no},
        {&english, "-1e39", no},
        {&english, "1e999999999999999999999", no},
        {&english, "1e-50", 0.0f},
        {&english, "0.0000000000000000000000000000000000000000000000000001", 0.0f},
        // not numbers at all
        {&english, "", no},
        {&english, " ", no},
        {&english, "abc", no},
        {&english, "0.5abc", no},
        {&english, "1.2.3", no},
        {&english, ".", no},
        {&english, "-", no},
        {&english, "+", no},
        {&english, "+-1", no},
        {&english, "--1", no},
        {&english, "1.5f", no},
        {&english, "0x10", no},
        {&english, "NaN", no},
        {&english, "Infinity", no},
        {&english, "inf", no},
        {&english, std::string("1\0", 2), no},
        {&english, "\xD9\xA1", no}, // an Arabic-Indic digit
        // a comma-decimal culture: the point groups, the comma separates the fraction
        {&german, "0,5", 0.5f},
        {&german, "-0,2", -0.2f},
        {&german, "1.000,25", 1000.25f},
        {&german, "1,5e3", 1500.0f},
        {&german, "0.5", 5.0f},
        {&german, "1,000", 1.0f},
        {&german, "1,5,0", no},
        {&german, "1.", no},
        // multi-byte group separator
        {&french,
         "1\xE2\x80\xAF"
         "000,5",
         1000.5f},
        {&french, "1 000,5", no},
        {&french, "1\xE2\x80", no},
        {&swiss, "1'000.5", 1000.5f},
    };
    for (const Case& c : cases) {
        const auto parsed = CultureFloatParser::Parse(c.text, *c.format);
        // Stops the test at the first mismatch, because the value is dereferenced below and an
        // empty optional holds nothing to read.
        ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << Describe(c);
        if (c.expected) {
            // Exact equality: the parser must land on the same float as the compiler's literal,
            // 0.3f for 0.3, with no tolerance.
            EXPECT_EQ(*parsed, *c.expected) << Describe(c);
        }
    }
}

// Equality treats -0 and 0 as the same number, so the table would pass with the sign lost; here
// the sign bit is asked for directly.
TEST(CultureFloatParser, KeepsTheSignOfZero) {
    EXPECT_TRUE(std::signbit(*CultureFloatParser::Parse("-0", english)));
    // Too small for a float, so it underflows to zero, and that zero must still be negative.
    EXPECT_TRUE(std::signbit(*CultureFloatParser::Parse("-1e-60", english)));
    EXPECT_FALSE(std::signbit(*CultureFloatParser::Parse("0", english)));
}

TEST(CultureFloatParser, ReadsInTheCultureOfItsRuntime) {
    Engine::Runtime first;
    // Two runtimes with opposite formats at the same time show that the format belongs to a
    // runtime and isn't shared by the process.
    Engine::Runtime second;
    NumberCulture::Of(first).SetFormat(german);
    NumberCulture::Of(second).SetFormat(english);
    EXPECT_EQ(CultureFloatParser::Parse("0,5", first), 0.5f);
    EXPECT_EQ(CultureFloatParser::Parse("0.5", first), 5.0f);
    EXPECT_EQ(CultureFloatParser::Parse("0,5", second), 5.0f);
    EXPECT_EQ(CultureFloatParser::Parse("0.5", second), 0.5f);
}

TEST(NumberFormat, ComesFromTheSystemLocale) {
    auto c = NumberFormat::FromLocale("C");
    ASSERT_TRUE(c);
    EXPECT_EQ(c->decimalSeparator, ".");
    EXPECT_EQ(c->groupSeparator, ",") << "a locale without grouping gets the neutral group separator";
    EXPECT_FALSE(NumberFormat::FromLocale("xx_NOWHERE.UTF-8"));

    // This part depends on the locales installed on the machine, so it comes last: a skip here
    // follows the C and unknown-locale checks.
    auto de = NumberFormat::FromLocale("de_DE.UTF-8");
    if (!de) GTEST_SKIP() << "the de_DE.UTF-8 locale is not installed";
    EXPECT_EQ(de->decimalSeparator, ",");
    EXPECT_EQ(de->groupSeparator, ".");
}
