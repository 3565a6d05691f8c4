/*
 * Formats an error number as the system's text plus the number.
 */
#include "platform/os_error.hpp"

#include <cstring>

namespace zr {

std::string os_error_text(int err) {
    char buf[256];
    // The GNU variant may return a static string and leave buf untouched.
    const char* text = strerror_r(err, buf, sizeof buf);
    std::string s(text);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\n' || s.back() == '\r' || s.back() == '\t')) s.pop_back();
    return s + " (os error " + std::to_string(err) + ")";
}

}  // namespace zr
