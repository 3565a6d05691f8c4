#pragma once
// Line rules shared by the settings files.
#include <string_view>
#include <vector>

namespace zr {

// Splits at line feeds, dropping a carriage return before each; no empty last line.
std::vector<std::string_view> split_lines(std::string_view text);

}  // namespace zr
