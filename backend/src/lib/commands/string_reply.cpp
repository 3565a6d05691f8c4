#include "lib/commands/string_reply.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <string_view>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "lib/core/text.hpp"

namespace zr {

namespace {

constexpr std::string_view kOpen = "{\"ok\":\"";
constexpr std::string_view kClose = "\"}";

// What the JSON writer writes for each ASCII byte it escapes: its length (0: not escaped)
// and the text, at the end of the eight bytes, so that it can be copied whole in front of
// what follows it.
struct Escape {
    unsigned char length;
    char tail[8];
};
constexpr std::array<Escape, 128> kEscapes = [] {
    std::array<Escape, 128> t{};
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

inline std::size_t added_by(unsigned char c) { return kEscapes[c].length == 0 ? 0 : kEscapes[c].length - 1u; }

// A chunk of bytes at once: the mask has one bit per byte, the lowest for the first byte.
#if defined(__SSE2__)
constexpr std::size_t kChunk = 16;
// The ASCII bytes the writer escapes: controls, '"' and '\\'.
inline unsigned escape_mask(const char* p) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i ctrl = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i quote = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\\')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(ctrl, quote)));
}
// Per byte, what its escape adds: 1 for one of two bytes, 5 for one of six.
inline __m128i added16(__m128i v) {
    const __m128i ctrl = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);
    const __m128i from8 = _mm_sub_epi8(v, _mm_set1_epi8(8));
    const __m128i b_to_r = _mm_cmpeq_epi8(_mm_min_epu8(from8, _mm_set1_epi8(5)), from8);  // 8 to 13
    const __m128i named = _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(11)), b_to_r);  // \b \t \n \f \r
    const __m128i two = _mm_or_si128(named, _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('"')),
                                                         _mm_cmpeq_epi8(v, _mm_set1_epi8('\\'))));
    const __m128i six = _mm_andnot_si128(named, ctrl);
    return _mm_or_si128(_mm_and_si128(two, _mm_set1_epi8(1)), _mm_and_si128(six, _mm_set1_epi8(5)));
}
#else
constexpr std::size_t kChunk = 8;
inline unsigned escape_mask(const char* p) {
    unsigned m = 0;
    for (std::size_t k = 0; k < kChunk; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        m |= (c < 0x80 && kEscapes[c].length != 0 ? 1u : 0u) << k;
    }
    return m;
}
#endif

// What escaping adds to s[begin, end), which ends at a character boundary; false when those
// bytes are not UTF-8.
bool count_added(std::string_view s, std::size_t begin, std::size_t end, std::size_t& added) {
    const char* p = s.data();
    std::size_t i = begin;
    added = 0;
#if defined(__SSE2__)
    __m128i sums = _mm_setzero_si128();  // in two 64-bit halves
    while (i + 16 <= end) {
        if (i + 64 <= end) {
            const auto* q = reinterpret_cast<const __m128i*>(p + i);
            const __m128i v0 = _mm_loadu_si128(q), v1 = _mm_loadu_si128(q + 1);
            const __m128i v2 = _mm_loadu_si128(q + 2), v3 = _mm_loadu_si128(q + 3);
            if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(v0, v1), _mm_or_si128(v2, v3))) == 0) {
                const __m128i add = _mm_add_epi8(_mm_add_epi8(added16(v0), added16(v1)),
                                                 _mm_add_epi8(added16(v2), added16(v3)));
                sums = _mm_add_epi64(sums, _mm_sad_epu8(add, _mm_setzero_si128()));
                i += 64;
                continue;
            }
        }
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        sums = _mm_add_epi64(sums, _mm_sad_epu8(added16(v), _mm_setzero_si128()));
        unsigned m = static_cast<unsigned>(_mm_movemask_epi8(v));
        std::size_t next = i + 16;
        while (m != 0) {
            const std::size_t at = i + static_cast<std::size_t>(std::countr_zero(m));
            const std::size_t len = utf8_sequence(s, at);
            if (len == 0) return false;
            // The bytes of a sequence that runs past these sixteen add nothing.
            if (at + len >= i + 16) {
                next = at + len;
                break;
            }
            m &= ~0u << (at + len - i);
        }
        i = next;
    }
    alignas(16) std::uint64_t halves[2];
    _mm_store_si128(reinterpret_cast<__m128i*>(halves), sums);
    added = static_cast<std::size_t>(halves[0] + halves[1]);
#endif
    while (i < end) {
        const auto c = static_cast<unsigned char>(p[i]);
        if (c < 0x80) {
            added += added_by(c);
            ++i;
            continue;
        }
        const std::size_t len = utf8_sequence(s, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

// Writes the escaped text of src[0, n) so that it ends at out, from its last byte to its
// first, and returns where it begins. Bytes from 0x80 up are copied as they are (checked
// before). Nothing is written below floor, nor, when src lies in the buffer written (in
// place), over a byte not yet read. Where that leaves room, each piece is copied as a whole
// chunk that ends with it, read straight from src: the bytes below it in the chunk are
// written over by the pieces that come later.
char* escape_backward(const char* src, std::size_t n, char* out, const char* floor, bool in_place) {
    // A chunk writes at most six bytes for each of its own, and a whole-chunk copy reaches one
    // chunk below what it keeps; the chunk and the one below it are read after that.
    constexpr std::ptrdiff_t kRoom = 6 * kChunk + 2 * kChunk;
    std::size_t i = n;
    while (i >= kChunk) {
        i -= kChunk;
        const char* chunk = src + i;
        unsigned m = escape_mask(chunk);
        if (m == 0) {
            char plain[kChunk];
            std::memcpy(plain, chunk, kChunk);
            out -= kChunk;
            std::memcpy(out, plain, kChunk);
            continue;
        }
        const char* low = in_place ? std::max(floor, chunk) : floor;
        std::size_t end = kChunk;  // chunk[0, end) is not written yet
        if (i >= kChunk && out - low >= kRoom) {
            do {
                const auto k = static_cast<std::size_t>(std::bit_width(m)) - 1;
                std::memcpy(out - kChunk, chunk + end - kChunk, kChunk);  // ends with chunk[k + 1, end)
                out -= end - k - 1;
                const Escape& e = kEscapes[static_cast<unsigned char>(chunk[k])];
                std::memcpy(out - sizeof e.tail, e.tail, sizeof e.tail);
                out -= e.length;
                end = k;
                m &= ~(1u << k);
            } while (m != 0);
            std::memcpy(out - kChunk, chunk + end - kChunk, kChunk);
            out -= end;
        } else {
            char copy[kChunk];  // in place, what is written may cover the chunk
            std::memcpy(copy, chunk, kChunk);
            do {
                const auto k = static_cast<std::size_t>(std::bit_width(m)) - 1;
                out -= end - k - 1;
                std::memcpy(out, copy + k + 1, end - k - 1);
                const Escape& e = kEscapes[static_cast<unsigned char>(copy[k])];
                out -= e.length;
                std::memcpy(out, e.tail + sizeof e.tail - e.length, e.length);
                end = k;
                m &= ~(1u << k);
            } while (m != 0);
            out -= end;
            std::memcpy(out, copy, end);
        }
    }
    while (i > 0) {
        const auto c = static_cast<unsigned char>(src[--i]);
        if (c < 0x80 && kEscapes[c].length != 0) {
            const Escape& e = kEscapes[c];
            out -= e.length;
            std::memcpy(out, e.tail + sizeof e.tail - e.length, e.length);
        } else {
            *--out = static_cast<char>(c);
        }
    }
    return out;
}

// A long string is taken in parts of this size (the last one longer), each on the first
// thread free; a string shorter than two parts is taken whole on the calling thread.
constexpr std::size_t kPart = std::size_t{512} << 10;

// Threads kept for the parts of long strings: starting threads for each reply costs more than
// the parts take, as a new thread first waits for the one that started it. Started on first
// use and kept for the life of the process.
class PartThreads {
public:
    using Work = std::function<void(std::size_t)>;

    static PartThreads& get() {
        static PartThreads* const threads = new PartThreads;  // never ended: nothing waits on them at exit
        return *threads;
    }

    // Runs f(0) .. f(count - 1) on these threads and the caller's. A second caller meanwhile
    // runs all its parts itself.
    void run(std::size_t count, const Work& f) {
        std::unique_lock<std::mutex> own(busy_, std::try_to_lock);
        if (!own.owns_lock() || started_ == 0) {
            for (std::size_t j = 0; j < count; ++j) f(j);
            return;
        }
        Job job{&f, count};
        {
            std::lock_guard<std::mutex> lock(m_);
            job_ = &job;
            ++generation_;
        }
        wake_.notify_all();
        take_parts(job);
        std::unique_lock<std::mutex> lock(m_);
        job_ = nullptr;
        left_.wait(lock, [&job] { return job.holders == 0; });
    }

private:
    struct Job {
        const Work* f;
        std::size_t count;
        std::atomic<std::size_t> next{0};
        std::size_t holders = 0;  // threads that took the job, under m_
    };

    PartThreads() {
        const std::size_t want = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8) - 1;
        for (std::size_t k = 0; k < want; ++k) {
            try {
                std::thread([this] { serve(); }).detach();
                ++started_;
            } catch (const std::system_error&) {
                break;
            }
        }
    }

    static void take_parts(Job& job) {
        for (std::size_t j = job.next.fetch_add(1); j < job.count; j = job.next.fetch_add(1)) (*job.f)(j);
    }

    void serve() {
        std::uint64_t seen = 0;
        for (;;) {
            Job* job = nullptr;
            {
                std::unique_lock<std::mutex> lock(m_);
                wake_.wait(lock, [&] { return job_ != nullptr && generation_ != seen; });
                seen = generation_;
                job = job_;
                ++job->holders;
            }
            take_parts(*job);
            std::lock_guard<std::mutex> lock(m_);
            if (--job->holders == 0) left_.notify_all();
        }
    }

    std::mutex busy_;  // one caller's parts at a time
    std::mutex m_;
    std::condition_variable wake_;
    std::condition_variable left_;
    Job* job_ = nullptr;
    std::uint64_t generation_ = 0;
    std::size_t started_ = 0;
};

struct Part {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t added = 0;
    bool valid = true;
    std::size_t out = 0;   // where its escaped text begins in the reply
    std::size_t head = 0;  // how many of its first bytes the parts before it write over
    char* kept = nullptr;  // where those are kept meanwhile
};

}  // namespace

// Every escaped byte lands at or after the byte it comes from (the reply only adds bytes),
// so each part is written from its end backward, over bytes already read. Only a part's
// first bytes can lie under the text of the parts before it: those are kept aside first.
bool make_string_reply(std::string& s) {
    const std::size_t n = s.size();
    std::vector<Part> parts(std::max<std::size_t>(n / kPart, 1));
    const std::size_t count = parts.size();
    // Parts begin at a character: a UTF-8 sequence lies in one part.
    for (std::size_t j = 1; j < count; ++j) {
        std::size_t b = std::max(j * kPart, parts[j - 1].begin);
        while (b < n && (static_cast<unsigned char>(s[b]) & 0xC0) == 0x80) ++b;
        parts[j].begin = b;
        parts[j - 1].end = b;
    }
    parts[count - 1].end = n;
    const std::function<void(std::size_t)> count_part = [&s, &parts](std::size_t j) {
        Part& p = parts[j];
        p.valid = count_added(s, p.begin, p.end, p.added);
    };
    auto run = [count](const std::function<void(std::size_t)>& f) {
        if (count == 1) {
            f(0);
        } else {
            PartThreads::get().run(count, f);
        }
    };
    run(count_part);
    std::size_t at = kOpen.size();
    for (Part& p : parts) {
        if (!p.valid) return false;
        p.out = at;
        at += p.end - p.begin + p.added;
    }
    std::size_t heads = 0;
    for (Part& p : parts) {
        p.head = std::min(p.out, p.end) - p.begin;
        heads += p.head;
    }
    const std::unique_ptr<char[]> kept(new char[heads]);
    heads = 0;
    for (Part& p : parts) {
        p.kept = kept.get() + heads;
        std::memcpy(p.kept, s.data() + p.begin, p.head);
        heads += p.head;
    }
    s.resize(at + kClose.size());
    char* const reply = s.data();
    run([reply, at, &parts](std::size_t j) {
        const Part& p = parts[j];
        const std::size_t rest = p.begin + p.head;
        char* out = reply + (j + 1 < parts.size() ? parts[j + 1].out : at);
        out = escape_backward(reply + rest, p.end - rest, out, reply + p.out, true);
        escape_backward(p.kept, p.head, out, reply + p.out, false);
    });
    std::memcpy(reply, kOpen.data(), kOpen.size());
    std::memcpy(reply + at, kClose.data(), kClose.size());
    return true;
}

}  // namespace zr
