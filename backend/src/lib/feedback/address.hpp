#pragma once
// Validation of a bare e-mail address (no display name, no angle brackets).
#include <string_view>

#include "lib/core/result.hpp"

namespace zr::mail {

inline constexpr std::string_view kMissingDomainOrUser = "Missing domain or user";
inline constexpr std::string_view kInvalidEmailUser = "Invalid email user";
inline constexpr std::string_view kInvalidEmailDomain = "Invalid email domain";

// Ok, or one of the three reasons above.
Status validate_address(std::string_view address);

// An IPv4 or IPv6 address in its text form, without brackets.
bool is_ip_address(std::string_view text);

}  // namespace zr::mail
