#include "lib/core/json_escape.hpp"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/core/text.hpp"

namespace zr {

namespace {

// Where the first byte at or after i lies that is escaped or not ASCII; s.size() when none.
inline std::size_t next_special(std::string_view s, std::size_t i) {
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
#if defined(__SSE2__)
    while (i + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        // Controls and bytes from 0x80 up are both at most 0x1F once 0x80..0xFF wrap below zero
        // as signed bytes: one signed compare takes both.
        const __m128i low = _mm_cmplt_epi8(v, _mm_set1_epi8(0x20));
        const __m128i quote = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
        const unsigned m = static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, quote)));
        if (m != 0) return i + static_cast<std::size_t>(__builtin_ctz(m));
        i += 16;
    }
#endif
    for (; i < n; ++i) {
        if (p[i] >= 0x80 || json_escapes(p[i])) return i;
    }
    return n;
}

}  // namespace

bool append_json_escaped(std::string& out, std::string_view s) {
    std::size_t i = 0;
    bool valid = true;
    for (;;) {
        const std::size_t at = next_special(s, i);
        out.append(s.data() + i, at - i);
        if (at == s.size()) return valid;
        const auto c = static_cast<unsigned char>(s[at]);
        if (c < 0x80) {
            out.append(kJsonEscapes[c].text());
            i = at + 1;
            continue;
        }
        const std::size_t len = utf8_sequence(s, at);
        if (len == 0) {
            valid = false;
            out.push_back(s[at]);
            i = at + 1;
        } else {
            out.append(s.data() + at, len);
            i = at + len;
        }
    }
}

}  // namespace zr
