#pragma once
// Line and white-space rules shared by the settings files.
#include <string>
#include <string_view>
#include <vector>

namespace zr {

// Valid UTF-8 (no overlongs, no surrogates, nothing above U+10FFFF).
bool is_valid_utf8(std::string_view text);
// Trims Unicode white space (the White_Space property) at both ends of UTF-8 text.
std::string_view trim_unicode(std::string_view text);
// Splits at line feeds, dropping a carriage return before each; no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace zr
