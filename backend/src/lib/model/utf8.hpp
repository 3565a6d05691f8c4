#pragma once
// UTF-8 checks shared by the JSON reader, the asset names and path texts.
#include <cstddef>
#include <string>
#include <string_view>

namespace zr {

// Length of the well-formed sequence starting at s[i] (any lead byte), 0 when malformed:
// no overlong forms, no surrogates, nothing above U+10FFFF, no cut-off sequence.
inline std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    auto cont = [](unsigned c) { return (c & 0xC0) == 0x80; };
    unsigned c0 = b(0);
    if (i >= s.size()) return 0;
    if (c0 < 0x80) return 1;
    if (c0 >= 0xC2 && c0 <= 0xDF) return cont(b(1)) ? 2 : 0;
    if (c0 >= 0xE0 && c0 <= 0xEF) {
        unsigned c1 = b(1);
        if (!cont(c1) || !cont(b(2))) return 0;
        if ((c0 == 0xE0 && c1 < 0xA0) || (c0 == 0xED && c1 >= 0xA0)) return 0;
        return 3;
    }
    if (c0 >= 0xF0 && c0 <= 0xF4) {
        unsigned c1 = b(1);
        if (!cont(c1) || !cont(b(2)) || !cont(b(3))) return 0;
        if ((c0 == 0xF0 && c1 < 0x90) || (c0 == 0xF4 && c1 >= 0x90)) return 0;
        return 4;
    }
    return 0;
}

inline bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

// Malformed sequences become U+FFFD, one per offending byte.
inline std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = utf8_sequence(s, i);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(s.substr(i, n));
            i += n;
        }
    }
    return out;
}

}  // namespace zr
