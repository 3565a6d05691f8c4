#pragma once
// Text rules for response bodies: UTF-8 only, no charset from headers or declarations.
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

// Bytes as UTF-8, each maximal invalid subpart replaced by U+FFFD (the Unicode practice).
std::string utf8_lossy(std::string_view bytes);

// ASCII letters changed in case, every other byte kept.
std::string ascii_lower(std::string_view text);
std::string ascii_upper(std::string_view text);
// Equal when ASCII letters are compared without regard to case.
bool ascii_iequals(std::string_view a, std::string_view b);

// The pieces of valid UTF-8 text between runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> split_unicode_space(std::string_view text);

}  // namespace zr::net
