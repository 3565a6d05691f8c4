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

// Length of the Unicode white-space character at s[i], 0 when there is none.
inline std::size_t space_at(std::string_view s, std::size_t i) {
    std::size_t n = utf8_sequence(s, i);
    if (n == 0) return 0;
    std::string_view c = s.substr(i, n);
    if (n == 1) return (c[0] == ' ' || (c[0] >= '\t' && c[0] <= '\r')) ? 1 : 0;
    static constexpr std::string_view wide[] = {
        "\xC2\x85", "\xC2\xA0", "\xE1\x9A\x80", "\xE2\x80\x80", "\xE2\x80\x81", "\xE2\x80\x82",
        "\xE2\x80\x83", "\xE2\x80\x84", "\xE2\x80\x85", "\xE2\x80\x86", "\xE2\x80\x87", "\xE2\x80\x88",
        "\xE2\x80\x89", "\xE2\x80\x8A", "\xE2\x80\xA8", "\xE2\x80\xA9", "\xE2\x80\xAF", "\xE2\x81\x9F",
        "\xE3\x80\x80"};
    for (std::string_view w : wide) {
        if (c == w) return n;
    }
    return 0;
}

// s without Unicode white space at either end.
inline std::string_view trim_space(std::string_view s) {
    for (std::size_t n; !s.empty() && (n = space_at(s, 0)) != 0;) s.remove_prefix(n);
    for (;;) {
        // The last character starts at the last byte that is no continuation byte.
        std::size_t start = s.size();
        while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
        if (start == 0) break;
        --start;
        std::size_t n = space_at(s, start);
        if (n == 0 || start + n != s.size()) break;
        s.remove_suffix(n);
    }
    return s;
}

}  // namespace zr
