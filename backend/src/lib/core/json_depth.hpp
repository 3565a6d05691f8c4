#pragma once
// One bound on the nesting of JSON that comes from outside (page calls, the settings file,
// player replies). Copies, comparisons and writers of nlohmann values recurse once per level,
// so a value is checked before any of them touches it.
#include <cstddef>
#include <string_view>
#include <utility>
#include <vector>

namespace zr {

inline constexpr std::size_t kMaxJsonDepth = 128;

// Whether the arrays and objects of JSON text nest deeper than max, judged from the brackets
// outside strings alone: nothing is built. Malformed text is left to the parser that follows.
bool json_text_deeper_than(std::string_view text, std::size_t max = kMaxJsonDepth);

// The same for a value already built (nlohmann::json or ordered_json), walked without
// recursion.
template <class J>
bool json_deeper_than(const J& value, std::size_t max = kMaxJsonDepth) {
    if (!value.is_structured()) return false;
    std::vector<std::pair<const J*, std::size_t>> open{{&value, 1}};
    while (!open.empty()) {
        const auto [v, depth] = open.back();
        open.pop_back();
        if (depth > max) return true;
        for (const J& child : *v) {
            if (child.is_structured()) open.emplace_back(&child, depth + 1);
        }
    }
    return false;
}

}  // namespace zr
