#include <gtest/gtest.h>

#include "brs_codegen/literals.hpp"

namespace zr {
namespace {

TEST(BrsStringLiteral, CopiesEverythingButRefusesQuoteAndLineBreaks) {
    EXPECT_EQ(brs_string_literal("").value(), "\"\"");
    EXPECT_EQ(brs_string_literal("rtsp://h/a b").value(), "\"rtsp://h/a b\"");
    EXPECT_EQ(brs_string_literal("C:\\path\\x").value(), "\"C:\\path\\x\"");
    EXPECT_EQ(brs_string_literal("caf\xC3\xA9 'x'").value(), "\"caf\xC3\xA9 'x'\"");

    const std::string prefix =
        "value cannot be embedded in a BrightScript string literal (contains a quote or line break, and "
        "BrightScript has no string escape mechanism): ";
    struct Case {
        std::string in, shown;
    } cases[] = {
        {"say \"hi\"", "\"say \\\"hi\\\"\""},
        {std::string("a\rb"), "\"a\\rb\""},
        {"line\n", "\"line\\n\""},
        {std::string("\"\t\\\0", 4), "\"\\\"\\t\\\\\\0\""},
        {"\"\x01\x7f\xC2\x85", "\"\\\"\\u{1}\\u{7f}\\u{85}\""},
        {"\"\xE2\x80\x8B\xC3\xA9", "\"\\\"\\u{200b}\xC3\xA9\""},
        // Separators other than the space, format, private-use and unassigned characters.
        {"\"a\xC2\xA0" "b\xE3\x80\x80\xE2\x80\xA8\xE2\x80\xA9", "\"\\\"a\\u{a0}b\\u{3000}\\u{2028}\\u{2029}\""},
        {"\"\xD8\x80\xC2\xAD\xF3\xA0\x80\x81", "\"\\\"\\u{600}\\u{ad}\\u{e0001}\""},
        {"\"\xEE\x80\x80\xF3\xB0\x80\x80", "\"\\\"\\u{e000}\\u{f0000}\""},
        {"\"\xCD\xB8\xF1\x80\x80\x80\xEF\xBF\xBE", "\"\\\"\\u{378}\\u{40000}\\u{fffe}\""},
        // Malformed bytes (overlong forms, surrogates, cut-off sequences) are never read as the
        // characters a loose decoding would make of them: one replacement per maximal invalid subpart.
        {"\"\xE0\x80\xAF", "\"\\\"\\u{fffd}\\u{fffd}\\u{fffd}\""},
        {"\"\xED\xA0\x80", "\"\\\"\\u{fffd}\\u{fffd}\\u{fffd}\""},
        {"\"\xF4\x90\x80\x80", "\"\\\"\\u{fffd}\\u{fffd}\\u{fffd}\\u{fffd}\""},
        {"\"a\xE2\x82", "\"\\\"a\\u{fffd}\""},
        // Letters, marks, symbols and the plain space are shown as they are.
        {"\"a b\xE4\xB8\xAD\xCC\x81\xF0\x9F\x98\x80", "\"\\\"a b\xE4\xB8\xAD\xCC\x81\xF0\x9F\x98\x80\""},
    };
    for (const auto& c : cases) {
        auto r = brs_string_literal(c.in);
        ASSERT_FALSE(r.ok()) << c.in;
        EXPECT_EQ(r.error(), prefix + c.shown);
    }
}

TEST(JsStringLiteral, EscapesExactlyFourCharacters) {
    struct Case {
        std::string in, out;
    } cases[] = {
        {"", "''"},
        {"it's", "'it\\'s'"},
        {"\r\n", "'\\r\\n'"},
        {"a\\b", "'a\\\\b'"},
        {"say \"x\"\t</script>", "'say \"x\"\t</script>'"},
    };
    for (const auto& c : cases) EXPECT_EQ(js_string_literal(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace zr
