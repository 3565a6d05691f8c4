#pragma once
// Text rules for response bodies: UTF-8 only, no charset from headers or declarations.
#include <string>
#include <string_view>
#include <vector>

namespace zr::net {

// Bytes as UTF-8, each maximal invalid subpart replaced by U+FFFD (the Unicode practice).
std::string utf8_lossy(std::string_view bytes);

// The pieces of valid UTF-8 text between runs of Unicode white space, empty pieces dropped.
std::vector<std::string_view> split_unicode_space(std::string_view text);

}  // namespace zr::net
