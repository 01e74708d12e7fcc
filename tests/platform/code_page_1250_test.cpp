// Code page 1250 without Qt: the table both ways, and the UTF-8 text that
// the journal keeps lines in.

#include "platform/code_page_1250.h"

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(CodePage1250, EveryByteHasACharacterAndBack)
{
    for (int b = 0; b < 256; ++b) {
        const char16_t u = platform::Cp1250ToUnicode(static_cast<unsigned char>(b));
        EXPECT_EQ(platform::UnicodeToCp1250(u), b) << b;
    }
    EXPECT_EQ(platform::Cp1250ToUnicode(0xB9), u'\u0105'); // a with ogonek
    EXPECT_EQ(platform::Cp1250ToUnicode(0x80), u'\u20AC');
    EXPECT_EQ(platform::UnicodeToCp1250(U'\u00E9'), 0xE9);
    EXPECT_EQ(platform::UnicodeToCp1250(U'\u00E0'), -1); // a grave is not in the code page
    EXPECT_EQ(platform::UnicodeToCp1250(U'\U0001F600'), -1);
    for (const int undefined : {0x81, 0x83, 0x88, 0x90, 0x98})
        EXPECT_FALSE(platform::Cp1250Defines(static_cast<unsigned char>(undefined)));
    EXPECT_TRUE(platform::Cp1250Defines(0x80));
}

TEST(CodePage1250, Utf8TextKeepsEveryByteString)
{
    const struct {
        std::string bytes, utf8;
    } kCases[] = {
        {"QSO: abc", "QSO: abc"},
        {"\xA3\xF3\x64\xBF", "\xC5\x81\xC3\xB3\x64\xC5\xBC"},
        {"\x81\x98", "\\x81\\x98"},
        {"\\x41", "\\x5Cx41"},
        {"\\xZ1 \\", "\\xZ1 \\"},
        {std::string("\0\x1F", 2), std::string("\0\x1F", 2)},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(platform::Cp1250ToUtf8(c.bytes), c.utf8);
        EXPECT_EQ(platform::Utf8ToCp1250(c.utf8), c.bytes);
    }
    // Random strings of the bytes that matter, and every byte.
    std::mt19937 random(1250);
    const std::string pieces = std::string("\\xX0aF9\x81\x83\xB9\xFF\x80 ", 14);
    for (int n = 0; n < 2000; ++n) {
        std::string bytes;
        for (size_t i = random() % 24; i > 0; --i)
            bytes += random() % 3 == 0 ? char(random() % 256) : pieces[random() % pieces.size()];
        EXPECT_EQ(platform::Utf8ToCp1250(platform::Cp1250ToUtf8(bytes)), bytes);
    }
}

TEST(CodePage1250, TextThatIsNotUtf8OrNotInTheCodePageBecomesQuestionMarks)
{
    EXPECT_EQ(platform::Utf8ToCp1250("a\xFF" "b"), "a?b");
    EXPECT_EQ(platform::Utf8ToCp1250("\xC3"), "?");
    EXPECT_EQ(platform::Utf8ToCp1250("\xC3\xA0"), "?");          // a grave
    EXPECT_EQ(platform::Utf8ToCp1250("\xF0\x9F\x98\x80!"), "?!"); // outside the plane
    EXPECT_EQ(platform::Utf8ToCp1250("\xC0\x80"), "??");         // overlong
    EXPECT_EQ(platform::Utf8ToCp1250("\xC2\x81"), "\x81");       // the control character of an undefined byte
}

} // namespace
