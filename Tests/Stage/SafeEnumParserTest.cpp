/*
 * Checks the conversion of text to enumeration members, by exact name or by decimal number, and
 * the name tables behind it. A number is accepted when a member with that value is defined, and a
 * failure leaves the target untouched. The parser's integer reader is also tested alone at the
 * limits of 32 bits.
 */
#include "Scripts/Infrastructure/SafeEnumParser.h"
#include "Scripts/DorozarIvazAvatar/Motions.h"
#include "Scripts/DorozarIvazAvatar/WaitMotions.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

using DorozarIvazAvatar::Motions;
using DorozarIvazAvatar::WaitMotions;

namespace {
// Folds the success flag and the output into one optional. The flag matters: value starts at 0,
// which is itself a defined member, JUMP00 for Motions.
template <class E> std::optional<E> Parse(const std::string& text) {
    E value{};
    if (!SafeEnumParser::TryParse(text, value)) return std::nullopt;
    return value;
}
} // namespace

TEST(SafeEnumParser, AcceptsExactNamesAndNumbersOfDefinedMembers) {
    // 4294967299 is 2^32 + 3, which cut down to 32 bits would pass as 3, WIN00; it must be refused
    // as out of range.
    const struct {
        std::string text;
        std::optional<Motions> expected;
    } cases[] = {
        {"JUMP00", Motions::JUMP00},
        {"WAIT03", Motions::WAIT03},
        {"3", Motions::WIN00},
        {"0", Motions::JUMP00},
        {"+7", Motions::WAIT03},
        {"007", Motions::WAIT03},
        {"-0", Motions::JUMP00},
        {"jump00", std::nullopt},
        {"Jump00", std::nullopt},
        {"8", std::nullopt},
        {"-1", std::nullopt},
        {"JUMP00 ", std::nullopt},
        {" 3", std::nullopt},
        {"3.0", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"+-3", std::nullopt},
        {"WALK00_F", std::nullopt},
        {"4294967299", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"JUMP00,WIN00", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse<Motions>(c.text), c.expected) << "\"" << c.text << "\"";

    EXPECT_EQ(Parse<WaitMotions>("WALK00_F"), WaitMotions::WALK00_F);
    EXPECT_EQ(Parse<WaitMotions>("9"), WaitMotions::WALK00_F);
    EXPECT_EQ(Parse<WaitMotions>("10"), std::nullopt);
    EXPECT_EQ(Parse<WaitMotions>("JUMP00"), std::nullopt);
}

TEST(SafeEnumParser, LeavesTheTargetAloneOnFailure) {
    // LOSE00 is 2, so a target reset to 0 on failure would show as JUMP00.
    Motions value = Motions::LOSE00;
    EXPECT_FALSE(SafeEnumParser::TryParse("8", value));
    EXPECT_EQ(value, Motions::LOSE00);
}

TEST(SafeEnumParser, ParsesAnyDecimal32BitInteger) {
    EXPECT_EQ(SafeEnumParser::ParseDecimalInt32("2147483647"), 2147483647);
    // Written as a subtraction because 2147483648 doesn't fit a 32-bit int, so the minimum has no
    // direct literal.
    EXPECT_EQ(SafeEnumParser::ParseDecimalInt32("-2147483648"), -2147483647 - 1);
    EXPECT_EQ(SafeEnumParser::ParseDecimalInt32("2147483648"), std::nullopt);
    EXPECT_EQ(SafeEnumParser::ParseDecimalInt32("12a"), std::nullopt);
}

TEST(MotionEnumerations, NamesAreTheProtocolWordsAndNeverShared) {
    const std::string motions[] = {"JUMP00", "JUMP01", "LOSE00", "WIN00", "DAMAGED00", "REFRESH00", "WAIT01", "WAIT03"};
    const std::string waits[] = {"WAIT00", "WAIT02", "POSE01", "POSE02",  "POSE05",
                                 "POSE14", "POSE17", "POSE23", "RUN00_F", "WALK00_F"};
    std::set<std::string> all;
    for (Motions m : DorozarIvazAvatar::AllMotions()) {
        // The enumeration value indexes the list above, so the check ties each name to its number;
        // reordering members breaks it.
        const auto i = static_cast<std::size_t>(m);
        EXPECT_EQ(ToString(m), motions[i]);
        all.insert(std::string(ToString(m)));
    }
    for (WaitMotions m : DorozarIvazAvatar::AllWaitMotions()) {
        const auto i = static_cast<std::size_t>(m);
        EXPECT_EQ(ToString(m), waits[i]);
        all.insert(std::string(ToString(m)));
    }
    // The set drops duplicates, so 8 motions plus 10 wait motions reach 18 when no name is shared.
    EXPECT_EQ(all.size(), 18u);
    EXPECT_EQ(ToString(static_cast<Motions>(8)), "");
}
