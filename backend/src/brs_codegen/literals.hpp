#pragma once
// The only two ways a text enters a generated program.
#include <string>
#include <string_view>

#include "lib/core/result.hpp"

namespace zr {

// A BrightScript string literal. BrightScript has no escapes inside a literal, so a text
// holding a double quote, CR or LF is refused rather than altered.
Result<std::string> brs_string_literal(std::string_view value);
// The refusal of brs_string_literal alone, for a text written between quotes directly.
Status brs_literal_check(std::string_view value);

// A single-quoted ECMAScript literal; escapes LF, CR, single quote and backslash only.
std::string js_string_literal(std::string_view value);

// The text between double quotes with escapes, as shown inside messages.
std::string quoted_form(std::string_view value);

}  // namespace zr
