#pragma once
// Text rules shared by every subsystem: UTF-8 checks and repair, Unicode white space, ASCII case.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Length of the well-formed UTF-8 sequence starting at s[i], 0 when it is malformed (an
// overlong form, a surrogate, above U+10FFFF, cut off) or i is past the end.
std::size_t utf8_sequence(std::string_view s, std::size_t i);
bool is_valid_utf8(std::string_view text);

// The character at s[i] (i before the end): its code point and length, or, when the bytes
// there are malformed, kMalformedUtf8 and the length of the maximal invalid subpart.
inline constexpr char32_t kMalformedUtf8 = 0xFFFFFFFF;
struct Utf8Char {
    char32_t code_point;
    std::size_t length;
};
Utf8Char utf8_char_at(std::string_view s, std::size_t i);
// Appends the UTF-8 form of a code point (up to U+10FFFF, no surrogate).
void append_utf8(std::string& out, char32_t code_point);

// Bytes as UTF-8, each maximal invalid subpart replaced by U+FFFD (the Unicode practice),
// cut after max_chars characters.
std::string utf8_lossy(std::string_view bytes, std::size_t max_chars = std::string_view::npos);

// Length of the white-space character (the White_Space property) at s[i], 0 when there is
// none; malformed bytes are never white space.
std::size_t space_at(std::string_view s, std::size_t i);
// The text without Unicode white space at either end.
std::string_view trim_unicode(std::string_view text);
// The pieces of the text between runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> split_unicode_space(std::string_view text);

// ASCII letters changed in case, every other byte kept.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Equal when ASCII letters are compared without regard to case.
bool ascii_iequals(std::string_view a, std::string_view b);

}  // namespace zr
