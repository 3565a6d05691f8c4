#pragma once
// One harness body, two drivers: libFuzzer (ZIRERIR_LIBFUZZER) or the replay program that
// runs stored inputs once each inside the ordinary test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace zr::fuzz {

using Body = int (*)(const std::uint8_t*, std::size_t);

// Replay driver only: the harnesses linked into the program, by name.
void register_harness(const char* name, Body body);

// A property that must hold for every input; a violation ends the run like a crash does.
[[noreturn]] inline void violated(const char* property, std::string_view detail = {}) {
    std::fprintf(stderr, "property violated: %s\n", property);
    if (!detail.empty()) std::fprintf(stderr, "  %.*s\n", static_cast<int>(detail.size() > 2000 ? 2000 : detail.size()), detail.data());
    std::abort();
}

inline std::string_view as_text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// The input cut at each 0xFF byte (never part of UTF-8), so one input carries several fields;
// missing fields are empty.
inline std::vector<std::string> fields(std::string_view input, std::size_t count) {
    std::vector<std::string> out(count);
    std::size_t i = 0;
    for (char c : input) {
        if (c == '\xff' && i + 1 < count) {
            ++i;
            continue;
        }
        out[i] += c;
    }
    return out;
}

}  // namespace zr::fuzz

#ifdef ZIRERIR_LIBFUZZER
#define ZR_FUZZ_TARGET(name)                                                                 \
    static int zr_fuzz_body(const std::uint8_t* data, std::size_t size);                     \
    extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {     \
        return zr_fuzz_body(data, size);                                                     \
    }                                                                                        \
    static int zr_fuzz_body(const std::uint8_t* data, std::size_t size)
#else
#define ZR_FUZZ_TARGET(name)                                                                 \
    static int zr_fuzz_body(const std::uint8_t* data, std::size_t size);                     \
    static const bool zr_fuzz_registered = (zr::fuzz::register_harness(#name, zr_fuzz_body), true); \
    static int zr_fuzz_body(const std::uint8_t* data, std::size_t size)
#endif
