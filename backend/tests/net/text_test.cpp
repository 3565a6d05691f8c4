#include "lib/net/text.hpp"

#include <gtest/gtest.h>

namespace zr::net {
namespace {

TEST(Utf8Lossy, OneReplacementPerMaximalInvalidSubpart) {
    const std::string R = "\xEF\xBF\xBD";
    struct Case {
        std::string in, out;
    } cases[] = {
        {"plain ascii", "plain ascii"},
        {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"caf\xE9!", "caf" + R + "!"},                   // a Latin-1 byte
        {"\xC0\x80", R + R},                              // overlong lead bytes are never valid
        {"\xE0\x80\x80", R + R + R},                      // overlong three-byte form
        {"\xED\xA0\x80", R + R + R},                      // a surrogate
        {"\xF4\x90\x80\x80", R + R + R + R},              // above U+10FFFF
        {"\xE2\x82", R},                                  // cut short at the end
        {"\xE2\x82x", R + "x"},                           // cut short before ASCII
        {"\xF0\x9F\x98", R},                              // one replacement for the whole valid prefix
        {"\x80\xBF", R + R},                              // lone continuation bytes
        {"\xFE\xFF", R + R},
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8_lossy(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zr::net
