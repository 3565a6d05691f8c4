#pragma once
// The text of a JSON string's contents, escaped as nlohmann's compact writer escapes it: the
// two-character forms for '"', '\\', \b \f \n \r \t, \u00XX for the other controls, every
// other byte as it is.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace zr {

// What the writer writes for each ASCII byte it escapes: its length (0: not escaped) and the
// text, at the end of the eight bytes, so that it can be copied whole in front of what follows.
struct JsonEscape {
    unsigned char length;
    char tail[8];
    constexpr std::string_view text() const { return {tail + sizeof tail - length, length}; }
};

inline constexpr std::array<JsonEscape, 128> kJsonEscapes = [] {
    std::array<JsonEscape, 128> t{};
    constexpr char kHex[] = "0123456789abcdef";
    auto set = [&t](unsigned c, std::string_view text) {
        t[c].length = static_cast<unsigned char>(text.size());
        for (std::size_t k = 0; k < text.size(); ++k) t[c].tail[8 - text.size() + k] = text[k];
    };
    for (unsigned c = 0; c < 0x20; ++c) {
        const char u[] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
        set(c, std::string_view(u, sizeof u));
    }
    set('"', "\\\"");
    set('\\', "\\\\");
    set('\b', "\\b");
    set('\f', "\\f");
    set('\n', "\\n");
    set('\r', "\\r");
    set('\t', "\\t");
    return t;
}();

constexpr bool json_escapes(unsigned char c) { return c < 0x80 && kJsonEscapes[c].length != 0; }

// Usable at compile time, for fixed texts.
constexpr std::size_t json_escaped_size(std::string_view s) {
    std::size_t n = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        n += json_escapes(c) ? kJsonEscapes[c].length : 1;
    }
    return n;
}

template <std::size_t N>
constexpr std::array<char, N> json_escaped(std::string_view s) {
    std::array<char, N> out{};
    std::size_t at = 0;
    for (char ch : s) {
        const auto c = static_cast<unsigned char>(ch);
        if (json_escapes(c)) {
            for (char e : kJsonEscapes[c].text()) out[at++] = e;
        } else {
            out[at++] = ch;
        }
    }
    return out;
}

// Appends the escaped text of s; false when s is not UTF-8 (what was appended is then of no use).
bool append_json_escaped(std::string& out, std::string_view s);

}  // namespace zr
