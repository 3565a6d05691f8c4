/*
 * Repairs bytes that may not be UTF-8, folds or compares ASCII case, and cuts text at white space.
 * The repair asks valid_at about each non-ASCII byte and copies whole valid stretches between
 * replacements. The splitter measures characters with char_len, which believes the lead byte, so
 * its input has to be valid UTF-8 already, such as the result of utf8_lossy.
 */
#include "lib/net/text.hpp"

#include "config/text_lines.hpp"

namespace zr::net {

namespace {

bool in(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

// Length of the valid sequence at s[i], or 0 with bad set to the length of the maximal
// invalid subpart (at least 1).
std::size_t valid_at(std::string_view s, std::size_t i, std::size_t& bad) {
    auto b = [&](std::size_t k) { return static_cast<unsigned char>(s[i + k]); };
    const unsigned char c = b(0);
    if (c < 0x80) return 1;
    std::size_t len;
    unsigned char lo = 0x80, hi = 0xBF;  // range of the second byte
    // C0 and C1 could only start overlong forms of ASCII, and F5 upward would pass U+10FFFF, so
    // none of them is accepted as a lead byte.
    if (in(c, 0xC2, 0xDF)) {
        len = 2;
    } else if (in(c, 0xE0, 0xEF)) {
        len = 3;
        // After E0 a second byte below A0 would be overlong; after ED one above 9F would encode a
        // surrogate.
        if (c == 0xE0) lo = 0xA0;
        if (c == 0xED) hi = 0x9F;
    } else if (in(c, 0xF0, 0xF4)) {
        len = 4;
        // After F0 a second byte below 90 would be overlong; after F4 one above 8F would pass
        // U+10FFFF.
        if (c == 0xF0) lo = 0x90;
        if (c == 0xF4) hi = 0x8F;
    } else {
        bad = 1;
        return 0;
    }
    std::size_t k = 1;
    for (; k < len; ++k) {
        if (i + k >= s.size()) break;
        unsigned char want_lo = k == 1 ? lo : 0x80, want_hi = k == 1 ? hi : 0xBF;
        if (!in(b(k), want_lo, want_hi)) break;
    }
    if (k == len) return len;
    // Bytes E2 82 41 stop at k = 2, so one replacement covers E2 82 and 41 is read again as a
    // letter.
    bad = k;
    return 0;
}

std::size_t char_len(unsigned char c) { return c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4; }

}  // namespace

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t i = 0, run = 0;  // s[run, i) is valid and not yet copied
    while (i < s.size()) {
        if (static_cast<unsigned char>(s[i]) < 0x80) {
            ++i;
            continue;
        }
        std::size_t bad = 0;
        if (std::size_t n = valid_at(s, i, bad); n != 0) {
            i += n;
            continue;
        }
        out.append(s.data() + run, i - run);
        out += "\xEF\xBF\xBD";
        i += bad;
        run = i;
    }
    out.append(s.data() + run, i - run);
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

bool ascii_iequals(std::string_view a, std::string_view b) { return a.size() == b.size() && ascii_lower(a) == ascii_lower(b); }

// The pieces are views into text, so its storage must outlive them.
std::vector<std::string_view> split_unicode_space(std::string_view text) {
    std::vector<std::string_view> out;
    std::size_t start = 0, i = 0;
    while (i < text.size()) {
        std::size_t n = std::min(char_len(static_cast<unsigned char>(text[i])), text.size() - i);
        std::string_view ch = text.substr(i, n);
        if (ch.size() == 1 ? ch[0] == ' ' || (ch[0] >= '\t' && ch[0] <= '\r') : zr::trim_unicode(ch).empty()) {
            // With two separators in a row start equals i here, and no empty piece is added.
            if (i > start) out.push_back(text.substr(start, i - start));
            start = i + n;
        }
        i += n;
    }
    if (i > start) out.push_back(text.substr(start, i - start));
    return out;
}

}  // namespace zr::net
