#pragma once
// Which addresses a page's frames and resources may load. Header-only: the web process
// extension uses it without the rest of the program.
#include <algorithm>
#include <cctype>
#include <span>
#include <string>
#include <string_view>

namespace zr {

// Schemes any page may load besides the program's own: the network, and the page's own
// in-memory data. "about" is the empty document of a new frame.
inline constexpr std::string_view kLoadableSchemes[] = {"http", "https", "data", "blob", "about"};

// The scheme of an absolute address, lower-cased; empty when it has none.
inline std::string uri_scheme(std::string_view uri) {
    std::string scheme;
    for (char c : uri) {
        const auto u = static_cast<unsigned char>(c);
        if (c == ':') return scheme;
        const bool ok = std::isalpha(u) || (!scheme.empty() && (std::isdigit(u) || c == '+' || c == '-' || c == '.'));
        if (!ok) return {};
        scheme += static_cast<char>(std::tolower(u));
    }
    return {};
}

// True when the address may be loaded; `own` holds the program's own schemes.
inline bool request_allowed(std::string_view uri, std::span<const std::string> own) {
    const std::string scheme = uri_scheme(uri);
    if (scheme.empty()) return false;
    auto is = [&](std::string_view s) { return s == scheme; };
    return std::any_of(std::begin(kLoadableSchemes), std::end(kLoadableSchemes), is) ||
           std::any_of(own.begin(), own.end(), is);
}

}  // namespace zr
