/*
 * Checks, decodes, repairs, trims and splits UTF-8 text. utf8_sequence is the judge of
 * well-formedness: the other scans step by the length it returns, and where it returns 0, decoding
 * and repair ask invalid_run how many bytes belong to the fault. space_at builds on that decoding,
 * and trimming and splitting build on space_at. The views that trim_unicode and
 * split_unicode_space return point into the caller's text, which must outlive them, while the case
 * helpers return copies.
 */
#include "lib/core/text.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace zr {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

bool in(unsigned c, unsigned lo, unsigned hi) { return c >= lo && c <= hi; }

// Length of the maximal invalid subpart at s[i]: the bytes that began a sequence before it
// broke off, at least one.
std::size_t invalid_run(std::string_view s, std::size_t i) {
    // No bounds check here: i must lie inside s, and the loop below tests every later position
    // before reading it.
    auto b = [&](std::size_t k) -> unsigned { return static_cast<unsigned char>(s[i + k]); };
    const unsigned c = b(0);
    std::size_t len;
    unsigned lo = 0x80, hi = 0xBF;  // range of the second byte
    if (in(c, 0xC2, 0xDF)) {
        len = 2;
    } else if (in(c, 0xE0, 0xEF)) {
        len = 3;
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (in(c, 0xF0, 0xF4)) {
        len = 4;
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        return 1;
    }
    std::size_t k = 1;
    for (; k < len && i + k < s.size(); ++k) {
        // Only the second byte has a narrowed range. E2 82 41 breaks at 41 and gives 2; ED A0 80,
        // a surrogate, breaks at A0 and gives 1, so its three bytes end up replaced one by one.
        if (!in(b(k), k == 1 ? lo : 0x80, k == 1 ? hi : 0xBF)) break;
    }
    return k;
}

}  // namespace

std::size_t utf8_sequence(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // fails the ordinary checks.
    auto b = [&](std::size_t k) -> unsigned { return i + k < s.size() ? static_cast<unsigned char>(s[i + k]) : 0u; };
    auto cont = [](unsigned c) { return (c & 0xC0) == 0x80; };
    const unsigned c0 = b(0);
    if (c0 < 0x80) return 1;
    // C0 and C1 could only begin overlong forms, so they fall through to the final 0, as do stray
    // continuation bytes and F5 to FF.
    if (in(c0, 0xC2, 0xDF)) return cont(b(1)) ? 2 : 0;
    if (in(c0, 0xE0, 0xEF)) {
        const unsigned c1 = b(1);
        if (!cont(c1) || !cont(b(2))) return 0;
        if ((c0 == 0xE0 && c1 < 0xA0) || (c0 == 0xED && c1 >= 0xA0)) return 0;
        return 3;
    }
    if (in(c0, 0xF0, 0xF4)) {
        const unsigned c1 = b(1);
        if (!cont(c1) || !cont(b(2)) || !cont(b(3))) return 0;
        if ((c0 == 0xF0 && c1 < 0x90) || (c0 == 0xF4 && c1 >= 0x90)) return 0;
        return 4;
    }
    return 0;
}

bool is_valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        // Runs of ASCII, the bulk of a long text, eight bytes at a time.
        std::uint64_t word = 0;
        // memcpy allows a load from an unaligned position; the mask tests the top bit of all eight
        // bytes at once, so byte order does not matter.
        if (i + 8 <= s.size() && (std::memcpy(&word, s.data() + i, 8), (word & 0x8080808080808080u) == 0)) {
            i += 8;
            continue;
        }
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        const std::size_t n = utf8_sequence(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

Utf8Char utf8_char_at(std::string_view s, std::size_t i) {
    const std::size_t n = utf8_sequence(s, i);
    // i must be before the end, since invalid_run reads s[i].
    if (n == 0) return {kMalformedUtf8, invalid_run(s, i)};
    UChar32 c = 0;
    std::size_t at = i;
    // The unsafe macro checks nothing itself; it relies on utf8_sequence having found a complete
    // sequence.
    U8_NEXT_UNSAFE(s.data(), at, c);
    return {static_cast<char32_t>(c), n};
}

void append_utf8(std::string& out, char32_t code_point) {
    char buf[U8_MAX_LENGTH];
    std::size_t n = 0;
    U8_APPEND_UNSAFE(buf, n, static_cast<UChar32>(code_point));
    out.append(buf, n);
}

std::string utf8_lossy(std::string_view s, std::size_t max_chars) {
    std::string out;
    out.reserve(std::min(s.size(), max_chars));
    std::size_t i = 0, run = 0, chars = 0;  // s[run, i) is valid and not yet copied
    while (i < s.size() && chars < max_chars) {
        // A replaced run counts as one character: "ab\xFFcd" cut at 3 gives "ab" and one U+FFFD.
        ++chars;
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        if (std::size_t n = utf8_sequence(s, i); n != 0) {
            i += n;
            continue;
        }
        out.append(s.data() + run, i - run);
        out += kReplacement;
        i += invalid_run(s, i);
        run = i;
    }
    out.append(s.data() + run, i - run);
    return out;
}

std::size_t space_at(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    // ASCII, nearly all the text trimmed, is answered without ICU: its property lookup pages
    // in about 190 KiB of ICU's tables, which the start-up would otherwise touch for this alone.
    if (const auto b = static_cast<unsigned char>(s[i]); b < 0x80) return b == ' ' || (b >= '\t' && b <= '\r') ? 1 : 0;
    const Utf8Char c = utf8_char_at(s, i);
    if (c.code_point == kMalformedUtf8) return 0;
    return u_isUWhiteSpace(static_cast<UChar32>(c.code_point)) ? c.length : 0;
}

std::string_view trim_unicode(std::string_view s) {
    for (std::size_t n; !s.empty() && (n = space_at(s, 0)) != 0;) s.remove_prefix(n);
    while (!s.empty()) {
        // The last character starts at the last byte that is no continuation byte.
        std::size_t start = s.size();
        while (start > 0 && (static_cast<unsigned char>(s[start - 1]) & 0xC0) == 0x80) --start;
        if (start == 0) break;
        --start;
        const std::size_t n = space_at(s, start);
        // A space followed by stray continuation bytes does not reach the end: for the bytes 20
        // 80, start is 0 and n is 1 while the size is 2, so trimming stops.
        if (n == 0 || start + n != s.size()) break;
        s.remove_suffix(n);
    }
    return s;
}

std::vector<std::string_view> split_unicode_space(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        if (std::size_t n = space_at(text, i); n != 0) {
            if (i > start) out.push_back(text.substr(start, i - start));
            i += n;
            start = i;
            continue;
        }
        const std::size_t n = utf8_sequence(text, i);
        // A malformed byte is no space, so it stays in the current piece and the scan moves on by
        // one.
        i += n != 0 ? n : 1;
    }
    if (i > start) out.push_back(text.substr(start, i - start));
    return out;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string ascii_upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

}  // namespace zr
