/*
 * Holds the depth check on raw text and the one on parsed values to the same answers, with 128
 * levels as the last depth allowed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "lib/core/json_depth.hpp"

namespace zr {
namespace {

// Even levels are arrays and odd ones objects, so both kinds count: nested(3) gives [{"k":[1]}].
std::string nested(std::size_t depth, std::string_view inner = "1") {
    std::string s;
    for (std::size_t i = 0; i < depth; ++i) s += i % 2 == 0 ? "[" : "{\"k\":";
    s += inner;
    // Closes in reverse order; testing before the decrement lets the unsigned index reach 0
    // without wrapping.
    for (std::size_t i = depth; i-- > 0;) s += i % 2 == 0 ? "]" : "}";
    return s;
}

TEST(JsonDepth, TextAndValueAgree) {
    struct Case {
        std::string text;
        bool deeper;  // than 128
    } cases[] = {
        {"1", false},
        {"\"[[[[\"", false},
        {nested(128), false},
        {nested(129), true},
        {"[" + nested(128) + "," + nested(127) + "]", true},
        {"[" + nested(127) + "," + nested(127) + "]", false},
        // Brackets in strings, escaped quotes included, do not count.
        {nested(127, "\"" + std::string(300, '[') + "\\\"" + std::string(300, '{') + "\""), false},
        {nested(127, "[\"\\\\\"]"), false},
        {nested(100000), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(json_text_deeper_than(c.text), c.deeper) << c.text.substr(0, 80);
        // Both nlohmann object types are tried, the insertion-ordered and the sorted one.
        const auto value = nlohmann::ordered_json::parse(c.text);
        EXPECT_EQ(json_deeper_than(value), c.deeper) << c.text.substr(0, 80);
        EXPECT_EQ(json_deeper_than(nlohmann::json::parse(c.text)), c.deeper) << c.text.substr(0, 80);
    }
    // Unbalanced text is judged by how deep it gets.
    EXPECT_TRUE(json_text_deeper_than(std::string(129, '[')));
    // Surplus closing brackets must not wrap the count below zero.
    EXPECT_FALSE(json_text_deeper_than(std::string(200, ']') + std::string(128, '[')));
    EXPECT_FALSE(json_text_deeper_than("\"" + std::string(1000, '[')));
}

}  // namespace
}  // namespace zr
