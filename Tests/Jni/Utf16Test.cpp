/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, first with valid text that
 * must survive the round trip, then with broken input, which must give U+FFFD and never an error.
 */
#include "Host/Jni/Utf16.h"

#include <gtest/gtest.h>

using Host::Jni::Utf16ToUtf8;
using Host::Jni::Utf8ToUtf16;

TEST(Utf16, EncodesAndDecodesEveryLengthAndReplacesWhatIsNotValid) {
    // The samples take one to four bytes in UTF-8; the four-byte ones need a surrogate pair in
    // UTF-16. The NUL has an explicit length, as a plain literal would end before it.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } roundTrips[] = {
        {"", u""},
        {"a", u"a"},
        {"\xC3\xA9", u"\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\xF4\x8F\xBF\xBF", u"\U0010FFFF"},
        {std::string("\0", 1), std::u16string(1, u'\0')},
    };
    for (const auto& c : roundTrips) {
        EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf16ToUtf8(c.utf16), c.utf8) << c.utf8;
    }

    // A rejected sequence gives one replacement for each byte that cannot be used, so F4 90 80 80
    // gives four. A plain byte after a cut sequence is kept.
    const struct {
        std::string utf8;
        std::u16string utf16;
    } badUtf8[] = {
        {"\xFF", u"\uFFFD"},
        {"\xC3", u"\uFFFD"},                               // cut short at the end
        {"\xC3x", u"\uFFFDx"},                             // cut short by a plain byte
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // a surrogate encoded as UTF-8
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // beyond U+10FFFF
        {"\x80"
         "a",
         u"\uFFFDa"},
    };
    for (const auto& c : badUtf8) EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16) << c.utf8.size();

    // Unpaired surrogates: a high one at the end, a low one alone, and a high one before a plain
    // letter. EF BF BD is U+FFFD in UTF-8.
    EXPECT_EQ(Utf16ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'a'}), "\xEF\xBF\xBD"
                                                                   "a");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xD83D), u'a'}), "\xEF\xBF\xBD"
                                                                   "a");
}
