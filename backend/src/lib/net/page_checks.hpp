#pragma once
// Two small fetches: whether a page forbids being framed, and a URL's body as text.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "lib/model/records.hpp"

namespace zr::net {

inline constexpr std::chrono::milliseconds FRAME_CHECK_TIMEOUT{6000};
inline constexpr std::chrono::milliseconds GET_TEXT_TIMEOUT{5000};

// Looks only at the final response's headers; every failure gives the not-blocked answer.
FrameCheckResult check_frame_embeddable(std::string_view url, std::chrono::milliseconds timeout = FRAME_CHECK_TIMEOUT);

// The judgement on one response's headers, apart from the fetch.
FrameCheckResult judge_frame_headers(const std::optional<std::string>& x_frame_options,
                                     const std::optional<std::string>& content_security_policy);

// The body as UTF-8 text (U+FFFD for invalid bytes), or nothing on any failure.
std::optional<std::string> http_get_text(std::string_view url, std::chrono::milliseconds timeout = GET_TEXT_TIMEOUT);

}  // namespace zr::net
