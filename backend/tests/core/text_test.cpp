#include "lib/core/text.hpp"

#include <gtest/gtest.h>

namespace zr {
namespace {

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubpart) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9!", "caf" + R + "!"},                   // a Latin-1 byte
        {"\xC0\x80", R + R},                              // overlong lead bytes are never valid
        {"\xE0\x80\x80", R + R + R},                      // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                      // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},              // above U+10FFFF
        {"\xE2\x82", R},                                  // cut short at the end
        {"\xE2\x82x", R + "x"},                           // cut short before ASCII
        {"\xF0\x9F\x98", R},                              // one replacement for the whole valid prefix
        {"\x80\xBF", R + R},                              // lone continuation bytes
        {"\xFE\xFF", R + R},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

TEST(TrimUnicode, TrimsAsciiAndUnicodeSpaceOnly) {
    EXPECT_EQ(trim_unicode("   "), "");
    EXPECT_EQ(trim_unicode(" 60p"), "60p");
    EXPECT_EQ(trim_unicode("\t60p \n"), "60p");
    EXPECT_EQ(trim_unicode("\xC2\xA0\xE3\x80\x80x\xE2\x80\xA8"), "x");
    EXPECT_EQ(trim_unicode("\xE2\x80\x8B"), "\xE2\x80\x8B");  // zero-width space is no white space
    EXPECT_EQ(trim_unicode("a b"), "a b");
    // The ASCII separators and controls outside tab to carriage return are no white space.
    EXPECT_EQ(trim_unicode("\x1C\x1Fx\x08\x0E"), "\x1C\x1Fx\x08\x0E");
    EXPECT_EQ(trim_unicode("\x0B\x0C\rx\xC2\x85"), "x");
}

TEST(Utf8Lossy, CutAfterSoManyCharacters) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in;
        std::size_t max;
        std::string out;
    } cases[] = {
        {"abc", 2, "ab"},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, "\xC3\xA9\xC3\xA9"},  // characters, not bytes
        {"a\xE2\x82" "bc", 2, "a" + R},                           // a replacement counts as one
        {"a\xE2\x82" "bc", 3, "a" + R + "b"},
        {"ab", 0, ""},
        {"ab", 5, "ab"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in, c.max), c.out) << c.in << " " << c.max;
}

TEST(Utf8, ValidOnlyWithoutOverlongsSurrogatesOrCuts) {
    struct Case {
        std::string in;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain", true},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xF4\x8F\xBF\xBF", true},
        {"\xC0\xAF", false},          // overlong two-byte form
        {"\xE0\x9F\xBF", false},      // overlong three-byte form
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut off
        {"\x80", false},              // a lone continuation byte
        {"caf\xE9", false},           // Latin-1
        // past runs of ASCII long enough to be taken a word at a time
        {"0123456789abcdef\xE2\x82\xAC", true},
        {"0123456\xE2\x82\xAC" "89abcdef", true},  // a sequence across two words
        {"0123456789abcdef\xE2\x82", false},
        {"0123456789abcde\x80", false},
        {"01234567\xC0\xAF" "01234567", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.in), c.valid) << c.in;
}

// Malformed bytes are never white space, even where a loose decoding would make one.
TEST(TrimUnicode, MalformedBytesAreKept) {
    EXPECT_EQ(trim_unicode("\xC2\x20x\xC2"), "\xC2\x20x\xC2");
    EXPECT_EQ(trim_unicode("\xC2\x05x"), "\xC2\x05x");
    EXPECT_EQ(trim_unicode(" \xA0 "), "\xA0");
    EXPECT_EQ(split_unicode_space("a\xC2\xA0" "b \xC2\x20" "c"), (std::vector<std::string_view>{"a", "b", "\xC2", "c"}));
}

TEST(AsciiCase, OnlyAsciiLettersChange) {
    EXPECT_EQ(ascii_lower("Digest MD5-Sess \xC3\x89"), "digest md5-sess \xC3\x89");
    EXPECT_EQ(ascii_upper("a0:1b:\xC3\xA9"), "A0:1B:\xC3\xA9");
    EXPECT_TRUE(ascii_iequals("Content-Length", "content-LENGTH"));
    EXPECT_FALSE(ascii_iequals("Content-Length", "Content-Lengths"));
    EXPECT_FALSE(ascii_iequals("\xC3\xA9", "\xC3\x89"));
    EXPECT_FALSE(ascii_iequals("[", "{"));  // no case folding outside the letters
}

}  // namespace
}  // namespace zr
