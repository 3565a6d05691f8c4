/*
 * Checks hex, SHA-256 and Base64 against fixed values, and that malformed Base64 yields no result
 * instead of a partial one.
 */
#include <gtest/gtest.h>

#include "lib/core/encoding.hpp"

namespace zr {
namespace {

TEST(Encoding, HexAndSha256) {
    EXPECT_EQ(hex_encode(""), "");
    // The explicit length keeps the leading NUL byte, which would otherwise end the string at
    // once.
    EXPECT_EQ(hex_encode(std::string("\x00\x0f\xff", 3)), "000fff");
    EXPECT_EQ(hex_encode(sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Encoding, Base64RoundTripsAndRefusesFaults) {
    struct Case {
        std::string plain, coded;
    } cases[] = {{"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {std::string("\xff\x00", 2), "/wA="}};
    // Each pair is checked in both directions, covering every padding length.
    for (const auto& c : cases) {
        EXPECT_EQ(base64_encode(c.plain), c.coded);
        EXPECT_EQ(base64_decode(c.coded), c.plain);
    }
    // White space at the ends, which the library would skip, is refused as before.
    for (const char* bad : {"Zg=", "Z===", "Zg==Zg==", "Zm9v!A==", "=Zg=", "====", "    Zg==", "Zm8=\n   "}) EXPECT_FALSE(base64_decode(bad)) << bad;
}

}  // namespace
}  // namespace zr
